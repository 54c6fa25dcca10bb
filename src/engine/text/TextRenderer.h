#pragma once
// Plain on-screen text for diagnostics: one Direct3D font built from a
// parameter record (Lua "TextRendererParams"), and a console sink that shows
// the lines written between two flushes.
#include "engine/console/ConsoleRenderingContext.h"
#include "engine/device/LostResetListener.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <string>

class CLostResetContext;
struct lua_State;

struct STextRendererParams {
    STextRendererParams();
    STextRendererParams(std::string const & fontName, int fontSize, bool fontBold, bool fontItalic);

    // Registers "TextRendererParams".
    static void bind(lua_State * state);

    std::string fontName;
    int fontSize;  // points
    bool fontBold;
    bool fontItalic;
};

class CTextRenderer : public ILostResetListener {
public:
    // Creates the font (EDXError when that fails) and registers with the context.
    CTextRenderer(CLostResetContext & context, STextRendererParams const & params);
    ~CTextRenderer() override;
    CTextRenderer(CTextRenderer const &) = delete;
    CTextRenderer & operator=(CTextRenderer const &) = delete;

    // Word-wrapped into the rectangle from (x, y) to the viewport's far corner.
    void renderScreenText(int x, int y, std::string const & text, unsigned long colour);
    IDirect3DDevice9 * getDevice() const;
    ID3DXFont * getFont() const { return mFont; }

    void onResetDevice() override;
    void onLostDevice() override;

private:
    CLostResetContext & mContext;
    ID3DXFont * mFont;
};

class CTextRendererConsoleRenderingContext : public con::IConsoleRenderingContext {
public:
    CTextRendererConsoleRenderingContext(CTextRenderer & renderer, int x, int y);

    // Appends to the pending text.
    void write(std::string const & text) override;
    // The pending text becomes the shown text.
    void flush() override;
    // The shown text at (x, y) in white.
    void render();

private:
    CTextRenderer & mRenderer;
    int mX;
    int mY;
    std::string mShown;
    std::string mPending;
};
