/*
 * Builds one ID3DXFont from STextRendererParams, converting the size from points to pixels, and
 * draws word-wrapped screen text with it. The renderer registers with the lost-reset context so
 * that device loss and reset reach the font. The console context keeps two strings: writes collect
 * in one, and a flush moves them to the one that render draws.
 */
#include "engine/text/TextRenderer.h"

#include "engine/BaseError.h"
#include "engine/device/LostResetContext.h"
#include "engine/lua/LuaHeaders.h"

#include <windows.h>

STextRendererParams::STextRendererParams() : fontName("Arial"), fontSize(10), fontBold(true), fontItalic(false) {}

STextRendererParams::STextRendererParams(std::string const & name, int size, bool bold, bool italic)
    : fontName(name), fontSize(size), fontBold(bold), fontItalic(italic) {}

// Only the default constructor is bound, so scripts construct the record first and then set its
// four fields.
void STextRendererParams::bind(lua_State * state) {
    using namespace luabind;
    module(state)[
        class_<STextRendererParams>("TextRendererParams")
            .def(constructor<>())
            .def_readwrite("fontName", &STextRendererParams::fontName)
            .def_readwrite("fontSize", &STextRendererParams::fontSize)
            .def_readwrite("fontBold", &STextRendererParams::fontBold)
            .def_readwrite("fontItalic", &STextRendererParams::fontItalic)
    ];
}

CTextRenderer::CTextRenderer(CLostResetContext & context, STextRendererParams const & params)
    : mContext(context), mFont(nullptr) {
    HDC const screen = GetDC(nullptr);
    // Points become pixels at the screen's vertical DPI: MulDiv(10, 96, 72) gives 13, with 13.33
    // rounded.
    int const pixels = MulDiv(params.fontSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // A negative height asks for that character height rather than that cell height, and the 1 is
    // the single mip level.
    HRESULT const hr = D3DXCreateFontA(&context.device(), -pixels, 0, params.fontBold ? FW_BOLD : FW_NORMAL, 1,
                                       params.fontItalic ? TRUE : FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, params.fontName.c_str(),
                                       &mFont);
    // A call that succeeds but leaves no font is reported as E_FAIL, so the error always carries a
    // failure code.
    if (FAILED(hr) || !mFont) THROW_DX_ERROR(FAILED(hr) ? hr : E_FAIL, "CTextRenderer: failed to create font `" +
                                                                           params.fontName + "'");
    // Registration comes last, so a constructor that throws never leaves this object registered.
    context.registerListener(*this);
}

CTextRenderer::~CTextRenderer() {
    // The listener is removed before the font is released, so no lost or reset callback reaches a
    // released font.
    mContext.removeListener(*this);
    mFont->Release();
}

IDirect3DDevice9 * CTextRenderer::getDevice() const { return &mContext.device(); }

void CTextRenderer::renderScreenText(int x, int y, std::string const & text, unsigned long colour) {
    D3DVIEWPORT9 viewport{};
    getDevice()->GetViewport(&viewport);
    // Right and bottom are the viewport's width and height rather than offsets from x and y, so
    // the wrap width is Width - x.
    RECT rect = {x, y, static_cast<LONG>(viewport.Width), static_cast<LONG>(viewport.Height)};
    INT const length = static_cast<INT>(text.size());
    // With DT_CALCRECT nothing is drawn: the call only fits rect to the wrapped text, and the next
    // call draws into that rect.
    mFont->DrawTextA(nullptr, text.c_str(), length, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK, colour);
    mFont->DrawTextA(nullptr, text.c_str(), length, &rect, DT_EXPANDTABS | DT_WORDBREAK, colour);
}

void CTextRenderer::onResetDevice() { mFont->OnResetDevice(); }

void CTextRenderer::onLostDevice() { mFont->OnLostDevice(); }

CTextRendererConsoleRenderingContext::CTextRendererConsoleRenderingContext(CTextRenderer & renderer, int x, int y)
    : mRenderer(renderer), mX(x), mY(y) {}

void CTextRendererConsoleRenderingContext::write(std::string const & text) { mPending += text; }

void CTextRendererConsoleRenderingContext::flush() {
    // Each flush replaces the shown text, so only the batch written since the last flush appears.
    mShown = mPending;
    mPending.clear();
}

void CTextRendererConsoleRenderingContext::render() {
    // Nothing is drawn before the first non-empty flush.
    if (!mShown.empty()) mRenderer.renderScreenText(mX, mY, mShown, 0xFFFFFFFF);
}
