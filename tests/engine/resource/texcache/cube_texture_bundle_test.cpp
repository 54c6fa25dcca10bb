// The cube map cache: volume before disk, its log line, and no default.
#include "support/cache_fixture.h"

#include "engine/BaseError.h"

#include <gtest/gtest.h>

namespace {

using cachetest::CacheTest;
using vfs_test::VolumeWriter;

// Gives tests the cube texture cache singleton and the edge length of a cube's top mip level.
class CubeTextureCache : public CacheTest {
protected:
    CCubeTextureBundle & cache() { return CCubeTextureBundle::instance(); }
    IDirect3DCubeTexture9 * get(std::string const & id) { return cache().getResourceById(CResourceId(id)); }
    // The width of level 0 is the face edge; each copy of a file has a different size, so the edge
    // shows which copy was loaded.
    static UINT edgeOf(IDirect3DCubeTexture9 * cube) {
        D3DSURFACE_DESC desc;
        cube->GetLevelDesc(0, &desc);
        return desc.Width;
    }
};

// day.dds exists in the volume at 16 and on disk at 4, and the volume copy wins; night.dds is read
// from prefix plus volume directory, env/sky/, while "!night.dds" reads night.dds as it stands.
TEST_F(CubeTextureCache, ReadsTheVolumeFirstAndLogsTheId) {
    VolumeWriter().dir("sky").file("day.dds", writeCubeTexture("tmp/day.dds", 16)).write("env.vfs");
    writeCubeTexture("env/sky/day.dds", 4);
    writeCubeTexture("env/sky/night.dds", 8);
    writeCubeTexture("night.dds", 2);
    CCubeTextureBundle::init(*device, "env/", "sky/");
    ChannelCapture resource("resource");

    // Size estimate worked through: a 16 edge gives 4 * (256 + 64 + 16 + 4 + 1) = 1364 bytes,
    // which is 1.33 kb; an 8 edge gives 340 bytes (0.33 kb); a 2 edge gives 20 bytes (0.02 kb).
    struct Case {
        char const * id;
        UINT edge;
        char const * kilobytes;
    } const cases[] = {
        // One face's full chain: 4 * (256 + 64 + 16 + 4 + 1) bytes for 16 x 16.
        {"day.dds", 16, "1.33"},    // the volume's copy
        {"night.dds", 8, "0.33"},   // disk only
        {"!night.dds", 2, "0.02"},  // a disk path of its own
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.id);
        IDirect3DCubeTexture9 * cube = get(c.id);
        EXPECT_EQ(edgeOf(cube), c.edge);
        EXPECT_EQ(get(c.id), cube);
        // A repeated get returns the cached pointer and leaves the cache holding its single
        // reference.
        EXPECT_EQ(cachetest::refs(cube), 1u);
        EXPECT_TRUE(resource.contains("resource> cube texture loaded '" + std::string(c.id) + "' tex. mem: " +
                                      std::to_string(device->GetAvailableTextureMem()) + " estimated size: " +
                                      c.kilobytes + " kb\n"))
            << resource.text();
    }
    EXPECT_EQ(CTextureBundle::getLoadedTextureMemory(), 0);  // cube maps are not counted
}

TEST_F(CubeTextureCache, MissingOrFlatFileIsAnErrorWithoutStandIn) {
    writeCubeTexture("env/default_texture.dds", 4);
    writeTexture("env/flat.dds", 8, 8);
    CCubeTextureBundle::init(*device, "env/", "");
    for (char const * id : {"missing.dds", "flat.dds"}) {
        SCOPED_TRACE(id);
        try {
            get(id);
            FAIL() << "no exception";
        } catch (EDXError const & e) {
            EXPECT_EQ(std::string(e.what()), "failed to load cube texture 'env/" + std::string(id) + "'");
        }
        EXPECT_EQ(cache().findResource(CResourceId(id)), nullptr);
    }
}

}  // namespace
