// A line on the process console, where the layer says what a user must know.
#include "d3d9/backend.h"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace d3d9 {

void consoleLine(std::string const & text) {
    std::string line = text + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE &&
        WriteConsoleA(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
        return;
    std::fputs(line.c_str(), stderr);
}

}  // namespace d3d9
}  // namespace platform
