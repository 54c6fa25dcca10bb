// A small caller of the engine library: it plays the game program's part and
// grows with the library. Usage: sample_game [data directory]
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/BaseError.h"
#include "engine/Console.h"
#include "engine/ConsoleRenderingContexts.h"
#include "engine/LanguageTable.h"
#include "engine/MiniDumper.h"
#include "engine/NamedMutex.h"
#include "engine/StringTable.h"
#include "utils/RleCompression.h"
#include "utils/TextConversion.h"

namespace {

std::string narrow(std::wstring const & text) {
    // The console is 8-bit; show non-ASCII characters as '?'.
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

int main(int argc, char ** argv) {
    std::string const dataDir = argc > 1 ? argv[1] : "examples/data";

    // The game decides where log lines go: here, the process console.
    con::CW32StdConsoleRenderingContext console(nullptr);
    con::CConsole::getConsole()->setDefaultRenderingContext(console);
    con::getChannel("info") << "sample game starting, data in " << dataDir.c_str() << con::endl;

    // A crash from here on writes a dump beside the program.
    MiniDumper dumper("sample_game");

    // One instance at a time: the game holds its named mutex while it runs.
    createMutex("sample_game_instance");
    lockMutex("sample_game_instance");
    con::getChannel("debug") << "holding mutex sample_game_instance" << con::endl;

    // Language texts.
    std::string const languageFile = platform::win32::hostPath(dataDir + "/english.lng");
    std::ifstream lng(languageFile, std::ios::binary);
    if (!lng) {
        con::getChannel("error") << "cannot open " << languageFile << con::endl;
        return 1;
    }
    try {
        global::get_string_table().read(lng);
    } catch (std::exception const & e) {
        con::getChannel("error") << languageFile << ": " << e.what() << con::endl;
        return 1;
    }
    for (char const * id : {"welcome", "farewell", "missing"}) {
        con::getChannel("info") << id << " = " << narrow(global::get_language_resource(id)) << con::endl;
    }

    // Run-length data as the level code stores it.
    std::vector<unsigned char> heights(300, 'A');
    heights.push_back('B');
    std::vector<unsigned char> packed = rle_compression::compress(heights);
    con::getChannel("debug") << "rle: " << static_cast<unsigned>(heights.size()) << " bytes packed into "
                             << static_cast<unsigned>(packed.size()) << con::endl;

    releaseMutex("sample_game_instance");
    con::getChannel("debug") << "released mutex sample_game_instance" << con::endl;
    con::getChannel("info") << "sample game done" << con::endl;
    return 0;
}
