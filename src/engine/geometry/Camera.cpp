/*
 * Keeps a camera's world matrix and projection and derives from them the view matrix (the inverse
 * of the camera matrix) and the view-projection matrix. setCameraMatrix, setProjectionMatrix and
 * setProjectionParams each rerun updateMatrices, so the derived pair stays in step with what was
 * set. The projection setters also store the half-size of the view at distance 1; getCameraRay and
 * getWorldRay scale screen coordinates by it. getPlanes reads the frustum straight from the
 * view-projection matrix.
 */
#include "engine/geometry/Camera.h"

#include <cmath>

CCamera::CCamera()
    : mPosition(0.0f, 0.0f, 0.0f),
      mPlainUpdate(false),
      mFov(0.0f),
      mZNear(0.0f),
      mZFar(0.0f),
      mAspect(0.0f),
      mHorizontalExtent(0.0f),
      mVerticalExtent(0.0f),
      mViewportExtent(0.0f, 0.0f) {
    D3DXMatrixIdentity(&mCameraMatrix);
    D3DXMatrixIdentity(&mProjectionMatrix);
    D3DXMatrixIdentity(&mViewMatrix);
    D3DXMatrixIdentity(&mViewProjectionMatrix);
    mSpareMatrix = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Default projection: a field of view of pi/2, aspect 1.3 and planes at 10 and 1000. Since
    // cot(pi/4) = 1, this gives a vertical extent of 1 and a horizontal extent of 1.3.
    setProjectionParams(1.5707964f, 1.3f, 10.0f, 1000.0f);
}

CCamera::~CCamera() = default;

void CCamera::update(CFrameTime const &) {}

void CCamera::lua_serialize(luabind::object &, bool) {}

void CCamera::updateMatrices() {
    // A singular camera matrix leaves the previous view.
    D3DXMatrixInverse(&mViewMatrix, nullptr, &mCameraMatrix);
    // With row vectors, a world point goes through the view first and then the projection.
    D3DXMatrixMultiply(&mViewProjectionMatrix, &mViewMatrix, &mProjectionMatrix);
}

void CCamera::setCameraMatrix(D3DXMATRIX const & matrix) {
    mCameraMatrix = matrix;
    updateMatrices();
}

void CCamera::setProjectionMatrix(D3DXMATRIX const & matrix) {
    mProjectionMatrix = matrix;
    updateMatrices();
}

void CCamera::setProjectionParams(float fov, float aspect, float zNear, float zFar) {
    D3DXMatrixPerspectiveFovLH(&mProjectionMatrix, fov, aspect, zNear, zFar);
    mFov = fov;
    mAspect = aspect;
    mZNear = zNear;
    mZFar = zFar;
    // _11 and _22 are the projection's x and y scales, so their inverses are the half-size of the
    // view at z = 1. For example, fov pi/2 gives _22 = 1 and aspect 1.3 gives _11 = 1/1.3, so the
    // extents are 1.3 and 1.
    mHorizontalExtent = 1.0f / mProjectionMatrix._11;
    mVerticalExtent = 1.0f / mProjectionMatrix._22;
    updateMatrices();
}

void CCamera::setProjectionParams2(float width, float height, float zNear, float zFar, float shearX, float shearY,
                                   float perspX, float perspY) {
    D3DXMATRIX ortho, shear, perspective;
    D3DXMatrixOrthoLH(&ortho, width, height, zNear, zFar);
    D3DXMatrixIdentity(&shear);
    // With row vectors, _31 and _32 add shearX times z to x and shearY times z to y.
    shear._31 = shearX;
    shear._32 = shearY;
    shear._33 = 1.0f;
    shear._34 = 0.0f;
    D3DXMatrixIdentity(&perspective);
    // _14 and _24 make w = 1 + perspX x + perspY y.
    perspective._14 = perspX;
    perspective._24 = perspY;
    // Applied in order: shear, then the perspective term, then the orthographic scaling. _11 stays
    // 2 / width, so the horizontal extent comes out as width / 2 (800 wide gives 400).
    mProjectionMatrix = shear * perspective * ortho;
    // Zero marks this projection as having no field of view.
    mFov = 0.0f;
    mZNear = zNear;
    mZFar = zFar;
    mAspect = width / height;
    mHorizontalExtent = 1.0f / mProjectionMatrix._11;
    mVerticalExtent = 1.0f / mProjectionMatrix._22;
}

D3DXVECTOR3 CCamera::getPosition() const {
    return D3DXVECTOR3(mCameraMatrix._41, mCameraMatrix._42, mCameraMatrix._43);
}

D3DXMATRIX CCamera::getWorldViewMatrix(D3DXMATRIX const & world) const { return world * mViewMatrix; }

void CCamera::setDeviceTransforms(IDirect3DDevice9 & device, bool view, bool projection) const {
    if (view) device.SetTransform(D3DTS_VIEW, &mViewMatrix);
    if (projection) device.SetTransform(D3DTS_PROJECTION, &mProjectionMatrix);
}

D3DXVECTOR3 CCamera::getCameraRay(float x, float y) const {
    // y is negated because screen y grows downwards while view y grows upwards. With the default
    // extents, x = 1, y = 0 gives (1.3, 0, 1).
    return D3DXVECTOR3(x * mHorizontalExtent, -(y * mVerticalExtent), 1.0f);
}

D3DXVECTOR3 CCamera::getWorldRay(float x, float y) const {
    D3DXMATRIX rotation = mCameraMatrix;
    // Zeroing the translation row makes the ray transform as a direction, turned only by the rest
    // of the camera matrix.
    rotation._41 = rotation._42 = rotation._43 = 0.0f;
    D3DXVECTOR3 const ray = getCameraRay(x, y);
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &ray, &rotation);
    return world;
}

void CCamera::getPlanes(D3DXPLANE * planes, bool normalise) const {
    D3DXMATRIX const & m = mViewProjectionMatrix;
    auto column = [&m](int c) { return D3DXPLANE(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); };
    auto add = [](D3DXPLANE const & p, D3DXPLANE const & q) {
        return D3DXPLANE(p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d);
    };
    // Each column of the view-projection matrix gives one clip coordinate of a world point as a
    // dot product. Each plane is therefore a sum or difference of columns where a clip coordinate
    // meets its bound against w.
    D3DXPLANE const c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    planes[0] = add(c4, c1);
    planes[1] = add(c4, -c1);
    planes[2] = add(c4, -c2);
    planes[3] = add(c4, c2);
    // Near is z >= 0 on its own because Direct3D clip depth starts at 0, not at -w.
    planes[4] = c3;
    planes[5] = add(c4, -c3);
    if (!normalise) return;
    // Dividing by the normal's length makes a x + b y + c z + d a signed distance in world units.
    // planes must hold six entries.
    for (int i = 0; i < 6; ++i) {
        D3DXPLANE & p = planes[i];
        p *= 1.0f / std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    }
}
