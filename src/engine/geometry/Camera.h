#pragma once
// The scene's camera: its world matrix and projection, the view and
// view-projection matrices kept from them, frustum planes and picking rays.
// Renderers hold a CCamera const &; the game owns the camera and moves it.
#include "utils/FrameTime.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <luabind/object_fwd.hpp>

class CCamera {
public:
    CCamera();
    CCamera(CCamera const &) = default;
    CCamera & operator=(CCamera const &) = default;
    virtual ~CCamera();

    virtual void update(CFrameTime const & time);
    // For game cameras that keep their state in a Lua table; the base camera
    // has nothing to keep.
    virtual void lua_serialize(luabind::object & table, bool save);

    // The camera's world transform; its translation row is the position.
    void setCameraMatrix(D3DXMATRIX const & matrix);
    // The perspective parameters and ray extents keep their values.
    void setProjectionMatrix(D3DXMATRIX const & matrix);
    void setProjectionParams(float fov, float aspect, float zNear, float zFar);
    // An oblique orthographic projection: shear of the depth axis and a
    // perspective term. The view-projection matrix is left as it was until
    // the camera or projection matrix is set again.
    void setProjectionParams2(float width, float height, float zNear, float zFar, float shearX, float shearY,
                              float perspX, float perspY);

    // Stored for the game; the camera's own computations use the matrix.
    void setPosition(D3DXVECTOR3 const & position) { mPosition = position; }
    void setPlainUpdate(bool plain) { mPlainUpdate = plain; }
    void setViewportExtent(D3DXVECTOR2 const & extent) { mViewportExtent = extent; }
    D3DXVECTOR2 const & getViewportExtent() const { return mViewportExtent; }

    D3DXMATRIX const & getCameraMatrix() const { return mCameraMatrix; }
    D3DXMATRIX const & getProjectionMatrix() const { return mProjectionMatrix; }
    D3DXMATRIX const & getViewMatrix() const { return mViewMatrix; }
    D3DXMATRIX const & getViewProjectionMatrix() const { return mViewProjectionMatrix; }
    float getFOV() const { return mFov; }
    float getAspect() const { return mAspect; }
    float getZNear() const { return mZNear; }
    float getZFar() const { return mZFar; }

    // The translation row of the camera matrix.
    D3DXVECTOR3 getPosition() const;
    // world * view
    D3DXMATRIX getWorldViewMatrix(D3DXMATRIX const & world) const;
    // Sets the device's view and/or projection transform; never the world.
    void setDeviceTransforms(IDirect3DDevice9 & device, bool view, bool projection) const;

    // Screen coordinates run from -1 to 1, y downwards. The view-space
    // direction through the point (z = 1, not normalised).
    D3DXVECTOR3 getCameraRay(float x, float y) const;
    // The same direction turned into world space; it starts at getPosition().
    D3DXVECTOR3 getWorldRay(float x, float y) const;
    // Left, right, top, bottom, near, far; inside is a x + b y + c z + d >= 0.
    void getPlanes(D3DXPLANE * planes, bool normalise) const;

protected:
    // view = inverse(camera matrix), view-projection = view * projection.
    void updateMatrices();

private:
    D3DXMATRIX mCameraMatrix;
    D3DXVECTOR3 mPosition;
    bool mPlainUpdate;
    D3DXMATRIX mProjectionMatrix;
    D3DXMATRIX mViewMatrix;
    D3DXMATRIX mViewProjectionMatrix;
    D3DXMATRIX mSpareMatrix;  // copied with the camera, otherwise unused
    float mFov;
    float mZNear;
    float mZFar;
    float mAspect;
    float mHorizontalExtent;  // half-width of the view at distance 1
    float mVerticalExtent;    // half-height of the view at distance 1
    D3DXVECTOR2 mViewportExtent;
};
