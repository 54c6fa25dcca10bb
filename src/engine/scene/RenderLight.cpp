/*
 * Puts a light blob decal under a light, faded by the light's height over the terrain below it. A
 * light on the ground, or within kOnTheGround of it, gets the full factor of 0.7. A higher light
 * gets size / (height · falloff), capped at 0.7. The colour channels are scaled by intensity times
 * that factor and turned into bytes.
 */
#include "engine/resource/ResourceId.h"
#include "engine/scene/Billboarder.h"
#include "engine/terrain/Terrain.h"

#include <algorithm>
#include <cmath>

namespace {

float const kMaxLightFactor = 0.7f;
float const kOnTheGround = 0.01f;

unsigned channelByte(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;   // also a value that is not a number
    // Rounds to the nearest byte; for example, 0.5 gives 128.
    return static_cast<unsigned>(value * 255.0f + 0.5f);
}

}  // namespace

namespace global {

void renderLight(CBillboarder & billboarder, CTerrain & terrain, D3DXVECTOR3 const & position, float intensity,
                 float size, float falloff, D3DXCOLOR colour) {
    D3DXVECTOR3 ground(position.x, 0.0f, position.z);
    terrain.projectDownOutOfBounds(ground);
    // The height is taken as an absolute value, so a light below the ground fades in the same way
    // as one above it.
    float const height = std::fabs(position.y - ground.y);
    float factor = kMaxLightFactor;
    if (height > kOnTheGround) {
        // For example, a size of 2, a height of 4 and a falloff of 1 give 0.5. A zero falloff with
        // a positive size gives infinity, which the cap turns into 0.7.
        factor = size / (height * falloff);
        // No falloff and no size give no number: no light.
        factor = factor >= 0.0f ? std::min(factor, kMaxLightFactor) : 0.0f;
    }
    float const scale = intensity * factor;
    D3DCOLOR const blob = D3DCOLOR_ARGB(channelByte(scale * colour.a), channelByte(scale * colour.r),
                                        channelByte(scale * colour.g), channelByte(scale * colour.b));
    billboarder.putDynamicLightBill(CResourceId(std::string("light_blob_decal.tga")), blob, position, size, size);
}

}  // namespace global
