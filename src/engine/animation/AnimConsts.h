#pragma once
// Constants of the animation code.

class CAnimConsts {
public:
    static constexpr float ANIM_K = 1.25f;
    static float animK() { return ANIM_K; }
};
