#pragma once
// Camera shake as two policies the game combines: a calculation policy turns
// a time into a position offset, an apply policy hands the offset to the
// game's camera. The time fed in and the combination are the game's.
#include "engine/geometry/Camera.h"

#include <d3dx9.h>

struct SCameraShakeData {
    D3DXVECTOR3 deltaPosition;
};

// What the apply policy needs of the game's camera: one operation per
// component of the offset.
class CBasicCamera : public CCamera {
public:
    virtual void offsetY(float dy) = 0;
    virtual void offsetZ(float dz) = 0;
    virtual void offsetX(float dx) = 0;
};

// direction * sin(pi t) * sin(pi period t): one swell over t in 0..1,
// oscillating period times as fast within it.
class CSineBasedShakePolicy {
public:
    CSineBasedShakePolicy();

    void setShakeDirection(D3DXVECTOR3 direction) { mDirection = direction; }
    D3DXVECTOR3 const & getShakeDirection() const { return mDirection; }
    void setShakeFunctionPeriod(float period) { mPeriod = period; }
    float getShakeFunctionPeriod() const { return mPeriod; }

    SCameraShakeData calcDeltaPosition(float t) const;

private:
    D3DXVECTOR3 mDirection;
    float mPeriod;
};

class CNullCalcShakePolicy {
public:
    CNullCalcShakePolicy() = default;
    CNullCalcShakePolicy(CNullCalcShakePolicy const &) = default;
    // Nothing to copy.
    CNullCalcShakePolicy & operator=(CNullCalcShakePolicy const &) { return *this; }
    // No shake: a zero offset.
    SCameraShakeData calcDeltaPosition(float t) const;
};

class CApplyShakePolicy {
public:
    CApplyShakePolicy() = default;
    CApplyShakePolicy(CApplyShakePolicy const &) = default;
    // Nothing to copy.
    CApplyShakePolicy & operator=(CApplyShakePolicy const &) { return *this; }
    // Offsets the camera by x, then y, then z.
    void applyToCamera(CBasicCamera & camera, SCameraShakeData const & data) const;
    void captureState(CBasicCamera & camera);
    void restoreState(CBasicCamera & camera);

private:
    void doApplyToCamera(CBasicCamera & camera, SCameraShakeData const & data) const;
};

class CNullApplyShakePolicy {
public:
    CNullApplyShakePolicy() = default;
    CNullApplyShakePolicy(CNullApplyShakePolicy const &) = default;
    // Nothing to copy.
    CNullApplyShakePolicy & operator=(CNullApplyShakePolicy const &) { return *this; }
    void applyToCamera(CBasicCamera & camera, SCameraShakeData const & data) const;
    void captureState(CBasicCamera & camera);
    void restoreState(CBasicCamera & camera);
};
