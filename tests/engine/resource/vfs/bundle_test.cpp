// The volume cache and configuration streams, used the way the game does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/vfs/ConfigStream.h"
#include "engine/resource/VFSBundle.h"
#include "support/volume_writer.h"

namespace {

using vfs_test::asText;
using vfs_test::VolumeWriter;

// Fixture that resets the preload recorder and the volume cache before each test. The tests create
// volumes and other files by relative path while scratch is alive.
class VolumeCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting from a fresh recorder is what lets DirectoryNamesItsVolumeFile expect exactly
        // one recorded entry, the volume that test opens itself.
        CResourcePreload::init(true);
        // The cache starts with an empty key string, so volumes that VolumeWriter writes without a
        // key open under it; KeyStringOfInitDeciphersVolumes calls init again with its own key.
        CVFSBundle::init("");
    }
    // Reads the stream unformatted up to its end through istreambuf_iterator, so every byte the
    // stream yields comes back, including any '\r' it leaves in place.
    static std::string slurp(std::istream & in) {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    vfs_test::ScratchDirectory scratch;
};

TEST_F(VolumeCache, DirectoryNamesItsVolumeFile) {
    VolumeWriter().file("grass.dds", "grass").write("textures.vfs");
    CVFSBundle & cache = CVFSBundle::instance();
    // The directory name maps to "<name>.vfs", and the trailing slash is optional: "textures/" and
    // "textures" both reach textures.vfs.
    CVFSBundle::Volume * volume = cache.getResourceByDir("textures/");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(cache.getResourceByDir("textures"), volume);
    // An id in a different case finds the same cached volume.
    EXPECT_EQ(cache.findResource(CResourceId("TEXTURES.VFS")), volume);
    EXPECT_EQ(asText(*volume->readFile("grass.dds")), "grass");
    // An empty directory name gives nullptr rather than throwing.
    EXPECT_EQ(cache.getResourceByDir(""), nullptr);

    // Opening the volume recorded one preload entry of the volume type, with the file name in
    // lowercase as it was asked for.
    auto const & recorded = CResourcePreload::instance().getEntries();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, CResourcePreload::TYPE_VOLUME);
    EXPECT_EQ(recorded[0].id, "textures.vfs");
}

TEST_F(VolumeCache, VolumeFileNamesIgnoreCaseOnDisk) {
    std::filesystem::create_directories("Data");
    VolumeWriter().file("a", "found").write("Data/Textures.VFS");
    // "data/textures" must find "Data/Textures.VFS" even on a case-sensitive filesystem, so the
    // name on disk is matched without regard to case.
    EXPECT_EQ(asText(*CVFSBundle::instance().getResourceByDir("data/textures")->readFile("a")), "found");
}

TEST_F(VolumeCache, KeyStringOfInitDeciphersVolumes) {
    VolumeWriter().file("a", "enciphered").write("data.vfs", "game key");
    // init is called again with the key string the volume was written under; the one from SetUp
    // used the empty key.
    CVFSBundle::init("game key");
    EXPECT_EQ(asText(*CVFSBundle::instance().getResourceByDir("data")->readFile("a")), "enciphered");
}

TEST_F(VolumeCache, AStoredVolumeEncipheredApartFromTheEngineReadsBack) {
    // data/make_known_answer.py made it under the default stored piece.
    std::filesystem::copy_file(std::filesystem::path(VFS_TEST_DATA) / "known_answer.vfs", "known.vfs");
    // The volume was enciphered outside the engine, so this read checks the engine against an
    // independent reference. The key string must be the one the file was made with.
    CVFSBundle::init("known answer");
    CVFSBundle::Volume * volume = CVFSBundle::instance().getResourceByDir("known");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(asText(*volume->readFile("readme.txt")), "Read me from the volume.\n");
    std::string printable;
    // Collects the 95 printable ASCII characters, 32 to 126, so the second file's contents cover
    // each of them.
    for (char c = 32; c < 127; ++c) printable += c;
    EXPECT_EQ(asText(*volume->readFile("Docs/Notes.txt")), "Second file, in a directory: " + printable + "\n");
}

TEST_F(VolumeCache, SwitchedOffRefusesOnlyVolumesNotYetOpen) {
    VolumeWriter().file("a", "1").write("open.vfs");
    VolumeWriter().file("b", "2").write("later.vfs");
    CVFSBundle & cache = CVFSBundle::instance();
    CVFSBundle::Volume * opened = cache.getResourceByDir("open");
    cache.setUseVFS(false);
    EXPECT_EQ(cache.getResourceByDir("open"), opened);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cache.getResourceByDir("later");
            FAIL();
        } catch (vfs::EVFSFileNotFound const & e) {
            EXPECT_STREQ(e.what(), "VFS file usage is disabled!");
        }
    }
    EXPECT_EQ(cache.findResource(CResourceId("later.vfs")), nullptr);
}

TEST_F(VolumeCache, FailuresCacheNothingAndTheNextRequestTriesAgain) {
    CVFSBundle & cache = CVFSBundle::instance();
    try {
        cache.getResourceByDir("sounds");
        FAIL();
    } catch (vfs::EVFSFileNotFound const & e) {
        EXPECT_STREQ(e.what(), "'sounds.vfs' doesn't exist.");
    }
    // A file with no end marker in its table and no key, so opening it fails while parsing the
    // table.
    VolumeWriter::writeBytes("sounds.vfs", "no table end", "");
    EXPECT_THROW(cache.getResourceByDir("sounds"), vfs::EVFSBadFileTable);
    EXPECT_EQ(cache.findResource(CResourceId("sounds.vfs")), nullptr);

    VolumeWriter().file("hit.wav", "wave").write("sounds.vfs");
    EXPECT_EQ(asText(*cache.getResourceByDir("sounds")->readFile("hit.wav")), "wave");
}

TEST_F(VolumeCache, RecordedPreloadListOpensItsVolumes) {
    VolumeWriter().file("a", "preloaded").write("textures.vfs");
    // A "! name" line names a volume to open. The loop walks the list with done, fetch and step,
    // and the volume is then found in the cache.
    std::istringstream list("! textures.vfs\n");
    CResourcePreload::PrecacheIterator it(list);
    while (!it.done()) {
        it.fetch();
        it.step();
    }
    CVFSBundle::Volume * volume = CVFSBundle::instance().findResource(CResourceId("textures.vfs"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(asText(*volume->readFile("a")), "preloaded");

    std::istringstream missing("! sounds.vfs\n");
    CResourcePreload::PrecacheIterator failing(missing);
    // A listed volume that is missing throws from fetch itself.
    EXPECT_THROW(failing.fetch(), vfs::EVFSFileNotFound);
}

TEST_F(VolumeCache, UseBeforeInitIsAClearError) {
    CVFSBundle * const saved = CSingleton<CVFSBundle>::mSingleInstance;
    CSingleton<CVFSBundle>::mSingleInstance = nullptr;
    try {
        CVFSBundle::instance();
        ADD_FAILURE();
    } catch (EBaseError const & e) {
        EXPECT_STREQ(e.what(), "CVFSBundle used before its init");
    }
    // Creating a config stream with no bundle in place also throws EBaseError.
    EXPECT_THROW(global::create_istream("x.lua", std::ios::in), EBaseError);
    CSingleton<CVFSBundle>::mSingleInstance = saved;
}

TEST_F(VolumeCache, VolumesOutliveClearAndASecondInit) {
    VolumeWriter().file("a", "still here").write("keep.vfs");
    CVFSBundle::Volume * volume = CVFSBundle::instance().getResourceByDir("keep");
    // clear() and a second init both drop the cache entry, yet the Volume pointer taken earlier
    // still reads, so neither call destroys open volumes.
    CVFSBundle::instance().clear();
    CVFSBundle::init("");
    EXPECT_EQ(CVFSBundle::instance().findResource(CResourceId("keep.vfs")), nullptr);
    EXPECT_EQ(asText(*volume->readFile("a")), "still here");
}

TEST_F(VolumeCache, ConfigStreamReadsFromTheConfigVolumeWithoutCarriageReturns) {
    VolumeWriter().file("units.lua", "a = 1\r\nb = 2\r\n").dir("ai").file("rules.lua", "r\r\n").write("config.vfs");
    // The full config path with forward slashes, the same path with backslashes and capitals, and
    // a bare file name all reach units.lua in config.vfs. Text mode turns "\r\n" into "\n".
    for (char const * path : {"data/game/config/units.lua", "Data\\Game\\Config\\UNITS.lua", "units.lua"}) {
        auto in = global::create_istream(path, std::ios::in);
        EXPECT_EQ(slurp(*in), "a = 1\nb = 2\n") << path;
    }
    EXPECT_EQ(slurp(*global::create_istream("data/game/config/ai/rules.lua", std::ios::in)), "r\n");
}

TEST_F(VolumeCache, ConfigStreamFallsBackToDisk) {
    std::filesystem::create_directories("data/game/config");
    std::ofstream("data/game/config/units.lua", std::ios::binary) << "disk\r\n";
    std::ofstream("data/game/config/other.lua", std::ios::binary) << "other";

    // No volume at all.
    EXPECT_EQ(slurp(*global::create_istream("data/game/config/units.lua", std::ios::in | std::ios::binary)), "disk\r\n");

    // A damaged volume, and a volume without the file.
    VolumeWriter::writeBytes("config.vfs", "damaged", "");
    // A damaged config.vfs is passed over and the disk file is read instead.
    EXPECT_EQ(slurp(*global::create_istream("data/game/config/units.lua", std::ios::in | std::ios::binary)), "disk\r\n");
    VolumeWriter().file("units.lua", "volume").write("config.vfs");
    // The volume lacks other.lua, so it comes from disk, while units.lua exists in both and the
    // volume's copy wins.
    EXPECT_EQ(slurp(*global::create_istream("data/game/config/other.lua", std::ios::in)), "other");
    EXPECT_EQ(slurp(*global::create_istream("data/game/config/units.lua", std::ios::in)), "volume");

    // The disk fallback also accepts backslashes and a different case.
    EXPECT_EQ(slurp(*global::create_istream("DATA\\Game\\config\\Other.LUA", std::ios::in)), "other");
    // A file found nowhere gives a stream that is not good, rather than a null pointer or an
    // exception.
    EXPECT_FALSE(global::create_istream("data/game/config/missing.lua", std::ios::in)->good());
}

TEST(ConfigStream, LengthKeepsTheReadPosition) {
    std::stringstream in("0123456789");
    in.seekg(4);
    // The length is the whole stream, 10, not the 6 bytes left after position 4, and the read
    // position is restored, so the next get returns '4'.
    EXPECT_EQ(static_cast<std::streamoff>(global::get_istream_length(in)), 10);
    EXPECT_EQ(in.get(), '4');
}

} // namespace
