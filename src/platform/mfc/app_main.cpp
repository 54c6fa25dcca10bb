// The entry of a program written with the MFC stand-in: it runs the
// program's one application object, as the framework's own entry does.
#include "afxwin.h"
#include "win32/utf8.h"

#include <string>

int main(int argc, char ** argv) {
    // The command line after the program's name, each argument quoted as
    // the command line would quote it.
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += L' ';
        std::wstring const argument = platform::win32::widen(argv[i]);
        bool const quote = argument.empty() || argument.find_first_of(L" \t\"") != std::wstring::npos;
        if (!quote) {
            line += argument;
            continue;
        }
        line += L'"';
        for (wchar_t c : argument) {
            if (c == L'"') line += L'\\';
            line += c;
        }
        line += L'"';
    }
    return AfxWinMain(GetModuleHandleA(nullptr), nullptr, &line[0], SW_SHOWNORMAL);
}
