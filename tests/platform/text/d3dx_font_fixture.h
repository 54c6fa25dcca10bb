/*
 * Builds, for every D3DX font test, a windowed HAL device and a bold Arial font on top of
 * PinnedFace, and tears them down in reverse order. SetUp runs PinnedFace's SetUp first and clears
 * the draw-text and frame records last, so calls made during setup never reach a test's checks.
 * The width and lineHeight helpers read the font's own DC and metrics, giving tests the numbers
 * that layout is expected to use.
 */
#pragma once
// A device of 320 x 240 and a 13-pixel D3DX font on the pinned face, with the
// frame log recording.
#include <d3dx9.h>

#include "support/text_fixture.h"

namespace texttest {

namespace td = platform::testing::d3d9;

class D3DXFontTest : public PinnedFace {
protected:
    void SetUp() override {
        PinnedFace::SetUp();
        td::resetAll();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        pp = {};
        pp.BackBufferWidth = 320;
        pp.BackBufferHeight = 240;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // An arbitrary nonzero handle; no window is created for it.
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        // A negative height asks for a 13-pixel character height rather than a 13-pixel cell.
        ASSERT_EQ(D3DXCreateFontA(device, -13, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
                  D3D_OK);
        ASSERT_NE(font, nullptr);
        td::clearFrameLog();
        tt::clearDrawTextCalls();
    }
    void TearDown() override {
        // The font goes first because it holds a device reference; only then can the device's last
        // Release return 0, showing no other reference was left behind.
        if (font) font->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
        EXPECT_EQ(tt::liveFontCount(), 0u);
        td::resetAll();
        PinnedFace::TearDown();
    }

    int width(std::wstring const & text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(font->GetDC(), text.c_str(), static_cast<int>(text.size()), &size));
        return size.cx;
    }
    int lineHeight() {
        TEXTMETRICW tm{};
        EXPECT_TRUE(font->GetTextMetricsW(&tm));
        return tm.tmHeight;
    }
    tt::DrawTextCall const & lastCall() {
        EXPECT_FALSE(tt::drawTextCalls().empty());
        return tt::drawTextCalls().back();
    }

    D3DPRESENT_PARAMETERS pp{};
    IDirect3D9 * d3d = nullptr;
    td::ScopedFrameLog frameLog;
    IDirect3DDevice9 * device = nullptr;
    ID3DXFont * font = nullptr;
};

}  // namespace texttest
