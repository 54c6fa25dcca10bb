// A swap chain is counted whole against the adapter's video memory before any
// of it is made, a creation that runs out of memory leaves nothing behind, and
// managed resources give way to the default pool.
#include "support/device_fixture.h"

#include "d3d9/gl_call_count.h"
#include "platform/d3d9/allocations.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace d3dtest;

namespace {

constexpr UINT64 kMiB = 1ull << 20;

// A windowed swap chain and what it takes of video memory.
struct Chain {
    char const * what;
    UINT width, height;
    UINT count;   // back buffers; none means one
    D3DFORMAT backBuffer;
    D3DFORMAT depth;   // D3DFMT_UNKNOWN: no depth buffer
    D3DMULTISAMPLE_TYPE multiSample;
    UINT64 bytes;
};

D3DPRESENT_PARAMETERS parametersOf(Chain const & c) {
    D3DPRESENT_PARAMETERS pp = windowedParameters(c.width, c.height, c.depth != D3DFMT_UNKNOWN);
    pp.BackBufferCount = c.count;
    pp.BackBufferFormat = c.backBuffer;
    if (c.depth != D3DFMT_UNKNOWN) pp.AutoDepthStencilFormat = c.depth;
    pp.MultiSampleType = c.multiSample;
    return pp;
}

// A 256 x 256 render target, made and let go.
HRESULT makeRenderTarget(IDirect3DDevice9 * device) {
    IDirect3DSurface9 * target = nullptr;
    HRESULT hr = device->CreateRenderTarget(256, 256, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr);
    if (target) target->Release();
    return hr;
}

// The backends a test runs on: the reference one, and OpenGL where EGL gives it.
std::vector<t::BackendChoice> backendsHere() {
    std::vector<t::BackendChoice> backends{t::BackendChoice::Reference};
    if (t::openGLUnavailableReason().empty()) backends.push_back(t::BackendChoice::OpenGL);
    return backends;
}

char const * nameOf(t::BackendChoice backend) {
    return backend == t::BackendChoice::OpenGL ? "OpenGL" : "reference";
}

class VideoMemoryTest : public DeviceTest {
protected:
    // A device with a windowed swap chain on an adapter of `budget` bytes
    // (the default adapter's when 0), on the backend chosen now.
    IDirect3DDevice9 * deviceWith(UINT64 budget, D3DPRESENT_PARAMETERS pp) {
        t::AdapterDescription adapter = t::defaultAdapter();
        if (budget) adapter.videoMemoryBytes = budget;
        t::setAdapters({adapter});
        IDirect3D9 * own = Direct3DCreate9(D3D_SDK_VERSION);
        IDirect3DDevice9 * made = nullptr;
        EXPECT_EQ(own->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &made),
                  D3D_OK);
        own->Release();   // the device holds it
        return made;
    }

    // CreateDevice and Reset with the chain on an adapter of `budget` bytes:
    // both make it when it fits, leaving no video memory; both refuse it
    // otherwise. Either way a small swap chain afterwards gives back all the
    // adapter had and a render target can be made.
    void checkChain(Chain const & c, UINT64 budget) {
        bool const fits = c.bytes <= budget;
        HRESULT const expected = fits ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
        SCOPED_TRACE(::testing::Message() << c.what << " with " << budget << " bytes of video memory");
        t::AdapterDescription adapter = t::defaultAdapter();
        adapter.videoMemoryBytes = budget;
        t::setAdapters({adapter});
        IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);

        D3DPRESENT_PARAMETERS pp = parametersOf(c);
        IDirect3DDevice9 * made = reinterpret_cast<IDirect3DDevice9 *>(1);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &made),
                  expected);
        if (fits) {
            EXPECT_EQ(made->GetAvailableTextureMem(), 0u);
            EXPECT_EQ(makeRenderTarget(made), D3DERR_OUTOFVIDEOMEMORY);
            EXPECT_EQ(made->Release(), 0u);
        } else {
            EXPECT_EQ(made, nullptr);
        }

        D3DPRESENT_PARAMETERS small = windowedParameters(64, 64);
        IDirect3DDevice9 * device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &small,
                                    &device),
                  D3D_OK);
        UINT const fresh = device->GetAvailableTextureMem();
        pp = parametersOf(c);
        ASSERT_EQ(device->Reset(&pp), expected);
        if (fits) {
            EXPECT_EQ(device->GetAvailableTextureMem(), 0u);
            EXPECT_EQ(makeRenderTarget(device), D3DERR_OUTOFVIDEOMEMORY);
        } else {
            EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        }
        small = windowedParameters(64, 64);
        ASSERT_EQ(device->Reset(&small), D3D_OK);
        EXPECT_EQ(device->GetAvailableTextureMem(), fresh);
        EXPECT_EQ(makeRenderTarget(device), D3D_OK);
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(d3d->Release(), 0u);
    }
};

// Each surface of these fits on its own; only the whole chain is too much
// for an adapter one byte short of it. The smallest still leaves room, one
// byte short, for a small chain and a 256 x 256 render target.
TEST_F(VideoMemoryTest, ASwapChainIsCountedWholeAgainstVideoMemoryOnBothBackends) {
    Chain const chains[] = {
        {"one back buffer", 512, 512, 1, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 1 * kMiB},
        {"three back buffers", 512, 512, 3, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 3 * kMiB},
        {"a count of none", 512, 512, 0, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 1 * kMiB},
        {"a 16-bit depth buffer", 512, 512, 1, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 3 * kMiB / 2},
        {"two samples", 512, 512, 2, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DMULTISAMPLE_2_SAMPLES, 5 * kMiB},
        {"four samples", 512, 512, 3, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 16 * kMiB},
    };
    // Each surface a whole gigabyte: the chain (4 GiB) is refused on the
    // built-in adapter without being made.
    Chain const huge{"three 16384 x 16384 back buffers", 16384, 16384, 3, D3DFMT_A8R8G8B8, D3DFMT_D24S8,
                     D3DMULTISAMPLE_NONE, 4096 * kMiB};
    for (t::BackendChoice backend : backendsHere()) {
        SCOPED_TRACE(nameOf(backend));
        t::setBackendChoice(backend);
        // A miscount stops the test before the huge chain could be made.
        for (Chain const & c : chains) {
            checkChain(c, c.bytes);
            checkChain(c, c.bytes - 1);
            if (HasFatalFailure()) return;
        }
        checkChain(huge, t::defaultAdapter().videoMemoryBytes);
        if (HasFatalFailure()) return;
    }
}

// Every allocation of the call fails in turn, until it needs no more: each
// failure is out of memory, frees every block it took and leaves the video
// memory as it was.
TEST_F(VideoMemoryTest, AFailedAllocationLeaksNothingAndLeavesNothingCounted) {
    frameLog.reset();
    struct Case {
        char const * what;
        std::function<HRESULT(IUnknown **)> call;
    } const cases[] = {
        {"Reset to two back buffers",
         [&](IUnknown **) {
             D3DPRESENT_PARAMETERS pp = windowedParameters(256, 256);
             pp.BackBufferCount = 2;
             return device->Reset(&pp);
         }},
        {"CreateTexture with a mip chain",
         [&](IUnknown ** made) {
             return device->CreateTexture(256, 256, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          reinterpret_cast<IDirect3DTexture9 **>(made), nullptr);
         }},
        {"CreateDevice with two back buffers",
         [&](IUnknown ** made) {
             D3DPRESENT_PARAMETERS pp = windowedParameters(256, 256);
             pp.BackBufferCount = 2;
             return d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      reinterpret_cast<IDirect3DDevice9 **>(made));
         }},
    };
    for (Case const & c : cases) {
        for (size_t n = 0;; ++n) {
            SCOPED_TRACE(::testing::Message() << c.what << ", allocation " << n << " failing");
            UINT const available = device->GetAvailableTextureMem();
            size_t const blocks = allocationsSoFar() - freesSoFar();
            IUnknown * made = nullptr;
            failAllocation(n);
            HRESULT const hr = c.call(&made);
            bool const failed = allocationFailed();
            if (made) made->Release();
            // Back to the fixture's swap chain (a no-op for the others).
            D3DPRESENT_PARAMETERS pp = windowedParameters();
            HRESULT const reset = device->Reset(&pp);
            size_t const leaked = allocationsSoFar() - freesSoFar() - blocks;
            ASSERT_EQ(reset, D3D_OK);
            EXPECT_EQ(leaked, 0u);
            EXPECT_EQ(device->GetAvailableTextureMem(), available);
            if (!failed) {
                EXPECT_EQ(hr, D3D_OK);
                break;
            }
            EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == D3DERR_OUTOFVIDEOMEMORY) << std::hex << hr;
            EXPECT_EQ(made, nullptr);
        }
        EXPECT_EQ(makeRenderTarget(device), D3D_OK) << c.what;
    }
    EXPECT_EQ(t::liveObjectCount(device), 0u);
}

// 48 managed 128 x 128 textures (3 MiB) fill most of an adapter of 4 MiB; a
// swap chain of two 512 x 512 back buffers (2 MiB) then takes its share, and
// the managed textures give way to it and to whatever the default pool makes
// after it. They keep their contents throughout, and a Reset still waits for
// the default pool to be let go.
TEST_F(VideoMemoryTest, ManagedTexturesGiveWayToTheSwapChainAndTheDefaultPoolOnBothBackends) {
    constexpr UINT64 kBudget = 4 * kMiB;
    constexpr UINT kTextures = 48;
    constexpr UINT kSize = 128;
    constexpr UINT64 kTextureBytes = kSize * kSize * 4;
    for (t::BackendChoice backend : backendsHere()) {
        SCOPED_TRACE(nameOf(backend));
        t::setBackendChoice(backend);
        IDirect3DDevice9 * big = deviceWith(kBudget, windowedParameters(64, 64));
        ASSERT_NE(big, nullptr);
        std::vector<IDirect3DTexture9 *> textures(kTextures, nullptr);
        for (UINT i = 0; i < kTextures; ++i) {
            ASSERT_EQ(big->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(textures[i]->LockRect(0, &locked, nullptr, 0), D3D_OK);
            static_cast<DWORD *>(locked.pBits)[0] = 0xFF000000u | i;
            textures[i]->UnlockRect(0);
        }
        EXPECT_EQ(t::managedVideoBytes(big), kTextures * kTextureBytes);
        EXPECT_EQ(big->GetAvailableTextureMem(), 3 * kMiB);   // the small swap chain's 32 KiB rounded away

        D3DPRESENT_PARAMETERS pp = windowedParameters(512, 512, false);
        pp.BackBufferCount = 2;
        ASSERT_EQ(big->Reset(&pp), D3D_OK);
        EXPECT_EQ(big->GetAvailableTextureMem(), 2 * kMiB);
        EXPECT_EQ(t::managedVideoBytes(big), 2 * kMiB);   // the 32 used last
        IDirect3DSurface9 * target = nullptr;
        ASSERT_EQ(big->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        EXPECT_EQ(big->GetAvailableTextureMem(), 1 * kMiB);
        EXPECT_EQ(t::managedVideoBytes(big), 2 * kMiB - kTextureBytes);
        EXPECT_EQ(big->EvictManagedResources(), D3D_OK);
        EXPECT_EQ(t::managedVideoBytes(big), 0u);
        EXPECT_EQ(big->GetAvailableTextureMem(), 1 * kMiB);
        EXPECT_EQ(makeRenderTarget(big), D3D_OK);

        // The render target keeps the device from a Reset; managed textures do not.
        pp = windowedParameters(64, 64);
        EXPECT_EQ(big->Reset(&pp), D3DERR_INVALIDCALL);
        target->Release();
        pp = windowedParameters(64, 64);
        ASSERT_EQ(big->Reset(&pp), D3D_OK);
        EXPECT_EQ(t::liveObjectCount(big), kTextures);
        for (UINT i = 0; i < kTextures; ++i) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(textures[i]->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(static_cast<DWORD *>(locked.pBits)[0], 0xFF000000u | i) << "texture " << i;
            textures[i]->UnlockRect(0);
            textures[i]->Release();
        }
        EXPECT_EQ(big->Release(), 0u);
    }
}

// What GetAvailableTextureMem reports is what the default pool can still
// have beside the managed resources' share: a render target of that size is
// made, and then nothing more fits when it reports 0. Whole megabytes are
// rounded down; the last megabyte is given in bytes.
TEST_F(VideoMemoryTest, TheAvailableTextureMemoryIsARenderTargetTheDefaultPoolCanStillMake) {
    constexpr UINT64 kBudget = 8 * kMiB;
    constexpr UINT64 kSwapChain = 64 * 64 * 4;
    struct Case {
        char const * what;
        UINT64 free;   // what the default pool leaves
        UINT available;
        UINT width, height;   // a render target of `available` bytes
        UINT restAvailable;   // after it
    } const cases[] = {
        {"two megabytes", 2 * kMiB, 2 * kMiB, 1024, 512, 0},
        {"a megabyte and a half", 3 * kMiB / 2, 1 * kMiB, 512, 512, kMiB / 2},
        {"sixteen kilobytes", 16 * 1024, 16 * 1024, 64, 64, 0},
        {"nothing", 0, 0, 0, 0, 0},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DDevice9 * small = deviceWith(kBudget, windowedParameters(64, 64, false));
        ASSERT_NE(small, nullptr);
        // Managed textures as large as the adapter's memory: beside the swap
        // chain, the last three made hold their share.
        IDirect3DTexture9 * managed[4] = {};
        for (auto & texture : managed)
            ASSERT_EQ(small->CreateTexture(1024, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                      D3D_OK);
        EXPECT_EQ(t::managedVideoBytes(small), 3 * 2 * kMiB);
        IDirect3DVertexBuffer9 * filler = nullptr;
        ASSERT_EQ(small->CreateVertexBuffer(static_cast<UINT>(kBudget - kSwapChain - c.free), 0, 0, D3DPOOL_DEFAULT,
                                            &filler, nullptr),
                  D3D_OK);
        EXPECT_LE(t::managedVideoBytes(small), c.free);
        // One more is made whether or not it has room.
        IDirect3DTexture9 * late = nullptr;
        ASSERT_EQ(small->CreateTexture(1024, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &late, nullptr), D3D_OK);
        EXPECT_LE(t::managedVideoBytes(small), c.free);
        EXPECT_EQ(small->GetAvailableTextureMem(), c.available);
        IDirect3DSurface9 * target = nullptr;
        if (c.width) {
            ASSERT_EQ(small->CreateRenderTarget(c.width, c.height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                &target, nullptr),
                      D3D_OK);
            EXPECT_EQ(small->GetAvailableTextureMem(), c.restAvailable);
            EXPECT_LE(t::managedVideoBytes(small), c.restAvailable);
        }
        if (small->GetAvailableTextureMem() == 0) {
            IDirect3DSurface9 * more = nullptr;
            EXPECT_EQ(small->CreateRenderTarget(1, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &more, nullptr),
                      D3DERR_OUTOFVIDEOMEMORY);
        }
        if (target) target->Release();
        filler->Release();
        late->Release();
        for (auto * texture : managed) texture->Release();
        EXPECT_EQ(small->Release(), 0u);
    }
}

// A managed texture and vertex buffer whose video memory the default pool
// took draw as before on OpenGL: made again from their memory for a draw
// when there is no room (and dropped after it), kept again once there is.
TEST_F(VideoMemoryTest, AManagedTextureDrawsRightAfterTheDefaultPoolTookItsVideoMemory) {
    std::string const why = t::openGLUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << "EGL gives no OpenGL 3.3 core context here: " << why;
    namespace calls = platform::d3d9::glcalls;
    constexpr UINT kSize = 64;
    constexpr UINT64 kBudget = kMiB;
    t::setBackendChoice(t::BackendChoice::OpenGL);
    IDirect3DDevice9 * gl = deviceWith(kBudget, windowedParameters(kSize, kSize, false));
    ASSERT_NE(gl, nullptr);
    ASSERT_EQ(t::backendOf(gl), t::BackendKind::OpenGL);
    IDirect3DSurface9 * target = nullptr;
    ASSERT_EQ(gl->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(gl->SetRenderTarget(0, target), D3D_OK);

    auto texel = [](UINT x, UINT y) { return D3DCOLOR_ARGB(0xFF, x * 4, y * 4, (x ^ y) * 4); };
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(gl->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
    texture->UnlockRect(0);

    // A quad with its texels on the target's pixels.
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    float const edge = kSize - 0.5f;
    Vertex const quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {edge, -0.5f, 0.5f, 1, 1, 0},
                            {-0.5f, edge, 0.5f, 1, 0, 1}, {edge, edge, 0.5f, 1, 1, 1}};
    IDirect3DVertexBuffer9 * vertices = nullptr;
    ASSERT_EQ(gl->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZRHW | D3DFVF_TEX1, D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    void * bytes = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), D3D_OK);
    std::memcpy(bytes, quad, sizeof quad);
    vertices->Unlock();
    UINT64 const managedBytes = kSize * kSize * 4 + sizeof quad;

    gl->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    gl->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    gl->SetTexture(0, texture);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gl->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gl->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    gl->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    gl->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    gl->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);

    // The whole quad drawn: the pixels that are not the texture's texels, and
    // what GL was asked to upload for it.
    auto draw = [&](unsigned & uploads) {
        EXPECT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        calls::clearCounts();
        calls::setCounting(true);
        EXPECT_EQ(gl->BeginScene(), D3D_OK);
        EXPECT_EQ(gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        EXPECT_EQ(gl->EndScene(), D3D_OK);
        calls::setCounting(false);
        auto counts = calls::counts();
        uploads = counts["glTexImage2D"] + counts["glBufferData"];
        t::SurfaceMemory const pixels = t::surfaceMemory(target);
        int wrong = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
                if (pixels.pixel32(x, y) != texel(x, y)) ++wrong;
        return wrong;
    };
    unsigned uploads = 0;
    ASSERT_EQ(draw(uploads), 0);
    EXPECT_EQ(uploads, 0u);   // made with the resources
    EXPECT_EQ(t::managedVideoBytes(gl), managedBytes);

    // A default-pool buffer takes every byte left.
    UINT const left = gl->GetAvailableTextureMem();
    IDirect3DVertexBuffer9 * hog = nullptr;
    ASSERT_EQ(gl->CreateVertexBuffer(left, 0, 0, D3DPOOL_DEFAULT, &hog, nullptr), D3D_OK);
    EXPECT_EQ(gl->GetAvailableTextureMem(), 0u);
    EXPECT_EQ(t::managedVideoBytes(gl), 0u);

    struct Step {
        char const * what;
        std::function<void()> before;
        UINT64 heldAfter;
        unsigned uploads;   // of the texture and the vertices
    } const steps[] = {
        {"no room: drawn from copies made for the draw", [] {}, 0, 2},
        {"again without room", [] {}, 0, 2},
        {"room again: brought back", [&] { hog->Release(); }, managedBytes, 2},
        {"kept", [] {}, managedBytes, 0},
        {"evicted", [&] { EXPECT_EQ(gl->EvictManagedResources(), D3D_OK); }, managedBytes, 2},
    };
    for (Step const & step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        EXPECT_EQ(draw(uploads), 0);
        EXPECT_EQ(uploads, step.uploads);
        EXPECT_EQ(t::managedVideoBytes(gl), step.heldAfter);
    }
    texture->Release();
    vertices->Release();
    target->Release();
    EXPECT_EQ(gl->Release(), 0u);
}

}  // namespace
