#pragma once
// Interfaces the game implements around its camera; the library itself
// neither implements nor calls them.
class CCamera;

class ICameraListener {
public:
    ICameraListener() = default;
    ICameraListener(ICameraListener const &) {}
    ICameraListener & operator=(ICameraListener const &) { return *this; }
    virtual ~ICameraListener() = 0;
    virtual void onCameraChanged(CCamera const & camera) = 0;
};
inline ICameraListener::~ICameraListener() {}

class ICameraPostEffect {
public:
    ICameraPostEffect() = default;
    virtual ~ICameraPostEffect() = 0;
    virtual void apply(CCamera & camera) = 0;
};
inline ICameraPostEffect::~ICameraPostEffect() {}
