// One frame of 100 skinned meshes of a 60-bone character: per mesh and bone
// combination the palette from the pose and the effect's parameters, then
// the segment's draw on the reference device (frame log off). CPU time.
#include "support/headless_device.h"
#include "support/xfile_writer.h"

#include "engine/geometry/Camera.h"
#include "engine/resource/BonedCharacterBundle.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "engine/scene/SkinnedMesh2.h"

#include <benchmark/benchmark.h>
#include <d3dx9.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// All meshes share one character file. kBones both builds that file and sizes the pose passed to
// every segment.
int const kMeshes = 100;
int const kBones = 60;

// A strip of 400 quads whose vertex column c is held by bones c % 60 and
// (c + 1) % 60, under a chain of 60 bone frames.
std::string characterText() {
    // 401 vertex columns of 2 vertices each give 802 vertices. Each vertex is weighted 0.7 to bone
    // c % 60 and 0.3 to bone (c + 1) % 60, so the weights sum to 1; column 61 goes to Bone1 and
    // Bone2.
    int const quads = 400;
    std::vector<xwrite::Vertex> vertices;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<xwrite::Bone> bones(kBones);
    for (int k = 0; k < kBones; ++k) bones[k].name = "Bone" + std::to_string(k);
    for (int c = 0; c <= quads; ++c)
        for (int y = 0; y < 2; ++y) {
            uint32_t const v = static_cast<uint32_t>(vertices.size());
            vertices.push_back({static_cast<float>(c) * 0.1f, static_cast<float>(y), 0.0f});
            bones[c % kBones].vertices.push_back(v);
            bones[c % kBones].weights.push_back(0.7f);
            bones[(c + 1) % kBones].vertices.push_back(v);
            bones[(c + 1) % kBones].weights.push_back(0.3f);
        }
    for (uint32_t c = 0; c < quads; ++c) {
        // Quad c spans vertices 2c to 2c + 3. For c = 0 the triangles are (0, 1, 3) and (0, 3, 2).
        faces.push_back({2 * c, 2 * c + 1, 2 * c + 3});
        faces.push_back({2 * c, 2 * c + 3, 2 * c + 2});
    }
    // The chain is built from the last bone upward, so each frame wraps the next one. Bone0 ends
    // up as the root, and every child is offset 0.1 along x.
    xwrite::Object chain = xwrite::frame(bones[kBones - 1].name);
    for (int k = kBones - 2; k >= 0; --k)
        chain = xwrite::frame(bones[k].name, {xwrite::frameMatrix(xwrite::translation(0.1f, 0, 0)), chain});
    return xwrite::textFile(
        {xwrite::frame("Scene_Root", {chain, xwrite::frame("Body", {xwrite::mesh("body", vertices, faces, bones)})})});
}

char const kEffect[] = R"fx(
int boneCount;
texture tBase;
float4x4 mWorldViewProj;
float4x4 mViewProj;
float4x4 mWorld;
float4x4 mWorldMatrixArray[24];
technique Skin { pass Draw { ZEnable = true; } pass Restore { ZEnable = true; } }
)fx";

// The caches over a directory of their own, removed at exit.
struct Scene {
    // The process id in the name keeps concurrent runs from sharing a directory.
    std::string dir = "/tmp/bench_skinned_" + std::to_string(getpid()) + "/";
    CCamera camera;
    std::vector<std::unique_ptr<CSkinnedMesh2>> meshes;
    std::vector<D3DXMATRIX> pose;

    Scene() {
        IDirect3DDevice9 & device = *headlessDevice();
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "crowd.x", std::ios::binary) << characterText();
        std::ofstream(dir + "skin.fx", std::ios::binary) << kEffect;
        // error.fx gets the same effect text as skin.fx.
        std::ofstream(dir + "error.fx", std::ios::binary) << kEffect;
        IDirect3DTexture9 * texture = nullptr;
        device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DXSaveTextureToFileA((dir + "skin.dds").c_str(), D3DXIFF_DDS, texture, nullptr);
        texture->Release();

        // The caches are initialised after their files exist and before any mesh is made, all over
        // the same directory.
        CResourcePreload::init(false);
        CVFSBundle::init("");
        CTextureBundle::init(device, dir, "");
        CEffectBundle::init(device, dir);
        CBonedCharacterBundle::init(device, dir, "");

        D3DXMATRIX eye;
        D3DXMatrixTranslation(&eye, 0, 2, -10);
        camera.setCameraMatrix(eye);
        camera.setProjectionParams(0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
        // Each mesh gets onCreateDevice and then onResetDevice before use. The meshes sit on a 10
        // x 10 grid, so mesh 37 is at (7, 0, 3).
        for (int m = 0; m < kMeshes; ++m) {
            meshes.emplace_back(new CSkinnedMesh2(camera, CResourceId("crowd.x"), CResourceId("skin.fx"),
                                                  CResourceId("skin.dds")));
            meshes.back()->onCreateDevice(&device);
            meshes.back()->onResetDevice();
            D3DXMatrixTranslation(&meshes.back()->getWorldMatrix(), static_cast<float>(m % 10),
                                  0, static_cast<float>(m / 10));
        }
        pose.resize(kBones);
        // Bone k turns 0.01 * k radians about y, so Bone59 turns 0.59 radians.
        for (int k = 0; k < kBones; ++k) D3DXMatrixRotationY(&pose[k], 0.01f * k);
    }

    ~Scene() {
        // The meshes are released before their files are removed.
        meshes.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_HundredSkinnedMeshesPerFrame(benchmark::State & state) {
    // Static, so the files, caches and meshes are built on the first run and kept until exit.
    static Scene scene;
    IDirect3DDevice9 & device = *headlessDevice();
    unsigned segments = 0;
    for (auto _ : state) {
        device.BeginScene();
        // Reset every frame, so the counter reports the segment total of the last frame.
        segments = 0;
        for (auto const & mesh : scene.meshes) {
            for (unsigned s = 0; s < mesh->getSegmentCount(); ++s, ++segments) {
                // beforeRender for segment s runs right before renderSegment(s), so each draw uses
                // the palette and parameters set for it.
                mesh->beforeRender(scene.pose.data(), kBones, s);
                mesh->renderSegment(s);
            }
        }
        device.EndScene();
    }
    state.counters["segments"] = segments;
    // Items are meshes, 100 per frame.
    state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_HundredSkinnedMeshesPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
