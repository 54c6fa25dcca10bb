#pragma once
// A full-screen quad of one colour whose opacity is an amount from 0 to 1,
// drawn with the caller's effect between scenes.
#include <d3dx9.h>

class CLostResetContext;

class CFadeScreen {
public:
    CFadeScreen(CLostResetContext & context, D3DXCOLOR const & color);

    // Clamped to [0, 1].
    void setAmount(float amount);
    float getAmount() const { return mAmount; }
    // Sets "mWorldViewProj" (identity) and "fill_color" (the colour, its
    // alpha times the amount) and draws the quad in every pass. The vertex
    // format is the effect's.
    void render(ID3DXEffect & effect);

private:
    D3DXCOLOR mColor;
    CLostResetContext * mContext;
    float mAmount;
};
