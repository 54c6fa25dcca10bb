/*
 * Tests Clear on the fixture's 320 by 240 device: the values it writes to colour, depth and
 * stencil, how the viewport, rectangles and scissor limit it, and how the colour is converted for
 * 16-bit targets. Surfaces holds the current render target and depth stencil for the length of a
 * test. Results are read back through t::surfaceMemory or LockRect, in each target's own pixel
 * format.
 */
#include "support/device_fixture.h"

#include <climits>
#include <optional>

using namespace d3dtest;

using ClearTest = DeviceTest;

namespace {
// Takes one reference each to render target 0 and the depth stencil. The destructor releases both
// without null checks, so the device must have both surfaces.
struct Surfaces {
    explicit Surfaces(IDirect3DDevice9 * device) {
        device->GetRenderTarget(0, &color);
        device->GetDepthStencilSurface(&depth);
    }
    ~Surfaces() {
        color->Release();
        depth->Release();
    }
    IDirect3DSurface9 * color = nullptr;
    IDirect3DSurface9 * depth = nullptr;
};
}  // namespace

TEST_F(ClearTest, ClearFillsTargetDepthAndStencilInsideTheViewport) {
    Surfaces s(device);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80FF8000, 1.0f, 0x3C),
              D3D_OK);
    t::SurfaceMemory color = t::surfaceMemory(s.color);
    t::SurfaceMemory depth = t::surfaceMemory(s.depth);
    // 320 wide and 240 high, so (319, 239) is the last pixel.
    ASSERT_EQ(color.width, 320u);
    // X8R8G8B8 keeps no alpha: the unused byte reads as 0xFF.
    EXPECT_EQ(color.pixel32(0, 0), 0xFFFF8000u);
    EXPECT_EQ(color.pixel32(319, 239), 0xFFFF8000u);
    // A depth of 1.0 sets all 24 depth bits (0xFFFFFF), and the stencil value 0x3C fills the low
    // byte.
    EXPECT_EQ(depth.pixel32(100, 100), 0xFFFFFF3Cu);   // D24S8: depth above, stencil in the low byte

    // X 10, Y 20, width 30, height 40 covers columns 10 to 39 and rows 20 to 59, so column 40 and
    // column 9 lie outside.
    D3DVIEWPORT9 viewport{10, 20, 30, 40, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 0.5f, 0), D3D_OK);
    EXPECT_EQ(color.pixel32(10, 20), 0xFF0000FFu);
    EXPECT_EQ(color.pixel32(39, 59), 0xFF0000FFu);
    EXPECT_EQ(color.pixel32(40, 59), 0xFFFF8000u);
    EXPECT_EQ(color.pixel32(9, 20), 0xFFFF8000u);
    // Only depth was cleared: the stencil byte stays.
    EXPECT_EQ(depth.pixel32(10, 20), (0x800000u << 8) | 0x3C);
    EXPECT_EQ(depth.pixel32(0, 0), 0xFFFFFF3Cu);

    // Rectangles are clipped to the viewport, and to the scissor rectangle while it is on.
    D3DRECT rects[] = {{0, 0, 15, 25}, {35, 55, 100, 100}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(color.pixel32(12, 22), 0xFF00FF00u);
    EXPECT_EQ(color.pixel32(16, 26), 0xFF0000FFu);
    EXPECT_EQ(color.pixel32(38, 58), 0xFF00FF00u);
    EXPECT_EQ(color.pixel32(5, 5), 0xFFFF8000u);
    // The scissor covers columns 30 to 34 and rows 50 to 54, further limited by the viewport. (35,
    // 55) keeps the green of the rectangle clear, and (29, 50) keeps the blue.
    RECT scissor{30, 50, 35, 55};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(color.pixel32(30, 50), 0xFF123456u);
    EXPECT_EQ(color.pixel32(35, 55), 0xFF00FF00u);
    EXPECT_EQ(color.pixel32(29, 50), 0xFF0000FFu);
}

TEST_F(ClearTest, ClearConvertsTheColourToTheTargetFormat) {
    // Red 0xFF becomes 0x1F in 5 bits, giving 0xF800; green 0xFF becomes 0x3F in 6 bits, giving
    // 0x07E0. Alpha 0x80 sets the single A1 bit. Alpha 0x11 keeps only its top nibble 1. X1R5G5B5
    // reads its unused bit as set even for alpha 0, as X8R8G8B8 reads its unused byte as 0xFF.
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        DWORD expected;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF8000, 0x80FF8000},
        {D3DFMT_R5G6B5, 0xFFFF0000, 0xF800},
        {D3DFMT_R5G6B5, 0xFF00FF00, 0x07E0},
        {D3DFMT_A1R5G5B5, 0x800000FF, 0x801F},
        {D3DFMT_A4R4G4B4, 0x11FFFFFF, 0x1FFF},
        {D3DFMT_X1R5G5B5, 0x00000000, 0x8000},
    };
    for (auto const & c : cases) {
        IDirect3DSurface9 * target = nullptr;
        // The sixth argument makes the target lockable, which the LockRect read-back below needs.
        ASSERT_EQ(device->CreateRenderTarget(4, 4, c.format, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK)
            << c.format;
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.color, 1.0f, 0), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Element 5 of the locked bits is read as 32 bits for A8R8G8B8 and as 16 bits for the
        // other formats.
        DWORD value = c.format == D3DFMT_A8R8G8B8 ? static_cast<DWORD *>(locked.pBits)[5]
                                                  : static_cast<WORD *>(locked.pBits)[5];
        EXPECT_EQ(value, c.expected) << c.format << " " << std::hex << c.color;
        target->UnlockRect();
        target->Release();
    }
    // Puts the back buffer back as render target 0, replacing the target just released.
    IDirect3DSurface9 * back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(0, back);
    back->Release();
}

TEST_F(ClearTest, ClearRefusesWhatTheTargetsCannotTake) {
    // These cases are a rectangle count with null rectangles, no clear flags, and a depth outside
    // 0 to 1. Each one is refused before anything is written.
    struct Case {
        char const * what;
        DWORD count;
        bool rects;
        DWORD flags;
        float z;
    } cases[] = {
        {"rectangle count without rectangles", 1, false, D3DCLEAR_TARGET, 1.0f},
        {"no flags", 0, false, 0, 1.0f},
        {"depth beyond 1", 0, false, D3DCLEAR_ZBUFFER, 1.5f},
    };
    for (auto const & c : cases) {
        D3DRECT rect{0, 0, 1, 1};
        EXPECT_EQ(device->Clear(c.count, c.rects ? &rect : nullptr, c.flags, 0, c.z, 0), D3DERR_INVALIDCALL) << c.what;
    }
    IDirect3DSurface9 * depth16 = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(320, 240, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth16, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth16), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D16 has no stencil";
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    // 0.25 of 65535 rounds to 16384 in the 16-bit depth.
    EXPECT_EQ(t::surfaceMemory(depth16).pixel16(3, 3), 16384);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // With no depth stencil set, a depth clear has nothing to write to.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth buffer";
    depth16->Release();
}

// Rectangles reaching the integer limits are clipped to the viewport like any
// other: nothing overflows on the way.
TEST_F(ClearTest, ClearAndScissorRectanglesAtTheIntegerLimitsAreClipped) {
    // Each case checks the first and last pixel: both are green when cleared, and both stay black
    // otherwise.
    struct Case {
        char const * what;
        std::optional<D3DRECT> rect;
        std::optional<RECT> scissor;
        bool cleared;   // the whole target; otherwise nothing
    } const cases[] = {
        {"rectangle over everything", D3DRECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, std::nullopt, true},
        {"rectangle turned inside out", D3DRECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, std::nullopt, false},
        {"rectangle beyond the far corner", D3DRECT{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}, std::nullopt, false},
        {"scissor over everything", std::nullopt, RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true},
        {"scissor turned inside out", std::nullopt, RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, false},
        {"both over everything", D3DRECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         true},
    };
    Surfaces s(device);
    for (auto const & c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a black target with the scissor off, so a result left by the
        // previous case cannot pass.
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        if (c.scissor) {
            ASSERT_EQ(device->SetScissorRect(&*c.scissor), D3D_OK);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        }
        // The far-corner rectangle is 1 by 1, far outside the 320 by 240 viewport. An inside-out
        // rectangle has its left edge past its right edge, so it is empty.
        EXPECT_EQ(device->Clear(c.rect ? 1 : 0, c.rect ? &*c.rect : nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0),
                  D3D_OK);
        t::SurfaceMemory color = t::surfaceMemory(s.color);
        DWORD const expected = c.cleared ? 0xFF00FF00u : 0xFF000000u;
        EXPECT_EQ(color.pixel32(0, 0), expected);
        EXPECT_EQ(color.pixel32(319, 239), expected);
    }
}
