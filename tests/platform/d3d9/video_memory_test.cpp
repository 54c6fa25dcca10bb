// A swap chain is counted whole against the adapter's video memory before any
// of it is made, and a creation that runs out of memory leaves nothing behind.
#include "support/device_fixture.h"

#include "platform/d3d9/allocations.h"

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

class VideoMemoryTest : public DeviceTest {
protected:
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
// for an adapter one byte short of it.
TEST_F(VideoMemoryTest, ASwapChainIsCountedWholeAgainstVideoMemoryOnBothBackends) {
    Chain const chains[] = {
        {"one back buffer", 1024, 1024, 1, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 4 * kMiB},
        {"three back buffers", 1024, 1024, 3, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 12 * kMiB},
        {"a count of none", 1024, 1024, 0, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE, 4 * kMiB},
        {"a 16-bit depth buffer", 1024, 1024, 1, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 6 * kMiB},
        {"two samples", 1024, 1024, 2, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DMULTISAMPLE_2_SAMPLES, 20 * kMiB},
        {"four samples", 1024, 1024, 3, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 64 * kMiB},
    };
    // Each surface a whole gigabyte: the chain (4 GiB) is refused on the
    // built-in adapter without being made.
    Chain const huge{"three 16384 x 16384 back buffers", 16384, 16384, 3, D3DFMT_A8R8G8B8, D3DFMT_D24S8,
                     D3DMULTISAMPLE_NONE, 4096 * kMiB};
    std::vector<t::BackendChoice> backends{t::BackendChoice::Reference};
    if (t::openGLUnavailableReason().empty()) backends.push_back(t::BackendChoice::OpenGL);
    for (t::BackendChoice backend : backends) {
        SCOPED_TRACE(backend == t::BackendChoice::OpenGL ? "OpenGL" : "reference");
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
             D3DPRESENT_PARAMETERS pp = windowedParameters(1024, 1024);
             pp.BackBufferCount = 2;
             return device->Reset(&pp);
         }},
        {"CreateTexture with a mip chain",
         [&](IUnknown ** made) {
             return device->CreateTexture(1024, 1024, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          reinterpret_cast<IDirect3DTexture9 **>(made), nullptr);
         }},
        {"CreateDevice with two back buffers",
         [&](IUnknown ** made) {
             D3DPRESENT_PARAMETERS pp = windowedParameters(1024, 1024);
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

}  // namespace
