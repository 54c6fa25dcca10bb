// What reaches the window when a device presents: every back-buffer format
// the adapter accepts shows its colours, on each backend.
#include "support/device_fixture.h"
#include "d3d9/backend_factory.h"

#include <vector>

using namespace d3dtest;
namespace d3d9 = platform::d3d9;

namespace {

// What the window was last given.
struct Shown {
    // The window the presenter was given, the image's size and pixels, and how many frames have
    // arrived.
    HWND window = nullptr;
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    int frames = 0;
};

class PresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::resetAll();
        // Full-screen modes in every colour layout a back buffer can have.
        t::AdapterDescription adapter = t::defaultAdapter();
        adapter.backBufferFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                     D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A2R10G10B10};
        // Adds 640x480 full-screen modes in these two formats, so a full-screen device can be made
        // in each.
        for (D3DFORMAT format : {D3DFMT_X1R5G5B5, D3DFMT_A2R10G10B10}) adapter.modes.push_back({640, 480, 60, format});
        t::setAdapters({adapter});
        // Captures this, so every presented image is copied into the fixture's shown.
        d3d9::setWindowPresenter([this](HWND window, d3d9::PresentedImage const & image) {
            shown.window = window;
            shown.width = image.width;
            shown.height = image.height;
            shown.pixels = image.pixels;
            ++shown.frames;
        });
    }

    void TearDown() override {
        // Removes the presenter before the fixture is destroyed, so the lambda holding this is
        // never called afterwards.
        d3d9::setWindowPresenter({});
        t::resetAll();
    }

    Shown shown;
};

// A whole clear, then a corner (wider than high, so that a turned or mirrored
// image shows), presented from a full-screen 640x480 device. Colours are those
// the format holds exactly; the window shows them opaque.
TEST_F(PresentTest, EveryBackBufferFormatShowsItsColours) {
    struct Case {
        D3DFORMAT format;
        D3DCOLOR background, corner;
        D3DCOLOR shownBackground, shownCorner;
    } const cases[] = {
        {D3DFMT_X8R8G8B8, 0x00123456, 0x80FEDCBA, 0xFF123456, 0xFFFEDCBA},
        {D3DFMT_A8R8G8B8, 0x40123456, 0xFFFEDCBA, 0xFF123456, 0xFFFEDCBA},
        // 0x84 is 16 of 31, 0x41 is 16 of 63.
        {D3DFMT_R5G6B5, 0x008441FF, 0x0000FF84, 0xFF8441FF, 0xFF00FF84},
        {D3DFMT_X1R5G5B5, 0x00FF8400, 0x000084FF, 0xFFFF8400, 0xFF0084FF},
        {D3DFMT_A1R5G5B5, 0x00840084, 0xFF00FF00, 0xFF840084, 0xFF00FF00},
        // 0x80 is 514 of 1023.
        {D3DFMT_A2R10G10B10, 0x0080FF00, 0xC000FF80, 0xFF80FF00, 0xFF00FF80},
    };
    RECT const corner{0, 0, 200, 100};
    std::vector<t::BackendChoice> backends{t::BackendChoice::Reference};
    // The OpenGL backend runs only where openGLUnavailableReason gives no reason; the reference
    // backend runs in every case.
    if (t::openGLUnavailableReason().empty()) backends.push_back(t::BackendChoice::OpenGL);
    for (t::BackendChoice backend : backends) {
        // The choice takes effect through the IDirect3D9 created next.
        t::setBackendChoice(backend);
        IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        for (auto const & c : cases) {
            SCOPED_TRACE(::testing::Message() << (backend == t::BackendChoice::OpenGL ? "OpenGL " : "reference ")
                                              << "format " << c.format);
            D3DPRESENT_PARAMETERS pp = windowedParameters(640, 480, false);
            pp.Windowed = FALSE;
            pp.BackBufferFormat = c.format;
            pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
            IDirect3DDevice9 * device = nullptr;
            ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        &device),
                      D3D_OK);
            // Makes sure the device was really built on the backend chosen for this pass.
            ASSERT_EQ(t::backendOf(device) == t::BackendKind::OpenGL, backend == t::BackendChoice::OpenGL);
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1.0f, 0), D3D_OK);
            D3DRECT const rect{corner.left, corner.top, corner.right, corner.bottom};
            ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, c.corner, 1.0f, 0), D3D_OK);
            // Cleared just before Present, so frames counts only this one presentation.
            shown = Shown();
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            // The device is released before the checks; the image has already been copied into
            // shown.
            EXPECT_EQ(device->Release(), 0u);
            ASSERT_EQ(shown.frames, 1);
            EXPECT_EQ(shown.window, fakeWindow());
            ASSERT_EQ(shown.width, 640u);
            ASSERT_EQ(shown.height, 480u);
            ASSERT_EQ(shown.pixels.size(), 640u * 480u);
            int wrong = 0;
            for (LONG y = 0; y < 480; ++y)
                for (LONG x = 0; x < 640; ++x) {
                    // The corner is x from 0 to 199 and y from 0 to 99; every other pixel should
                    // hold the background.
                    bool inCorner = x < corner.right && y < corner.bottom;
                    DWORD want = inCorner ? c.shownCorner : c.shownBackground;
                    DWORD got = shown.pixels[static_cast<size_t>(y) * 640 + x];
                    // Every wrong pixel is counted, but only the first one is reported, which
                    // keeps the output short.
                    if (got != want && wrong++ == 0)
                        ADD_FAILURE() << std::hex << "first wrong pixel at " << std::dec << x << "," << y << ": "
                                      << std::hex << got << " where " << want << " was expected";
                }
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_EQ(d3d->Release(), 0u);
    }
}

// The player's way back from a 16-bit full-screen mode: the windowed device
// shows on the desktop again, in the desktop's format.
TEST_F(PresentTest, ASixteenBitFullScreenDeviceResetsToAWindowInTheDesktopsFormat) {
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = windowedParameters(640, 480);
    pp.Windowed = FALSE;
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    IDirect3DDevice9 * device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    // The full-screen device switches the adapter's display mode to its 16-bit format.
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);

    pp = windowedParameters(400, 300);
    // The windowed parameters use the desktop's format, so the Reset below asks for the desktop
    // again.
    ASSERT_EQ(pp.BackBufferFormat, t::defaultAdapter().desktopMode.Format);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    // The display mode goes back to the desktop format after the windowed Reset.
    EXPECT_EQ(mode.Format, t::defaultAdapter().desktopMode.Format);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040C0, 1.0f, 0), D3D_OK);
    shown = Shown();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(shown.frames, 1);
    ASSERT_EQ(shown.pixels.size(), 400u * 300u);
    EXPECT_EQ(shown.pixels[0], 0xFF2040C0u);

    // A windowed device's own back buffer must still match the desktop.
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
