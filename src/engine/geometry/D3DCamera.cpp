/*
 * Builds a left-handed look-at view matrix and a perspective projection from the stored
 * parameters. It keeps the view direction, its cross product with up, and a billboard matrix in
 * step with the view.
 */
#include "engine/geometry/D3DCamera.h"

CD3DCamera::CD3DCamera() {
    SetViewParams(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    SetProjParams(D3DX_PI / 4, 1.0f, 1.0f, 1000.0f);
}

void CD3DCamera::SetViewParams(D3DXVECTOR3 const & eye_, D3DXVECTOR3 const & lookAt_, D3DXVECTOR3 const & up_) {
    eye = eye_;
    lookAt = lookAt_;
    up = up_;
    D3DXVECTOR3 const direction = lookAt - eye;
    D3DXVec3Normalize(&viewDir, &direction);
    // Not normalised: its length is the length of up times the sine of its angle to the view
    // direction.
    D3DXVec3Cross(&cross, &viewDir, &up);
    D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
    D3DXMatrixInverse(&billboard, nullptr, &view);
    billboard._41 = billboard._42 = billboard._43 = 0.0f;
}

void CD3DCamera::SetProjParams(float fov_, float aspect_, float nearPlane_, float farPlane_) {
    fov = fov_;
    aspect = aspect_;
    nearPlane = nearPlane_;
    farPlane = farPlane_;
    D3DXMatrixPerspectiveFovLH(&projection, fov, aspect, nearPlane, farPlane);
}
