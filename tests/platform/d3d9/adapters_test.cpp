/*
 * Checks the Direct3D 9 entry point against the adapter descriptions the test layer serves. It
 * covers mode enumeration, device caps, format and multisample checks, validation in CreateDevice,
 * and which device owns a full-screen display mode. Each test starts and ends with t::resetAll, so
 * adapters, scripted failures and client-size hooks set by one test never reach the next.
 * Descriptions passed to t::setAdapters must be in place before Direct3DCreate9, because the
 * object answers from what it saw when it was made.
 */
#include "support/device_fixture.h"

#include <cstring>

using namespace d3dtest;

namespace {

// Resets before and after each test, so a test that fails halfway still leaves the defaults for
// the next one.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { t::resetAll(); }
    void TearDown() override { t::resetAll(); }
};

// A second adapter with only a reference device that lacks hardware vertex
// processing, a 16-bit desktop and multisampling that D16 cannot do.
t::AdapterDescription secondAdapter() {
    // Starts from the default description so fields not overridden here, such as the monitor, keep
    // their default values.
    t::AdapterDescription a = t::defaultAdapter();
    a.description = "Second Adapter";
    a.desktopMode = {800, 600, 75, D3DFMT_R5G6B5};
    // Three R5G6B5 modes and none in X8R8G8B8, so adapter 1 reports 3 and 0 modes for those
    // formats.
    a.modes = {{320, 240, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_R5G6B5}, {800, 600, 75, D3DFMT_R5G6B5}};
    t::DeviceDescription ref;
    ref.type = D3DDEVTYPE_REF;
    ref.caps = t::defaultCaps();
    // With these two bits cleared, the only device on this adapter reports no hardware transform
    // and lighting.
    ref.caps.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    // Only a REF device is listed, so any HAL query against adapter 1 gives D3DERR_NOTAVAILABLE.
    a.devices = {ref};
    a.backBufferFormats = {D3DFMT_R5G6B5};
    a.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24S8};
    // Four samples with 2 quality levels, for R5G6B5 and D24S8 only; D16 is a valid depth format
    // but is absent from this list.
    a.multiSampleTypes = {{D3DMULTISAMPLE_4_SAMPLES, 2, {D3DFMT_R5G6B5, D3DFMT_D24S8}}};
    return a;
}

}  // namespace

TEST_F(AdapterTest, DefaultAdapterOffersCommonModesCapsAndFormats) {
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);

    // Used below both as the loop bound and as the first index that must be rejected.
    UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GT(count, 0u);
    // The test expects the same count for R5G6B5, so each X8R8G8B8 resolution is also offered in
    // 16 bits; A2R10G10B10 has no modes at all.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), count);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);
    bool has640 = false, has1080 = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(mode.RefreshRate, 60u);
        has640 |= mode.Width == 640 && mode.Height == 480;
        has1080 |= mode.Width == 1920 && mode.Height == 1080;
    }
    EXPECT_TRUE(has640 && has1080);
    D3DDISPLAYMODE mode;
    // An index equal to the count is one past the last mode.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);

    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(2, 0)));
    EXPECT_EQ(caps.PixelShaderVersion, static_cast<DWORD>(D3DPS_VERSION(2, 0)));
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // The default adapter lists only a HAL device, so REF caps are unavailable.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D32), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
    // D3DOK_NOAUTOGEN is a success code: DXT1 textures can be made, but their mipmaps will not be
    // generated automatically.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1), D3DOK_NOAUTOGEN);
    // A count of 0 shows that the queries above kept no hidden references.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, ReplacedDescriptionIsWhatEnumerationSees) {
    t::setAdapters({t::defaultAdapter(), secondAdapter()});
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Adapters set later do not change an existing object.
    t::resetAdapters();
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);

    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Second Adapter");
    // Ordinals run 0 and 1, so 2 is out of range.
    EXPECT_EQ(d3d->GetAdapterIdentifier(2, 0, &id), D3DERR_INVALIDCALL);

    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(1, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desktop.Width, 800u);
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_R5G6B5), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);

    D3DCAPS9 caps;
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
    // The caps carry the ordinal that was asked for, not the ordinal stored in the copied default
    // description.
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);

    // The adapter format must be the adapter's R5G6B5 and the back buffer must be in its
    // backBufferFormats. Windowed and full screen both pass, and X8R8G8B8 fails in either
    // position.
    struct Case {
        D3DFORMAT adapterFormat, backBuffer;
        BOOL windowed;
        HRESULT expected;
    } cases[] = {
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3D_OK},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3D_OK},
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
    };
    for (auto const & c : cases)
        EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_REF, c.adapterFormat, c.backBuffer, c.windowed), c.expected)
            << c.adapterFormat << " " << c.backBuffer << " " << c.windowed;
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3DERR_NOTAVAILABLE);

    // Multisampling exists for the back buffer and D24S8 but not for D16: a conflict.
    DWORD quality = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, FALSE, D3DMULTISAMPLE_4_SAMPLES,
                                              &quality), D3D_OK);
    // The 2 quality levels come straight from the multiSampleTypes entry.
    EXPECT_EQ(quality, 2u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_REF, D3DFMT_D16, FALSE, D3DMULTISAMPLE_4_SAMPLES,
                                              &quality), D3DERR_NOTAVAILABLE);
    // D3DMULTISAMPLE_NONE succeeds even for D16, with one quality level.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_REF, D3DFMT_D16, FALSE, D3DMULTISAMPLE_NONE, &quality),
              D3D_OK);
    EXPECT_EQ(quality, 1u);
    // Only 4 samples are listed, so 2 samples is not available even for the back-buffer format.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, FALSE, D3DMULTISAMPLE_2_SAMPLES,
                                              &quality), D3DERR_NOTAVAILABLE);
    // D16 and D24S8 are the listed depth formats, so D32 cannot match.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D16), D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    // Adapter 0 is the default description, so it reports the default monitor.
    EXPECT_EQ(d3d->GetAdapterMonitor(0), t::defaultAdapter().monitor);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, CreationFailsForWrongVersionAndWhenScripted) {
    // 31 is not D3D_SDK_VERSION, so creation is refused.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    // Scripts one failure: the next call returns null, and the call after it succeeds, so the
    // scripted failure is used up by a single call.
    t::failCall(t::Op::Direct3DCreate9, E_FAIL);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, CreateDeviceChecksFlagsAndPresentParameters) {
    t::AdapterDescription noTnl = t::defaultAdapter();
    // HAL device without transform and lighting: hardware vertex processing must then be refused,
    // while software processing still works.
    noTnl.devices[0].caps.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    t::setAdapters({noTnl});
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    struct Case {
        char const * what;
        DWORD flags;
        void (*change)(D3DPRESENT_PARAMETERS &);
        HRESULT expected;
    } cases[] = {
        {"hardware processing without T&L", D3DCREATE_HARDWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS &) {},
         D3DERR_INVALIDCALL},
        {"two processing flags", D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS &) {}, D3DERR_INVALIDCALL},
        {"software processing", D3DCREATE_SOFTWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS &) {}, D3D_OK},
        {"four back buffers", D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS & pp) { pp.BackBufferCount = 4; }, D3DERR_INVALIDCALL},
        {"unsupported depth format", D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS & pp) { pp.AutoDepthStencilFormat = D3DFMT_D32; }, D3DERR_INVALIDCALL},
        {"interval two windowed", D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS & pp) { pp.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }, D3DERR_INVALIDCALL},
        {"fullscreen mode that does not exist", D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS & pp) {
             pp.Windowed = FALSE;
             // Changing only the width gives 333 by the default height, which matches no mode of
             // the adapter.
             pp.BackBufferWidth = 333;
         },
         D3DERR_INVALIDCALL},
        {"fullscreen 640x480", D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS & pp) {
             // 640x480 is one of the default adapter's modes, as the first test checks.
             pp.Windowed = FALSE;
             pp.BackBufferWidth = 640;
             pp.BackBufferHeight = 480;
             pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
         },
         D3D_OK},
    };
    for (auto const & c : cases) {
        // Fresh parameters for each case: the lambda edits them, and CreateDevice may write chosen
        // values back into them.
        D3DPRESENT_PARAMETERS pp = windowedParameters();
        c.change(pp);
        IDirect3DDevice9 * device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), c.flags, &pp, &device), c.expected) << c.what;
        // A device comes back exactly when the call succeeds, and a failed creation leaves the
        // pointer null.
        EXPECT_EQ(device != nullptr, c.expected == D3D_OK) << c.what;
        if (device) {
            // Releasing each device lets the final Release of d3d reach 0.
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, FullscreenDeviceOwnsTheDisplayModeUntilReleased) {
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // 640x480 in R5G6B5 with D16 differs from the desktop in both size and format, so the checks
    // below show which mode is current.
    D3DPRESENT_PARAMETERS pp = windowedParameters(640, 480);
    pp.Windowed = FALSE;
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    IDirect3DDevice9 * device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    D3DDISPLAYMODE mode;
    // While the device lives, the adapter reports the device's mode, not the desktop.
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(mode.RefreshRate, 60u);
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(device->Release(), 0u);
    // After release, the adapter is back on the default desktop mode of 1024 by 768 in X8R8G8B8.
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->Release(), 0u);
}

// A second full-screen device that fails to start (its mode is larger than
// the adapter renders to) never had the mode: the first one keeps it until
// it goes.
TEST_F(AdapterTest, AFailedFullScreenDeviceLeavesTheModeToTheDeviceThatHoldsIt) {
    t::AdapterDescription adapter = t::defaultAdapter();
    // 800x600 fits under this limit, but 1280x1024 is wider than 1024, so the second device fails
    // with D3DERR_OUTOFVIDEOMEMORY.
    adapter.maxSurfaceSize = 1024;
    t::setAdapters({adapter});
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    auto fullScreen = [](UINT width, UINT height) {
        D3DPRESENT_PARAMETERS pp = windowedParameters(width, height);
        pp.Windowed = FALSE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        return pp;
    };
    D3DPRESENT_PARAMETERS pp = fullScreen(800, 600);
    IDirect3DDevice9 * first = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &first),
              D3D_OK);
    pp = fullScreen(1280, 1024);
    IDirect3DDevice9 * second = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second),
              D3DERR_OUTOFVIDEOMEMORY);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Height, 600u);
    // Cleared before each read, so a value left from the previous read cannot make the check pass.
    mode = {};
    ASSERT_EQ(first->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Height, 600u);
    // The failed attempt did not take the device into a lost state.
    EXPECT_EQ(first->TestCooperativeLevel(), D3D_OK);

    EXPECT_EQ(first->Release(), 0u);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    // Only the release of the first device restores the 1024 by 768 desktop mode.
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Height, 768u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, WindowedBackBufferOfSizeZeroTakesTheClientSize) {
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    struct Case {
        bool hook;
        UINT width, height;
    } cases[] = {{false, 640, 480}, {true, 300, 200}};
    for (auto const & c : cases) {
        // Any other window gets 1 by 1, so a lookup on the wrong window would show up as the wrong
        // size. The hook stays in place until resetAll in TearDown.
        if (c.hook) t::setClientSizeSource([](HWND window) {
            return window == fakeWindow() ? SIZE{300, 200} : SIZE{1, 1};
        });
        // A size of zero together with D3DFMT_UNKNOWN asks CreateDevice to take the window's
        // client size and the desktop format.
        D3DPRESENT_PARAMETERS pp = windowedParameters(0, 0);
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        IDirect3DDevice9 * device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                    &device),
                  D3D_OK);
        // CreateDevice writes the chosen size and format back into the caller's parameters.
        EXPECT_EQ(pp.BackBufferWidth, c.width);
        EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
        IDirect3DSurface9 * back = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
        D3DVIEWPORT9 viewport;
        device->GetViewport(&viewport);
        // The default viewport covers the whole back buffer.
        EXPECT_EQ(viewport.Width, c.width);
        EXPECT_EQ(viewport.Height, c.height);
        back->Release();
        EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(d3d->Release(), 0u);
}
