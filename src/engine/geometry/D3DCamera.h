#pragma once
// View and projection matrices from an eye, a look-at point and an up
// vector, for tools and debugging views.
#include <d3dx9.h>

class CD3DCamera {
public:
    // Eye at the origin looking down +z with +y up; a quarter-pi field of
    // view, aspect 1, planes at 1 and 1000.
    CD3DCamera();

    void SetViewParams(D3DXVECTOR3 const & eye, D3DXVECTOR3 const & lookAt, D3DXVECTOR3 const & up);
    void SetProjParams(float fov, float aspect, float nearPlane, float farPlane);

    D3DXVECTOR3 GetEyePt() const { return eye; }
    D3DXVECTOR3 GetLookatPt() const { return lookAt; }
    D3DXVECTOR3 GetUpVec() const { return up; }
    D3DXVECTOR3 GetViewDir() const { return viewDir; }
    D3DXVECTOR3 GetCross() const { return cross; }
    D3DXMATRIX GetViewMatrix() const { return view; }
    // Turns objects to face the camera: the inverse view without its translation.
    D3DXMATRIX GetBillboardMatrix() const { return billboard; }
    D3DXMATRIX GetProjMatrix() const { return projection; }
    float GetFOV() const { return fov; }
    float GetAspect() const { return aspect; }
    float GetNearPlane() const { return nearPlane; }
    float GetFarPlane() const { return farPlane; }

private:
    D3DXVECTOR3 eye;
    D3DXVECTOR3 lookAt;
    D3DXVECTOR3 up;
    D3DXVECTOR3 viewDir;
    D3DXVECTOR3 cross;
    D3DXMATRIX view;
    D3DXMATRIX billboard;
    float fov;
    float aspect;
    float nearPlane;
    float farPlane;
    D3DXMATRIX projection;
};
