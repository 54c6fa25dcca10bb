// A small game built out of the tree against the installed engine: it logs
// through the console, reads its settings with the Lua configuration and its
// texts from a string table. It checks what it got and exits non-zero when
// anything is off.
#include "engine/console/Console.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaUtils.h"
#include "engine/text/StringTable.h"

#include <d3dx9math.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The game's log: standard output, with everything written kept to check.
class StdoutContext : public con::IConsoleRenderingContext {
public:
    void write(std::string const & text) override {
        std::cout << text;
        written += text;
    }
    std::string written;
};

int failures = 0;

void check(bool ok, char const * what) {
    if (!ok) {
        std::cout << "wrong: " << what << std::endl;
        ++failures;
    }
}

}  // namespace

int main(int argc, char ** argv) {
    if (argc != 2) {
        std::cerr << "usage: installed_game <scratch directory>" << std::endl;
        return 2;
    }
    StdoutContext log;
    con::CConsole::getConsole()->setDefaultRenderingContext(log);
    con::CChannel & info = con::getChannel("info");

    try {
        std::string const script = std::string(argv[1]) + "/settings.lua";
        std::ofstream(script) << "cprint('settings read')\n"
                                 "return { title = 'installed', speed = 2.5, start = { 1, 2, 2 } }\n";
        CLuaConfig * config = CLuaConfig::createInstance();
        config->exec("!" + script);
        luabind::object settings = config->pop();
        std::string const title = luabind::object_cast<std::string>(settings["title"]);
        float const speed = luabind::object_cast<float>(settings["speed"]);
        D3DXVECTOR3 const start = utils::vec3FromTable(settings["start"]);
        info << "title " << title << ", speed " << speed << ", start " << start << con::endl;
        check(title == "installed", "title");
        check(speed == 2.5f, "speed");
        check(D3DXVec3Length(&start) == 3.0f, "start");
        check(log.written.find("settings read") != std::string::npos, "cprint");

        CStringTable texts;
        std::istringstream language("\xEF\xBB\xBF"
                                    "greeting\tHello,\\tplayer\n"
                                    "farewell = Bye\n");
        texts.read(language);
        check(texts.getById("greeting") == L"Hello,\tplayer", "greeting");
        check(texts.getById("farewell") == L"Bye", "farewell");
        check(texts.getById("missing") == texts.getDefaultMsg(), "missing text");
    } catch (std::exception const & e) {
        std::cout << "failed: " << e.what() << std::endl;
        return 1;
    }

    info << (failures == 0 ? "installed game done" : "installed game failed") << con::endl;
    con::CConsole::getConsole()->flush();
    return failures == 0 ? 0 : 1;
}
