// Every load is recorded for the preload list, and a list read back loads
// through the caches that were created.
#include "support/cache_fixture.h"

#include "engine/BaseError.h"
#include "engine/resource/MeshBundle.h"
#include "engine/resource/PrecacheIterator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cachetest::CacheTest;

// Each test here calls CMeshBundle::init, so destroyCaches names the mesh cache for teardown
// between tests.
class CachePreload : public CacheTest {
protected:
    void destroyCaches() override { cachetest::destroyInstance<CMeshBundle>(); }
};

// A one-face text mesh, small enough to load without trouble, so the mesh load succeeds and is
// recorded.
char const kTriangle[] = "xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 0.0;1.0;0.0;,\n 1.0;0.0;0.0;;\n"
                         " 1;\n 3;0,1,2;;\n}\n";

// The expected list keeps the order of the calls. Each entry is a kind letter and an id: T for a
// texture, C for a cube texture, E for an effect and M for a mesh. Lines starting with '!' are the
// volume lookups made by each init.
TEST_F(CachePreload, LoadsAreRecordedWithTheirKind) {
    writeTexture("t/default_texture.dds", 4, 4);
    writeCubeTexture("t/sky.dds", 4);
    writeFile("fx/error.fx", cachetest::kErrorEffect);
    CTextureBundle::init(*device, "t/", "");
    CCubeTextureBundle::init(*device, "t/", "");
    CEffectBundle::init(*device, "fx/");
    writeFile("m/tri.x", kTriangle);
    CMeshBundle::init(*device, "m/", "");

    getTexture("grass.dds");  // stands in: the default is requested too
    CCubeTextureBundle::instance().getResourceById(CResourceId("sky.dds"));
    getEffect("error.fx");
    CMeshBundle::instance().getResourceById(CResourceId("tri.x"));
    getTexture("GRASS.dds");  // a hit records nothing

    // write serialises everything recorded so far. Ids keep the case they were first requested
    // with.
    std::ostringstream list;
    CResourcePreload::instance().write(list);
    // Each init asked for the volume of its directory first.
    EXPECT_EQ(list.str(),
              "! t.vfs\n! t.vfs\n! m.vfs\nT grass.dds\nT default_texture.dds\nC sky.dds\nE error.fx\nM tri.x\n");
}

TEST_F(CachePreload, AListReadBackLoadsThroughTheCaches) {
    writeTexture("t/default_texture.dds", 4, 4);
    writeTexture("t/rock.dds", 8, 8);
    writeCubeTexture("t/sky.dds", 4);
    writeFile("fx/error.fx", cachetest::kErrorEffect);
    CTextureBundle::init(*device, "t/", "");
    CCubeTextureBundle::init(*device, "t/", "");
    CEffectBundle::init(*device, "fx/");
    writeFile("m/tri.x", kTriangle);
    CMeshBundle::init(*device, "m/", "");
    // The preload singleton is set up here because reading a list goes through it.
    CResourcePreload::init(false);

    // Each line is a kind letter and an id, and the letter picks which cache loads the id.
    std::istringstream list("T rock.dds\nC sky.dds\nE error.fx\nM tri.x\n");
    CResourcePreload::PrecacheIterator it(list);
    // fetch loads the current entry and step moves to the next one. The loop ends once done
    // reports that the list is used up.
    while (!it.done()) {
        it.fetch();
        it.step();
    }
    EXPECT_NE(CTextureBundle::instance().findResource(CResourceId("rock.dds")), nullptr);
    EXPECT_NE(CCubeTextureBundle::instance().findResource(CResourceId("sky.dds")), nullptr);
    EXPECT_NE(CEffectBundle::instance().findResource(CResourceId("error.fx")), nullptr);
    EXPECT_NE(CMeshBundle::instance().findResource(CResourceId("tri.x")), nullptr);
}

// No init runs in this test, so every cache access throws EBaseError rather than handing out an
// instance that was never set up.
TEST_F(CachePreload, UsingACacheBeforeItsInitIsAnError) {
    EXPECT_THROW(getTexture("a.dds"), EBaseError);
    EXPECT_THROW(getEffect("a.fx"), EBaseError);
    EXPECT_THROW(CCubeTextureBundle::instance(), EBaseError);
    EXPECT_THROW(CMeshBundle::instance(), EBaseError);
}

}  // namespace
