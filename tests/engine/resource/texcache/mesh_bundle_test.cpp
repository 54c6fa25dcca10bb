// The mesh cache: volume before disk with one prefix for both, meshes
// optimised for the vertex cache, and "error.x" standing in for failures.
#include "support/cache_fixture.h"

#include "engine/BaseError.h"
#include "engine/resource/MeshBundle.h"

#include <gtest/gtest.h>

namespace {

using cachetest::CacheTest;
using cachetest::refs;
using vfs_test::VolumeWriter;
namespace t = platform::testing::d3d9;

// Meshes told apart by their face counts.
std::string triangle() {
    return "xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 0.0;1.0;0.0;,\n 1.0;0.0;0.0;;\n"
           " 1;\n 3;0,1,2;;\n}\n";
}

// Two faces with a material each, sharing two vertices: optimising sorts the
// faces by material and gives each its own copies of the shared vertices.
std::string twoMaterials() {
    return "xof 0303txt 0032\nMesh {\n 4;\n 0.0;0.0;0.0;,\n 0.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;0.0;0.0;;\n"
           " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
           " MeshMaterialList {\n  2;\n  2;\n  1,\n  0;;\n"
           "  Material {\n   1.0;0.0;0.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n"
           "  Material {\n   0.0;1.0;0.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n"
           " }\n}\n";
}

// The stand-in: a fan of three faces.
std::string fan() {
    return "xof 0303txt 0032\nMesh {\n 5;\n 0.0;0.0;0.0;,\n 0.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;0.0;0.0;,\n"
           " 1.0;-1.0;0.0;;\n 3;\n 3;0,1,2;,\n 3;0,2,3;,\n 3;0,3,4;;\n}\n";
}

class MeshCache : public CacheTest {
protected:
    void destroyCaches() override { cachetest::destroyInstance<CMeshBundle>(); }
    CMeshBundle & cache() { return CMeshBundle::instance(); }
    ID3DXMesh * get(std::string const & id) { return cache().getResourceById(CResourceId(id)); }
};

TEST_F(MeshCache, WithAVolumeOnePrefixServesVolumeAndDisk) {
    VolumeWriter().dir("props").file("split.x", twoMaterials()).write("meshes.vfs");
    writeFile("props/tri.x", triangle());
    writeFile("meshes/props/elsewhere.x", triangle());  // not under the prefix
    writeFile("props/error.x", fan());
    CMeshBundle::init(*device, "meshes/", "props/");
    ChannelCapture resource("resource");
    ChannelCapture warning("warning");
    struct Case {
        char const * id;
        DWORD faces;
        char const * path;
    } const cases[] = {
        {"split.x", 2, "props/split.x"},          // from the volume
        {"tri.x", 1, "props/tri.x"},              // volume lacks it: sub + id on disk
        {"elsewhere.x", 3, "props/elsewhere.x"},  // dir + sub is not looked at
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(get(c.id)->GetNumFaces(), c.faces);
        EXPECT_TRUE(resource.contains("resource> Loading mesh `" + std::string(c.path) + "'\n"));
    }
    EXPECT_EQ(warning.text(), "warning> failed to load mesh 'props/elsewhere.x'\n");
}

TEST_F(MeshCache, WithoutAVolumeThePrefixIsDirAndSub) {
    writeFile("meshes/props/tri.x", triangle());
    writeFile("other/split.x", twoMaterials());
    CMeshBundle::init(*device, "meshes/", "props/");
    ChannelCapture resource("resource");
    EXPECT_EQ(get("tri.x")->GetNumFaces(), 1u);
    ID3DXMesh * split = get("!other/split.x");
    EXPECT_EQ(resource.text(),
              "resource> Loading mesh `meshes/props/tri.x'\nresource> Loading mesh `other/split.x'\n");

    // Optimised: faces sorted by material, the shared vertices split.
    EXPECT_EQ(split->GetNumVertices(), 6u);
    DWORD ranges = 0;
    ASSERT_EQ(split->GetAttributeTable(nullptr, &ranges), D3D_OK);
    EXPECT_EQ(ranges, 2u);
    EXPECT_EQ(split->GetOptions() & D3DXMESH_MANAGED, static_cast<DWORD>(D3DXMESH_MANAGED));
    EXPECT_EQ(refs(split), 1u);
}

TEST_F(MeshCache, FailedMeshesBecomeTheErrorMesh) {
    writeFile("m/error.x", fan());
    writeFile("m/broken.x", "xof 0303txt 0032\nMesh { 3; 0.0;0.0;");
    writeFile("m/split.x", twoMaterials());
    CMeshBundle::init(*device, "m/", "");
    ID3DXMesh * fallback = get("error.x");
    size_t const objects = t::liveObjectCount(device);

    ChannelCapture warning("warning");
    EXPECT_EQ(get("missing.x"), fallback);
    EXPECT_EQ(get("broken.x"), fallback);
    // The split needs a new vertex buffer, which the device refuses.
    t::failCall(t::Op::CreateVertexBuffer, E_OUTOFMEMORY, 1, 1);
    EXPECT_EQ(get("split.x"), fallback);
    EXPECT_EQ(warning.text(),
              "warning> failed to load mesh 'm/missing.x'\n"
              "warning> failed to load mesh 'm/broken.x'\n"
              "warning> failed to optimize mesh 'm/split.x'\n");
    EXPECT_EQ(t::liveObjectCount(device), objects);  // nothing of the failed loads is left
    EXPECT_EQ(refs(fallback), 4u);

    cache().rejectResource(CResourceId("missing.x"));
    EXPECT_EQ(refs(fallback), 3u);
    EXPECT_EQ(cache().findResource(CResourceId("error.x")), fallback);
}

TEST_F(MeshCache, MissingErrorMeshReachesTheCaller) {
    CMeshBundle::init(*device, "m/", "");
    for (char const * id : {"missing.x", "error.x"}) {
        SCOPED_TRACE(id);
        try {
            get(id);
            FAIL() << "no exception";
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), "failed to load mesh 'm/error.x'");
        }
        EXPECT_EQ(cache().findResource(CResourceId(id)), nullptr);
    }
}

TEST_F(MeshCache, DestroyingTheCacheReleasesEveryMesh) {
    writeFile("m/error.x", fan());
    size_t const before = t::liveObjectCount(device);
    CMeshBundle::init(*device, "m/", "");
    get("missing.x");
    ChannelCapture resource("resource");
    cachetest::destroyInstance<CMeshBundle>();
    EXPECT_EQ(resource.text(), "resource> mesh bundle destroyed\n");
    EXPECT_EQ(t::liveObjectCount(device), before);
}

}  // namespace
