// Scripts read from volumes below the prefix.
#include "support/lua_fixture.h"

#include "support/volume_writer.h"

#include "engine/lua/LuaPathTrack.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/VFSBundle.h"

using vfs_test::VolumeWriter;

// The fixture sets up preload and the volume bundle and then points the configuration prefix at
// data/ in the test directory, so a script path's first directory names the volume it may come
// from.
class LuaVolumeTest : public LuaTest {
protected:
    void SetUp() override {
        // LuaTest::SetUp runs first, so config exists before setPrefix is called.
        LuaTest::SetUp();
        CResourcePreload::init(true);
        CVFSBundle::init("");
        config->setPrefix(dir.path() + "/data/");
    }
    // result runs the script and pops its return value as a string; a return that is not a string
    // makes the cast fail.
    std::string result(std::string const & path) {
        config->exec(path);
        return luabind::object_cast<std::string>(config->pop());
    }
    // The volume file's path, its directories made.
    std::string volumePath(std::string const & relative) {
        // The parent directories of the volume are created before it is written; the path returned
        // is dir / relative unchanged.
        std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
        return dir / relative;
    }
    vfs_test::ScratchDirectory scratch;  // opening a volume writes debug.log here
};

TEST_F(LuaVolumeTest, ScriptBelowThePrefixIsReadFromTheVolumeOfItsFirstDirectory) {
    // data/game.vfs holds config/x.lua and config/y.lua, and x.lua's include of y.lua resolves
    // inside the same volume.
    VolumeWriter()
        .dir("config")
        .file("x.lua", "return include('y.lua') .. ' from the volume'")
        .file("y.lua", "return 'included'")
        .write(volumePath("data/game.vfs"));
    // A disk copy at the same path is ignored once the volume exists.
    dir.write("data/game/config/x.lua", "return 'from disk'");
    EXPECT_EQ(result("game/config/x.lua"), "included from the volume");
    // The log names the script by its path on disk even though its text came from the volume.
    EXPECT_EQ(luaLog->text(), "lua> Executing `" + dir.path() + "/data/game/config/x.lua'\n");
}

TEST_F(LuaVolumeTest, WithoutTheVolumeTheScriptIsReadFromDisk) {
    dir.write("data/game/config/x.lua", "return 'from disk'");
    EXPECT_EQ(result("game/config/x.lua"), "from disk");
    // Volume use switched off counts as no volume.
    VolumeWriter().dir("config").file("x.lua", "return 'from the volume'").write(volumePath("data/other.vfs"));
    dir.write("data/other/config/x.lua", "return 'from disk again'");
    CVFSBundle::instance().setUseVFS(false);
    EXPECT_EQ(result("other/config/x.lua"), "from disk again");
}

TEST_F(LuaVolumeTest, ErrorsInAVolumeScriptNameTheScriptByItsFileName) {
    // The script fails on its second line; the message gives the full path and then the chunk
    // position, which is only the file name, x.lua:2.
    VolumeWriter().dir("config").file("x.lua", "local a = 1\nerror('broken')").write(volumePath("data/game.vfs"));
    try {
        config->exec("game/config/x.lua");
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error while executing `" + dir.path() + "/data/game/config/x.lua': x.lua:2: broken");
    }
    VolumeWriter().dir("config").file("x.lua", "return = 1").write(volumePath("data/syntax.vfs"));
    try {
        config->exec("syntax/config/x.lua");
        FAIL() << "no error";
    } catch (ELuaError const & e) {
        // A syntax error keeps its Lua status LUA_ERRSYNTAX, and its position is reported in the
        // same file-name form.
        EXPECT_EQ(e.getLuaStatus(), LUA_ERRSYNTAX);
        EXPECT_NE(std::string(e.what()).find("': x.lua:1:"), std::string::npos) << e.what();
    }
}

TEST_F(LuaVolumeTest, AScriptMissingFromItsVolumeIsTheVolumeLayersError) {
    VolumeWriter().dir("config").file("x.lua", "return include('missing.lua')").write(volumePath("data/game.vfs"));
    dir.write("data/game/config/absent.lua", "return 'no fallback to disk'");
    dir.write("data/game/config/missing.lua", "return 'no fallback to disk'");
    // The stack height is recorded so both failures can be checked to leave the Lua stack
    // balanced.
    int const before = lua_gettop(L);
    // Read directly by exec, and through include inside a volume script.
    EXPECT_THROW(config->exec("game/config/absent.lua"), vfs::EVFSError);
    EXPECT_EQ(lua_gettop(L), before);
    // An include inside a volume script that misses its file also surfaces as EVFSError, not as
    // ELuaError.
    EXPECT_THROW(config->exec("game/config/x.lua"), vfs::EVFSError);
    EXPECT_EQ(lua_gettop(L), before);
    // After both failures the tracked current path is the config directory below the game volume's
    // name.
    EXPECT_EQ(CLuaPathTrack::getCurrentPath(), dir.path() + "/data/game/config/");
}

TEST_F(LuaVolumeTest, ThePrefixMatchesWholeDirectoriesOnly) {
    // "data" is not a prefix of "database": no volume data/base.vfs is used.
    VolumeWriter().dir("game").file("x.lua", "return 'from the wrong volume'").write(volumePath("data/base.vfs"));
    std::string const script = dir.write("database/game/x.lua", "return 'from disk'");
    // The prefix is set without its trailing slash, so only a whole directory named data could
    // select a volume.
    config->setPrefix(dir.path() + "/data");
    // The script in database/game is read from disk, and data/base.vfs is left unused.
    EXPECT_EQ(result("!" + script), "from disk");
}

TEST_F(LuaVolumeTest, APathDirectlyInThePrefixIsReadFromDisk) {
    dir.write("data/top.lua", "return 'top level'");
    // top.lua has no directory below the prefix to name a volume, so it is read from disk.
    EXPECT_EQ(result("top.lua"), "top level");
}
