/*
 * Implements the two shake calculation policies and the two apply policies declared alongside. The
 * game passes the data from calcDeltaPosition to applyToCamera, which either offsets the camera
 * one axis at a time or does nothing.
 */
#include "engine/geometry/CameraShake.h"

#include <cmath>

CSineBasedShakePolicy::CSineBasedShakePolicy() : mDirection(0.0f, 1.0f, 0.0f), mPeriod(1.0f) {}

SCameraShakeData CSineBasedShakePolicy::calcDeltaPosition(float t) const {
    float const pi = 3.1415927f;
    SCameraShakeData data;
    // With the default period 1, t = 0.5 gives sin(pi/2) times sin(pi/2) = 1, the full direction;
    // t = 0 and t = 1 give no offset.
    data.deltaPosition = mDirection * (std::sin(pi * t) * std::sin(pi * mPeriod * t));
    return data;
}

SCameraShakeData CNullCalcShakePolicy::calcDeltaPosition(float) const {
    SCameraShakeData data;
    data.deltaPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return data;
}

void CApplyShakePolicy::applyToCamera(CBasicCamera & camera, SCameraShakeData const & data) const {
    doApplyToCamera(camera, data);
}

void CApplyShakePolicy::doApplyToCamera(CBasicCamera & camera, SCameraShakeData const & data) const {
    camera.offsetX(data.deltaPosition.x);
    camera.offsetY(data.deltaPosition.y);
    camera.offsetZ(data.deltaPosition.z);
}

// This policy keeps no camera state between captureState and restoreState.
void CApplyShakePolicy::captureState(CBasicCamera &) {}
void CApplyShakePolicy::restoreState(CBasicCamera &) {}

void CNullApplyShakePolicy::applyToCamera(CBasicCamera &, SCameraShakeData const &) const {}
void CNullApplyShakePolicy::captureState(CBasicCamera &) {}
void CNullApplyShakePolicy::restoreState(CBasicCamera &) {}
