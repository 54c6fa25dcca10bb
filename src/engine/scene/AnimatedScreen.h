#pragma once
// A full-screen loading picture: a background, a foreground and either a
// progress bar or a frame animation driven by a progress from 0 to 1, drawn
// from textures or texture-atlas elements with one effect. present() draws
// and presents a whole frame, so loading code can call it between steps.
#include "engine/device/LostResetListener.h"

#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

class CLostResetContext;
class CTextureAtlas;
struct lua_State;

class CAnimatedScreen : public ILostResetListener {
public:
    enum Type { ANIMATION = 0, PROGRESS_BAR = 1 };

    // The Lua class "AnimatedScreenParams".
    struct Params {
        int type = PROGRESS_BAR;   // any other value draws background and foreground only
        std::string atlas_id;      // texture atlas description; empty: names are texture ids
        std::string background;    // drawn first, opaque
        std::string foreground;    // drawn second, alpha-blended
        std::string effect;        // the effect of every quad
        D3DXVECTOR2 position = D3DXVECTOR2(0.0f, 0.0f);  // of the bar or animation, screen fractions, y down
        D3DXVECTOR2 size = D3DXVECTOR2(0.0f, 0.0f);
        std::vector<std::string> frames;

        void add_frame(std::string const & name) { frames.push_back(name); }
        static void bind(lua_State * state);
    };

    // A texture and the rectangle of an element inside it.
    struct TextureDesc {
        float leftU;
        float topV;
        float rightU;
        float bottomV;
        IDirect3DTexture9 * texture;  // borrowed from the texture cache
    };

    // Reads the atlas (behind the global resource prefix) when the
    // parameters name one and registers with the context.
    CAnimatedScreen(CLostResetContext & context, Params const & params);
    // Lets the effect go of the last texture and takes the background and
    // foreground textures out of the texture cache.
    ~CAnimatedScreen() override;
    CAnimatedScreen(CAnimatedScreen const &) = delete;
    CAnimatedScreen & operator=(CAnimatedScreen const &) = delete;

    // Clamped to [0, 1].
    void setProgress(float progress);
    float getProgress() const { return mProgress; }
    // Draws the screen inside the caller's scene.
    void render();
    // Clears, draws the screen at that progress in a scene of its own and
    // presents it.
    void present(float progress);

    void onResetDevice() override {}
    void onLostDevice() override {}

    bool hasAtlas() const { return mAtlas != nullptr; }
    Params const & getParams() const { return mParams; }
    TextureDesc getTextureElement(std::string const & name) const;

private:
    void renderTex(std::string const & name, bool alphaBlend);
    void drawQuad(ID3DXEffect & effect, TextureDesc const & desc, D3DXMATRIX const & matrix, bool alphaBlend);
    D3DXMATRIX screenMatrix() const;
    // The texture id of an element, as the texture cache knows it.
    std::string textureIdOf(std::string const & name) const;

    CLostResetContext * mContext;
    std::unique_ptr<CTextureAtlas> mAtlas;
    Params mParams;
    float mProgress;
};
