// The texture cache: volume before disk, the default texture standing in for
// missing ones, its log lines and the loaded-texture byte count.
#include "support/cache_fixture.h"

#include "engine/BaseError.h"
#include "engine/resource/TextureMemory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cachetest::CacheTest;
using cachetest::refs;
using vfs_test::VolumeWriter;

// Level 0 is the largest mip, so the result is the width the texture was created at.
UINT widthOf(IDirect3DTexture9 * texture) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    return desc.Width;
}

// get goes straight to the cache. The volume case below goes through getTexture from the base
// fixture instead.
class TextureCache : public CacheTest {
protected:
    CTextureBundle & cache() { return CTextureBundle::instance(); }
    IDirect3DTexture9 * get(std::string const & id) { return cache().getResourceById(CResourceId(id)); }
};

// Volume copies and disk copies of an id have different widths, so the width read back tells which
// source served each id.
TEST_F(TextureCache, ReadsTheVolumeFirstAndFallsBackToDisk) {
    // writeTexture returns the file's bytes, and those are packed into the volume under the given
    // directory.
    VolumeWriter()
        .dir("ground")
        .file("grass.dds", writeTexture("tmp/grass8.dds", 8, 8))
        .dir("!elsewhere")
        .file("x.dds", writeTexture("tmp/x32.dds", 32, 32))
        .write("textures.vfs");
    writeTexture("textures/ground/grass.dds", 4, 4);
    writeTexture("textures/ground/rock.dds", 16, 16);
    writeTexture("elsewhere/x.dds", 2, 2);
    writeTexture("elsewhere/y.dds", 64, 64);
    ChannelCapture resource("resource");
    // The dir is textures/ and the prefix is ground/. A plain id like grass.dds is looked up as
    // ground/grass.dds in textures.vfs, and otherwise as textures/ground/grass.dds on disk.
    CTextureBundle::init(*device, "textures/", "ground/");

    struct Case {
        char const * id;
        UINT width;
        char const * loggedPath;
    } const cases[] = {
        {"grass.dds", 8, "textures/ground/grass.dds"},  // in both: the volume wins
        {"rock.dds", 16, "textures/ground/rock.dds"},   // on disk only
        // A '!' id names a disk path, but the volume is asked for the whole id first.
        {"!elsewhere/x.dds", 32, "elsewhere/x.dds"},
        {"!elsewhere/y.dds", 64, "elsewhere/y.dds"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.id);
        IDirect3DTexture9 * texture = getTexture(c.id);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(widthOf(texture), c.width);
        // Loaded textures get a full mip chain. An 8-wide texture has 1 + log2(8) = 4 levels and a
        // 64-wide one has 7.
        EXPECT_EQ(texture->GetLevelCount(), 1u + static_cast<UINT>(std::log2(c.width)));
        EXPECT_TRUE(resource.contains("resource> texture loaded '" + std::string(c.loggedPath) + "' tex. mem: "));
    }
    // No id took the missing-texture path.
    EXPECT_EQ(resource.text().find("not found"), std::string::npos);
}

// The log line gives the free texture memory the device reports and the estimate in kilobytes,
// with two decimals.
TEST_F(TextureCache, LoadLinesGiveThePathFreeMemoryAndTheEstimate) {
    writeTexture("plain/dxt.dds", 256, 256, D3DFMT_DXT1);
    writeTexture("plain/small.dds", 8, 8);
    CTextureBundle::init(*device, "plain/", "");  // no plain.vfs: disk only
    struct Case {
        char const * id;
        char const * kilobytes;
        int counter;
    } const cases[] = {
        {"dxt.dds", "42.68", 43704},  // 8 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1 + 1 + 1)
        {"small.dds", "0.33", 43704 + 340},  // 4 * (64 + 16 + 4 + 1), added up
    };
    // The captures are made per case, so each sees only that load's lines. The byte counter,
    // however, keeps growing across the cases.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.id);
        ChannelCapture resource("resource");
        ChannelCapture debug("debug");
        get(c.id);
        // The kilobyte figure is bytes / 1024: 43704 / 1024 = 42.68, and 340 / 1024 = 0.33.
        EXPECT_EQ(resource.text(), "resource> texture loaded 'plain/" + std::string(c.id) + "' tex. mem: " +
                                       std::to_string(device->GetAvailableTextureMem()) + " estimated size: " +
                                       c.kilobytes + " kb\n");
        EXPECT_EQ(debug.text(), "debug> texture memory loaded: " + std::to_string(c.counter) + "\n");
        EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), c.counter);
    }
}

// A miss is cached under its own id and points at the default texture. The default is loaded once,
// under its own entry, and shared.
TEST_F(TextureCache, MissingTextureBecomesTheDefaultWithOneWarning) {
    writeTexture("textures/ground/default_texture.dds", 8, 8);
    CTextureBundle::init(*device, "textures/", "ground/");
    ChannelCapture warning("warning");
    ChannelCapture resource("resource");

    // The first request warns and loads the default. The second, in another case, is a cache hit
    // because ids match without regard to case.
    IDirect3DTexture9 * substitute = get("missing.dds");
    EXPECT_EQ(get("MISSING.dds"), substitute);  // a hit: no second warning
    IDirect3DTexture9 * fallback = get("default_texture.dds");
    EXPECT_EQ(substitute, fallback);
    EXPECT_EQ(warning.text(), "warning> Texture `textures/ground/missing.dds' not found\n");
    EXPECT_EQ(resource.text().find("missing.dds"), std::string::npos);  // no load line for the substitute
    EXPECT_EQ(refs(fallback), 2u);  // one per cache entry

    cache().rejectResource(CResourceId("missing.dds"));
    EXPECT_EQ(refs(fallback), 1u);
    EXPECT_EQ(cache().findResource(CResourceId("missing.dds")), nullptr);
    EXPECT_EQ(cache().findResource(CResourceId("default_texture.dds")), fallback);
}

// Every bad file, whether on disk or only in the volume, still yields the default. It logs the
// not-found line followed by a second line holding the D3DX error text.
TEST_F(TextureCache, ADamagedTextureSaysWhyBesideTheNotFoundWarning) {
    writeTexture("textures/ground/default_texture.dds", 8, 8);
    std::string const good = writeTexture("tmp/good.dds", 8, 8);
    // The first half of a valid DDS file: the image data ends early.
    std::string const cut = good.substr(0, good.size() / 2);
    writeFile("textures/ground/cut.dds", cut);
    writeFile("textures/ground/noise.dds", "not an image at all");
    VolumeWriter().dir("ground").file("packed.dds", cut).write("textures.vfs");  // no disk copy
    CTextureBundle::init(*device, "textures/", "ground/");
    std::string const invalid = "D3DXERR_INVALIDDATA: The data is invalid.";
    // packed.dds has no disk copy, so its warning shows that reading from the volume fails the
    // same way as reading from disk.
    for (char const * id : {"cut.dds", "noise.dds", "packed.dds"}) {
        SCOPED_TRACE(id);
        ChannelCapture warning("warning");
        EXPECT_EQ(get(id), get("default_texture.dds"));
        std::string const path = "textures/ground/" + std::string(id);
        EXPECT_EQ(warning.text(), "warning> Texture `" + path + "' not found\nwarning> Texture `" + path +
                                      "' could not be read: " + invalid + "\n");
    }
}

// With no default texture, a failure for any id is reported as the default's load error. Neither
// the requested id nor the default is cached.
TEST_F(TextureCache, MissingDefaultReachesTheCallerAndNothingIsCached) {
    CTextureBundle::init(*device, "textures/", "ground/");
    for (char const * id : {"missing.dds", "default_texture.dds"}) {
        SCOPED_TRACE(id);
        try {
            get(id);
            FAIL() << "no exception";
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), "failed to load texture `textures/ground/default_texture.dds'");
            EXPECT_TRUE(FAILED(e.getDXResult()));
        }
        EXPECT_EQ(cache().findResource(CResourceId(id)), nullptr);
    }
    // The file appears: the next request loads it.
    writeTexture("textures/ground/default_texture.dds", 4, 4);
    // Since nothing was cached, the retry goes back to disk and finds the new 4-wide default.
    EXPECT_EQ(widthOf(get("missing.dds")), 4u);
}

// The counter adds each real load's estimate and subtracts it when that texture's own entry goes.
TEST_F(TextureCache, ByteCountFallsOnlyByWhatLoadsAdded) {
    writeTexture("t/default_texture.dds", 8, 8);
    writeTexture("t/a.dds", 4, 4);
    // Level counts match the full chains the cache creates: 8x8 has 4 levels and 4x4 has 3.
    unsigned const defaultBytes = estimateTextureMemory(D3DFMT_A8R8G8B8, 8, 8, 4);
    unsigned const aBytes = estimateTextureMemory(D3DFMT_A8R8G8B8, 4, 4, 3);
    CTextureBundle::init(*device, "t/", "");
    ASSERT_EQ(CTextureBundle::getLoadedTextureMemory(), 0);

    get("a.dds");
    get("missing.dds");
    get("other missing.dds");
    int const loaded = static_cast<int>(defaultBytes + aBytes);
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), loaded);

    // Rejecting a stand-in releases a reference of the default, not its bytes.
    cache().rejectResource(CResourceId("missing.dds"));
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), loaded);
    // The default's bytes come off when its entry is rejected, even though "other missing.dds"
    // still refers to it.
    cache().rejectResource(CResourceId("default_texture.dds"));
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), static_cast<int>(aBytes));
    cache().clear();
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), 0);

    // A name that stood in once counts in full when it loads for real.
    writeTexture("t/missing.dds", 4, 4);
    get("missing.dds");
    // The real 4x4 load added aBytes, and rejecting it takes exactly those bytes off again.
    cache().rejectResource(CResourceId("missing.dds"));
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), 0);

    // A new cache starts from zero.
    get("a.dds");
    // Calling init again replaces the cache and resets the counter, even though a.dds was loaded
    // into the old one.
    CTextureBundle::init(*device, "t/", "");
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), 0);
}

TEST_F(TextureCache, DestroyingTheCacheReleasesEveryTexture) {
    writeTexture("t/default_texture.dds", 8, 8);
    size_t const before = platform::testing::d3d9::liveObjectCount(device);
    CTextureBundle::init(*device, "t/", "");
    get("missing.dds");
    // The default texture loaded on the miss is a new device object.
    EXPECT_GT(platform::testing::d3d9::liveObjectCount(device), before);
    ChannelCapture resource("resource");
    cachetest::destroyInstance<CTextureBundle>();
    EXPECT_EQ(resource.text(), "resource> texture bundle destroyed\n");
    EXPECT_EQ(platform::testing::d3d9::liveObjectCount(device), before);
}

}  // namespace
