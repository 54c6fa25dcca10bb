/*
 * Drives a device through loss and Reset using the t helpers. failCall makes a named operation
 * return a chosen result, and loseDevice and makeDeviceResettable move the device into the lost
 * and not-reset states. Counters such as presentedFrames, resetBlockingObjectCount and
 * liveObjectCount are then read back. The tests check that Reset succeeds only once default-pool
 * objects, state blocks and held back buffers are gone, and that a reset device returns to default
 * state. They also check that a scripted failure hits only its own call and hands back no object,
 * and that oversized back buffers are refused by Reset and by CreateDevice.
 */
#include "support/device_fixture.h"

using namespace d3dtest;

using LostDeviceTest = DeviceTest;

TEST_F(LostDeviceTest, LostDeviceIsResetOnlyAfterDefaultPoolObjectsAreReleased) {
    IDirect3DVertexBuffer9 * dynamic = nullptr;
    IDirect3DTexture9 * managed = nullptr;
    IDirect3DStateBlock9 * block = nullptr;
    // A dynamic default-pool buffer, a managed texture and a state block: two of the three must go
    // before Reset can succeed, and the managed texture must survive it.
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic,
                                         nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    // Non-default state set before the loss, so the checks after Reset can show it was put back to
    // its default.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, managed);

    // Present finds the device lost.
    t::failCall(t::Op::Present, D3DERR_DEVICELOST);
    device->BeginScene();
    device->EndScene();
    // The scripted failure shows up here, after a scene that itself reported nothing.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // A second Present fails as well, so the device stays lost after the scripted call;
    // TestCooperativeLevel in between reports the same state.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = windowedParameters(400, 300);
    // While the device is lost, Reset answers DEVICELOST rather than INVALIDCALL, whatever objects
    // are still held.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    // None of the failed presents counted as a frame.
    EXPECT_EQ(t::presentedFrames(), 0u);

    // Moves the device from lost to waiting for Reset, which TestCooperativeLevel now reports as
    // DEVICENOTRESET.
    t::makeDeviceResettable(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The managed texture is not among the objects counted.
    EXPECT_EQ(t::resetBlockingObjectCount(device), 2u);   // the dynamic buffer and the state block
    // A refused Reset leaves the device waiting for another attempt rather than lost again.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();
    // The state block still blocks it, so releasing one of the two objects is not enough.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    block->Release();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // A reset device has new buffers of the new size and every state at its default.
    IDirect3DSurface9 * back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    // The back buffer takes the 400x300 from the new parameters, not its earlier size.
    EXPECT_EQ(desc.Width, 400u);
    EXPECT_EQ(desc.Height, 300u);
    back->Release();
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    // The viewport follows the new back buffer's width.
    EXPECT_EQ(viewport.Width, 400u);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    // CULLMODE was NONE before the loss; Reset brings back CCW.
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    IDirect3DBaseTexture9 * bound = nullptr;
    device->GetTexture(0, &bound);
    // The texture bound before the loss is no longer bound.
    EXPECT_EQ(bound, nullptr);

    // The managed texture survived and still works.
    D3DLOCKED_RECT locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    // Release returns zero because Reset dropped the device's binding, so the application's
    // reference was the last one.
    EXPECT_EQ(managed->Release(), 0u);
    device->BeginScene();
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // One frame in all: the presents refused while lost added none.
    EXPECT_EQ(t::presentedFrames(), 1u);
}

TEST_F(LostDeviceTest, HeldBackBufferAlsoBlocksReset) {
    IDirect3DSurface9 * back = nullptr;
    // The reference that GetBackBuffer hands out is enough to make the next Reset fail.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    back->Release();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(LostDeviceTest, ScriptedCooperativeLevelAndResetResults) {
    // After this failure the device stays in the not-reset state, so the next
    // TestCooperativeLevel, which is not scripted, still reports it.
    t::failCall(t::Op::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "the device now waits for Reset";
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    t::failCall(t::Op::Reset, D3DERR_OUTOFVIDEOMEMORY);
    // A Reset that fails with out of video memory leaves the device still waiting for Reset, as
    // the next check shows.
    EXPECT_EQ(device->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The scripted failure covered one call, so this Reset goes through.
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // A failure after two good calls, for two calls.
    t::failCall(t::Op::Present, E_FAIL, 2, 2);
    HRESULT results[5];
    // Five presents: the first two pass, the next two return the scripted E_FAIL and the fifth
    // passes again.
    for (HRESULT & hr : results) hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(results[0], D3D_OK);
    EXPECT_EQ(results[1], D3D_OK);
    EXPECT_EQ(results[2], E_FAIL);
    EXPECT_EQ(results[3], E_FAIL);
    EXPECT_EQ(results[4], D3D_OK);

    // This test made no default-pool object, so once the device is resettable, Reset has nothing
    // blocking it.
    t::loseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    t::makeDeviceResettable(device);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(LostDeviceTest, ScriptedCreationFailuresReturnNoObject) {
    struct Case {
        t::Op op;
        HRESULT result;
        // Each case's create wraps one creation method behind an IUnknown out pointer, so a single
        // loop can drive every kind of object.
        HRESULT (*create)(IDirect3DDevice9 *, IUnknown **);
    } cases[] = {
        {t::Op::CreateTexture, D3DERR_OUTOFVIDEOMEMORY,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     reinterpret_cast<IDirect3DTexture9 **>(o), nullptr);
         }},
        {t::Op::CreateCubeTexture, E_OUTOFMEMORY,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         reinterpret_cast<IDirect3DCubeTexture9 **>(o), nullptr);
         }},
        {t::Op::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, reinterpret_cast<IDirect3DVertexBuffer9 **>(o),
                                          nullptr);
         }},
        {t::Op::CreateIndexBuffer, D3DERR_INVALIDCALL,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         reinterpret_cast<IDirect3DIndexBuffer9 **>(o), nullptr);
         }},
        {t::Op::CreateRenderTarget, D3DERR_NOTAVAILABLE,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }},
        {t::Op::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }},
        {t::Op::CreateOffscreenPlainSurface, E_FAIL,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                   reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }},
        {t::Op::CreateStateBlock, E_OUTOFMEMORY,
         [](IDirect3DDevice9 * d, IUnknown ** o) {
             return d->CreateStateBlock(D3DSBT_ALL, reinterpret_cast<IDirect3DStateBlock9 **>(o));
         }},
    };
    for (auto const & c : cases) {
        t::failCall(c.op, c.result);
        // Starts non-null so the test can tell that the failing call wrote nullptr, rather than
        // leaving the out pointer as it was.
        IUnknown * object = reinterpret_cast<IUnknown *>(1);
        EXPECT_EQ(c.create(device, &object), c.result) << c.op;
        EXPECT_EQ(object, nullptr);
        // Only the scripted call fails.
        ASSERT_EQ(c.create(device, &object), D3D_OK) << c.op;
        object->Release();
    }
    // Each object made in the loop was released, so none is left on the device.
    EXPECT_EQ(t::liveObjectCount(device), 0u);

    t::failCall(t::Op::CreateDevice, D3DERR_OUTOFVIDEOMEMORY);
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    // Non-null to start with, for the same reason as in the loop: the failed CreateDevice must
    // clear it.
    IDirect3DDevice9 * second = reinterpret_cast<IDirect3DDevice9 *>(1);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(second, nullptr);
}

// A back buffer larger than the device can render to is refused, by Reset and
// by CreateDevice alike, before anything is allocated; a refused Reset leaves
// the device waiting for a good one. The largest it can render to works.
TEST_F(LostDeviceTest, BackBuffersPastWhatTheDeviceRendersToAreRefused) {
    struct Case {
        UINT width, height;
        bool windowed;
    } const tooLarge[] = {
        {65536, 65536, true}, {0xFFFFFFFF, 1, true}, {1, 0xFFFFFFFF, true},
        {16385, 16, true},    {16, 16385, true},     {0x80000000, 0x80000000, false},
    };
    for (auto const & c : tooLarge) {
        // The trace names the size and mode in any failure inside this loop.
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.windowed ? " windowed" : " full screen"));
        D3DPRESENT_PARAMETERS pp = windowedParameters(c.width, c.height);
        pp.Windowed = c.windowed;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        EXPECT_TRUE(FAILED(device->Reset(&pp)));
        EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        IDirect3DDevice9 * second = reinterpret_cast<IDirect3DDevice9 *>(1);
        pp = windowedParameters(c.width, c.height);
        pp.Windowed = c.windowed;
        EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                             &second)));
        EXPECT_EQ(second, nullptr);
    }
    // Windowed sizes past the limit are out of video memory, as the framework expects of them.
    D3DPRESENT_PARAMETERS pp = windowedParameters(16385, 16);
    EXPECT_EQ(device->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);

    // The third argument asks for full screen; 16384 pixels wide is accepted.
    pp = windowedParameters(16384, 16, false);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), D3D_OK);
    IDirect3DSurface9 * back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // The pixel at column 16383 of row 15 is the last one of the back buffer, so the clear reached
    // the far corner.
    EXPECT_EQ(t::surfaceMemory(back).pixel32(16383, 15), 0xFF204060u);
    back->Release();

    // A large monitor's own size still leaves video memory for the game's resources.
    pp = windowedParameters(7680, 4320);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    IDirect3DTexture9 * texture = nullptr;
    // A 2048x2048 render-target texture is created in the default pool after the 7680x4320 back
    // buffer exists.
    ASSERT_EQ(device->CreateTexture(2048, 2048, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    EXPECT_GT(device->GetAvailableTextureMem(), 0u);
    texture->Release();

    // A test's adapter may set a smaller limit; both backends keep to it.
    t::AdapterDescription small = t::defaultAdapter();
    // The limit is lowered to 64, so 64 is the largest size accepted and 65 is refused.
    small.maxSurfaceSize = 64;
    t::setAdapters({small});
    // A new IDirect3D9 is made after setAdapters, and the checks below go through it.
    IDirect3D9 * smallD3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9 * smallDevice = nullptr;
    pp = windowedParameters(65, 64);
    EXPECT_EQ(smallD3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &smallDevice),
              D3DERR_OUTOFVIDEOMEMORY);
    pp = windowedParameters(64, 64);
    ASSERT_EQ(smallD3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &smallDevice),
              D3D_OK);
    IDirect3DSurface9 * target = nullptr;
    // On this device a surface past the limit is refused as INVALIDCALL, while an oversized device
    // gave OUTOFVIDEOMEMORY.
    EXPECT_EQ(smallDevice->CreateRenderTarget(65, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3DERR_INVALIDCALL);
    // Nothing else holds the small device or its IDirect3D9, so each Release returns zero.
    EXPECT_EQ(smallDevice->Release(), 0u);
    EXPECT_EQ(smallD3d->Release(), 0u);

    // Without a limit on sizes, what memory cannot hold (or a row wider than
    // 32 bits can count) is still out of video memory.
    t::AdapterDescription unlimited = t::defaultAdapter();
    unlimited.maxSurfaceSize = 0xFFFFFFFF;
    t::setAdapters({unlimited});
    IDirect3D9 * unlimitedD3d = Direct3DCreate9(D3D_SDK_VERSION);
    // If a pixel takes 4 bytes, a row of 0x40000000 pixels is 2^32 bytes, one more than 32 bits
    // can count; the other sizes need more memory in total than the adapter has.
    UINT const sizes[][2] = {{65536, 65536}, {0x40000000, 1}, {0xFFFFFFFF, 0xFFFFFFFF}, {1, 0x80000000}};
    for (auto const & size : sizes) {
        pp = windowedParameters(size[0], size[1]);
        IDirect3DDevice9 * huge = reinterpret_cast<IDirect3DDevice9 *>(1);
        EXPECT_EQ(unlimitedD3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                             &huge),
                  D3DERR_OUTOFVIDEOMEMORY)
            << size[0] << "x" << size[1];
        EXPECT_EQ(huge, nullptr);
    }
    EXPECT_EQ(unlimitedD3d->Release(), 0u);
}
