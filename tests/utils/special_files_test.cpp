// Every reader of game data, handed a path that is not a regular file, fails
// at once: none blocks on a FIFO or reads a device or a kernel file as data.
#include <gtest/gtest.h>

#include "brelix/magic_file.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaFileExecuter.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/vfs/ConfigStream.h"
#include "engine/resource/vfs/GzipInputFile.h"
#include "engine/resource/vfs/Volume.h"
#include "engine/sound/ogg_sound_streamer.h"
#include "engine/sound/wave_file.h"
#include "engine/terrain/TerrainPVS.h"
#include "utils/InputFiles.h"
#include "utils/PlainFileView.h"

#include "support/cache_fixture.h"
#include "support/special_files.h"

#include <d3dx9.h>

#include <functional>
#include <string>

namespace {

// A device and the volume cache, as the game has them when it reads its data.
class SpecialFiles : public cachetest::CacheTest {
protected:
    // True when the reader refused the file; an exception is a refusal.
    static bool refuses(std::function<bool()> const & read) {
        // Only std::exception and its subclasses are caught. Anything else escapes and fails the
        // test.
        try {
            return read();
        } catch (std::exception const &) {
            return true;
        }
    }
};

TEST_F(SpecialFiles, EveryReaderOfGameDataRefusesThemWithoutBlocking) {
    TempDir dir;
    BlockingGuard guard(60);
    // Copied into a local so the lambdas can capture the device by value.
    IDirect3DDevice9 * const d = device;
    struct Reader {
        char const * name;
        std::function<bool(std::string const &)> refuses;
    };
    // Each entry returns true when its reader refused the path, whether by failure code, null
    // result or exception.
    Reader const readers[] = {
        {"effect",
         [d](std::string const & p) {
             ID3DXEffect * effect = nullptr;
             // A failing HRESULT counts as the refusal.
             return FAILED(D3DXCreateEffectFromFileA(d, p.c_str(), nullptr, nullptr, 0, nullptr, &effect, nullptr));
         }},
        {"texture",
         [d](std::string const & p) {
             IDirect3DTexture9 * texture = nullptr;
             return FAILED(D3DXCreateTextureFromFileA(d, p.c_str(), &texture));
         }},
        {"X file mesh",
         [d](std::string const & p) {
             ID3DXMesh * mesh = nullptr;
             return FAILED(
                 D3DXLoadMeshFromXA(p.c_str(), D3DXMESH_MANAGED, d, nullptr, nullptr, nullptr, nullptr, &mesh));
         }},
        {"height map, level and animation data", [](std::string const & p) {
             return refuses([&] { return !brelix::open_input_file(p); });
         }},
        {"data file type", [](std::string const & p) {
             // The result is discarded. Returning false means that probing without an exception
             // counts as a read.
             return refuses([&] { brelix::probe_file_type(p); return false; });
         }},
        {"volume", [](std::string const & p) {
             return refuses([&] { return !vfs::openVolume(p, ""); });
         }},
        {"script",
         [](std::string const & p) {
             // Each path gets its own Lua state. It is closed after the run even when execute
             // throws, because refuses catches the exception first.
             lua_State * const state = luaL_newstate();
             bool const refused = refuses([&] { CLuaFileExecuter(state).execute(p); return false; });
             lua_close(state);
             return refused;
         }},
        {"configuration and string table stream", [](std::string const & p) {
             return refuses([&] { return !*global::create_istream(p, std::ios::in); });
         }},
        {"wave sound", [](std::string const & p) { return !directsound::wave_file().open(p); }},
        {"ogg sound", [](std::string const & p) { return directsound::ogg_sound_streamer(p).get_format() == nullptr; }},
        {"visibility table", [](std::string const & p) { return !CTerrainPVS().load(CResourceId(p)); }},
        {"gzip file", [](std::string const & p) { return !CGzipInputFile(p.c_str()).isOpen(); }},
        {"mapped file (frame packs)", [](std::string const & p) { return !utils::PlainFileView(p.c_str()).good(); }},
        {"C stream", [](std::string const & p) {
             std::FILE * const file = utils::open_for_reading(p);
             if (file) std::fclose(file);
             return file == nullptr;
         }},
        {"C++ stream (atlases, frame lists, option files)", [](std::string const & p) {
             std::ifstream in;
             // All three must hold: the call reports failure, the stream never opened, and its
             // fail bit is set.
             return !utils::open_for_reading(in, p) && !in.is_open() && in.fail();
         }},
    };
    // Every special file is tried with every reader, and each failure names both.
    for (SpecialFile const & file : specialFiles(dir)) {
        for (Reader const & reader : readers) {
            EXPECT_TRUE(reader.refuses(file.path)) << reader.name << " read " << file.what;
        }
    }
}

TEST_F(SpecialFiles, TheEnginesOwnOpeningStillReadsRegularFilesAsItsStreamsDid) {
    TempDir dir;
    std::string const path = dir.write("Config/Units.lua", "a = 1\r\nb = 2\n");
    std::ifstream in;
    // Backslashes and different letter case still find the file, and binary mode keeps the \r\n
    // bytes intact.
    ASSERT_TRUE(utils::open_for_reading(in, dir / "config\\UNITS.lua", std::ios::binary));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "a = 1\r\nb = 2\n");
    in.clear();
    // Offset 4 of "a = 1" is the digit.
    in.seekg(4);
    EXPECT_EQ(in.get(), '1');
    // A stream already open is not opened again, as its own open would not.
    EXPECT_FALSE(utils::open_for_reading(in, path));
    EXPECT_TRUE(in.is_open());
    in.close();
    EXPECT_FALSE(in.is_open());

    std::FILE * const file = utils::open_for_reading(path);
    ASSERT_NE(file, nullptr);
    // Zero-filled so that the three bytes read are followed by a NUL for the string comparison.
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
    EXPECT_STREQ(text, "a =");
    std::fclose(file);
}

}  // namespace
