// The device's hardware cursor made from a Windows cursor, and the window
// class the framework registers.
#include "support/app_fixture.h"

#include "engine/app/DXUtil.h"

namespace {

namespace t = platform::testing;
namespace td = platform::testing::d3d9;

// Opaque colours in A8R8G8B8 order. The tests compare whole DWORDs, so the 0xFF alpha byte is part
// of every expected value.
DWORD const kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A 16 x 8 cursor: transparent but for a red top row, a green pixel at
// (2, 5) and a blue column at x = 15; hot spot (3, 4).
platform::resources::Image testCursor(bool monochrome = false) {
    platform::resources::Image image;
    image.width = 16;
    image.height = 8;
    image.hotspotX = 3;
    image.hotspotY = 4;
    image.monochrome = monochrome;
    // Starts fully transparent (0). Index y * 16 + x addresses pixel (x, y) with rows top first,
    // so (2, 5) is index 82.
    image.pixels.assign(16 * 8, 0x00000000);
    for (int x = 0; x < 16; ++x) image.pixels[x] = kRed;
    image.pixels[5 * 16 + 2] = kGreen;
    // The blue column is painted last, so it overwrites the red at (15, 0). The checks below also
    // let x == 15 have the last word.
    for (int y = 0; y < 8; ++y) image.pixels[y * 16 + 15] = kBlue;
    return image;
}

// Each test gets a fresh windowed 320 x 240 device on the platform's Direct3D, plus a count of
// live GDI objects to compare against in TearDown.
class DeviceCursor : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Taken before the device exists, so any bitmap or DC that the cursor code creates and
        // keeps shows up as a difference in TearDown.
        gdiObjectsBefore = t::text::liveGdiObjectCount();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 320;
        pp.BackBufferHeight = 240;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        // The device window also serves as the focus window. If this ASSERT stops SetUp,
        // TearDown's null checks cover the device that was never made.
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
    }
    void TearDown() override {
        if (device) {
            // A Release count of 0 means no reference outlives the test, so setDeviceCursor must
            // release any surface it created.
            EXPECT_EQ(device->Release(), 0u) << "the cursor surface was kept";
        }
        if (d3d) d3d->Release();
        EXPECT_EQ(t::text::liveGdiObjectCount(), gdiObjectsBefore) << "bitmaps or DCs left behind";
        FrameworkTest::TearDown();
    }

    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
    size_t gdiObjectsBefore = 0;
};

TEST_F(DeviceCursor, TheCursorsPixelsBecomeTheDeviceCursorWithItsHotSpot) {
    platform::resources::addCursor(300, testCursor());
    HCURSOR cursor = LoadCursor(instance(), MAKEINTRESOURCE(300));
    ASSERT_NE(cursor, nullptr);
    // The third argument is false, so no watermark is added; the next test passes true.
    ASSERT_EQ(setDeviceCursor(device, cursor, false), S_OK);

    td::CursorState state = td::cursorState(device);
    EXPECT_EQ(state.width, 16u);
    EXPECT_EQ(state.height, 8u);
    EXPECT_EQ(state.hotSpotX, 3u);
    EXPECT_EQ(state.hotSpotY, 4u);
    // ASSERT rather than EXPECT, so the indexing loop below never reads past a short vector.
    ASSERT_EQ(state.pixels.size(), 16u * 8u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            DWORD expected = 0;  // transparent
            if (y == 0) expected = kRed;
            if (x == 2 && y == 5) expected = kGreen;
            // Later checks win, matching the order in which testCursor paints the image.
            if (x == 15) expected = kBlue;
            EXPECT_EQ(state.pixels[y * 16 + x], expected) << x << ", " << y;
        }
}

TEST_F(DeviceCursor, TheWatermarkIsOredIntoTheTopLeftCorner) {
    platform::resources::addCursor(301, testCursor());
    ASSERT_EQ(setDeviceCursor(device, LoadCursor(instance(), MAKEINTRESOURCE(301)), true), S_OK);
    td::CursorState state = td::cursorState(device);
    ASSERT_EQ(state.pixels.size(), 16u * 8u);
    // One 16-bit word per marked row, top row first. Column x is marked when bit 0x8000 >> x is
    // set, and only columns 0 to 11 of rows 0 to 4 are tested.
    WORD const rows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x) {
            DWORD base = y == 0 ? kRed : 0;
            if (x == 15) base = kBlue;
            bool marked = x < 12 && (rows[y] & (0x8000 >> x));
            // A marked pixel is its base ORed with 0xFF808080. For example, red 0xFFFF0000 becomes
            // 0xFFFF8080, and a transparent 0 becomes 0xFF808080.
            EXPECT_EQ(state.pixels[y * 16 + x], marked ? (base | 0xFF808080) : base) << x << ", " << y;
        }
    EXPECT_EQ(state.pixels[5 * 16 + 2], kGreen) << "rows below the mark are untouched";
}

TEST_F(DeviceCursor, AMonochromeCursorTakesItsColourFromTheLowerHalfOfItsMask) {
    platform::resources::addCursor(302, testCursor(true));
    ASSERT_EQ(setDeviceCursor(device, LoadCursor(instance(), MAKEINTRESOURCE(302)), false), S_OK);
    td::CursorState state = td::cursorState(device);
    EXPECT_EQ(state.width, 16u);
    EXPECT_EQ(state.height, 8u);
    ASSERT_EQ(state.pixels.size(), 16u * 8u);
    // Every non-transparent pixel, whatever its colour, comes out as opaque white. The transparent
    // one at (3, 3) stays 0.
    EXPECT_EQ(state.pixels[0], 0xFFFFFFFFu);          // red shows as white
    EXPECT_EQ(state.pixels[5 * 16 + 2], 0xFFFFFFFFu);
    EXPECT_EQ(state.pixels[3 * 16 + 15], 0xFFFFFFFFu);
    EXPECT_EQ(state.pixels[3 * 16 + 3], 0u);
}

TEST_F(DeviceCursor, FailuresAreReportedAndLeaveNothingBehind) {
    // A made-up cursor handle and a null cursor both give E_FAIL. A null device gives
    // E_INVALIDARG.
    EXPECT_EQ(setDeviceCursor(device, reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7777)), false), E_FAIL);
    EXPECT_EQ(setDeviceCursor(device, nullptr, false), E_FAIL);
    EXPECT_EQ(setDeviceCursor(nullptr, LoadCursor(nullptr, IDC_ARROW), false), E_INVALIDARG);

    platform::resources::addCursor(303, testCursor());
    // Surface creation fails once with E_OUTOFMEMORY. That code is passed back unchanged, and the
    // device is left with no cursor (width 0).
    td::failCall(td::Op::CreateOffscreenPlainSurface, E_OUTOFMEMORY);
    EXPECT_EQ(setDeviceCursor(device, LoadCursor(instance(), MAKEINTRESOURCE(303)), false), E_OUTOFMEMORY);
    EXPECT_EQ(td::cursorState(device).width, 0u);
}

TEST_F(DeviceCursor, IconsCarryAMaskAndAColourBitmap) {
    platform::resources::addIcon(304, testCursor());
    HICON icon = LoadIcon(instance(), MAKEINTRESOURCE(304));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 8u);  // an icon's hot spot is its middle
    EXPECT_EQ(info.yHotspot, 4u);
    BITMAP mask{}, colour{};
    ASSERT_EQ(GetObject(info.hbmMask, sizeof(mask), &mask), static_cast<int>(sizeof(BITMAP)));
    ASSERT_EQ(GetObject(info.hbmColor, sizeof(colour), &colour), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(mask.bmBitsPixel, 1);
    // bmWidthBytes of 2 holds 16 one-bit pixels, one word per mask row.
    EXPECT_EQ(mask.bmWidthBytes, 2);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    EXPECT_EQ(colour.bmWidth, 16);
    EXPECT_EQ(colour.bmHeight, 8);

    // Read back as bottom-up DIBs: the last line is the image's top row.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no bits buffer, GetDIBits only fills in the header and returns the line count, 8. The
    // header is then switched to 32 bits per pixel, so both bitmaps read into the DWORD vector.
    ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 0, nullptr, &header, DIB_RGB_COLORS), 8);
    EXPECT_EQ(header.bmiHeader.biBitCount, 1);
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(16 * 8);
    ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, 8, bits.data(), &header, DIB_RGB_COLORS), 8);
    EXPECT_EQ(bits[7 * 16 + 0] & 0x00FFFFFF, kRed & 0x00FFFFFF);
    EXPECT_EQ(bits[2 * 16 + 2] & 0x00FFFFFF, kGreen & 0x00FFFFFF);
    ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 8, bits.data(), &header, DIB_RGB_COLORS), 8);
    // Read at 32 bits, a clear mask bit (where the colour shows) is 0 and a set bit is white
    // 0x00FFFFFF. bits[0] is pixel (0, 7), which is transparent in the image.
    EXPECT_EQ(bits[7 * 16 + 0], 0u);
    EXPECT_EQ(bits[0], 0x00FFFFFFu);
    // Lines past the end are not written.
    EXPECT_EQ(GetDIBits(dc, info.hbmMask, 6, 8, bits.data(), &header, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetDIBits(dc, info.hbmMask, 8, 1, bits.data(), &header, DIB_RGB_COLORS), 0);
    DeleteDC(dc);
    // GetIconInfo hands both bitmaps to the caller. Deleting them here keeps the GDI count in
    // TearDown even.
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor));
}

using WindowClass = FrameworkTest;

TEST_F(WindowClass, TheFrameworksWindowClassPaintsAWhiteBackground) {
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(white, nullptr);
    EXPECT_NE(white, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetStockObject(NULL_BRUSH + 1), nullptr);
    // The class background comes back from GetClassLong as a LONG and is widened through ULONG_PTR
    // before being compared as a handle.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(GetClassLong(app.hWnd, GCL_HBRBACKGROUND))), white);
    EXPECT_TRUE(DeleteObject(white)) << "stock objects ignore deletion";
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
}

// Re-declares the protected member as public, so the test can switch it on before Create.
class CursorApp : public TestApp {
public:
    using CD3DApplication::showCursorWhenFullscreen;
};

TEST_F(WindowClass, FullscreenShowsTheClassCursorOnTheDeviceWithTheWatermark) {
    platform::resources::addCursor(305, testCursor());
    CursorApp app;
    app.showCursorWhenFullscreen = true;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // The cursor is set on the class only after Create, yet the switch to full screen still puts
    // it on the device, along with the watermark.
    SetClassLongPtr(app.hWnd, GCL_HCURSOR,
                    static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(LoadCursor(instance(), MAKEINTRESOURCE(305)))));
    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    td::CursorState state = td::cursorState(app.getDevice());
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.width, 16u);
    EXPECT_EQ(state.hotSpotX, 3u);
    ASSERT_EQ(state.pixels.size(), 16u * 8u);
    // Pixel 0 is marked and pixel 2 is not, according to the first row word of the watermark test
    // above.
    EXPECT_EQ(state.pixels[0], kRed | 0xFF808080);   // marked
    EXPECT_EQ(state.pixels[2], kRed);                // not marked
    EXPECT_EQ(state.pixels[5 * 16 + 2], kGreen);
}

}  // namespace
