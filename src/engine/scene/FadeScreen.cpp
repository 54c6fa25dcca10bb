/*
 * Fades the screen by drawing one quad that covers clip space with a colour whose alpha is scaled
 * by the current amount. setAmount clamps and stores the amount; render uses it with the caller's
 * effect and the context's device.
 */
#include "engine/scene/FadeScreen.h"

#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"

#include <algorithm>

namespace {

// Position and one texture coordinate: 20 bytes.
struct FadeVertex {
    float x, y, z;
    float u, v;
};

// Clip-space corners with the identity matrix, z 0.5, drawn as a two-triangle fan; the top-left
// corner (-1, 1) has texture coordinate (0, 0).
FadeVertex const kQuad[4] = {
    {-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.5f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f},
};

}  // namespace

CFadeScreen::CFadeScreen(CLostResetContext & context, D3DXCOLOR const & color)
    : mColor(color), mContext(&context), mAmount(0.0f) {}

void CFadeScreen::setAmount(float amount) {
    mAmount = std::min(1.0f, std::max(0.0f, amount));
}

void CFadeScreen::render(ID3DXEffect & effect) {
    D3DXCOLOR color = mColor;
    // An amount of 0 gives full transparency; 1 keeps the colour's own alpha.
    color.a *= mAmount;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    effect.SetMatrix("mWorldViewProj", &identity);
    D3DXVECTOR4 const fill(color.r, color.g, color.b, color.a);
    effect.SetVector("fill_color", &fill);
    IDirect3DDevice9 & device = mContext->device();
    for (CEffectRenderPass pass(effect, 0); pass; ++pass)
        device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(FadeVertex));
}
