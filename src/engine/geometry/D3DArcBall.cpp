/*
 * Turns Windows mouse messages into a rotation and a translation. A left drag maps the press point
 * and the current point onto a unit ball and rotates by the arc between them, composed onto the
 * rotation held at the press. Right and middle drags add translation deltas scaled by the
 * translation radius and the window size. SetWindow gives the size the ball mapping divides by.
 * Callers read the results through the matrix getters after each message.
 */
#include "engine/geometry/D3DArcBall.h"

#include <cmath>

// Until SetWindow is called the ball acts on a 640 x 480 window, so that
// early mouse messages divide by nothing unset.
CD3DArcBall::CD3DArcBall()
    : width(640), height(480), radius(1.0f), lastMouseX(0), lastMouseY(0), vDown(0, 0, 1) {
    Init();
}

void CD3DArcBall::Init() {
    D3DXQuaternionIdentity(&qDown);
    D3DXQuaternionIdentity(&qNow);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matRotationDelta);
    D3DXMatrixIdentity(&matTranslation);
    D3DXMatrixIdentity(&matTranslationDelta);
    dragging = false;
    rightHanded = false;
    radiusTranslation = 1.0f;
}

void CD3DArcBall::SetWindow(int width_, int height_, float radius_) {
    width = width_;
    height = height_;
    radius = radius_;
}

D3DXVECTOR3 CD3DArcBall::ScreenToVector(int x, int y) const {
    // The window centre maps to 0, and a point that is radius times half the window size away maps
    // to 1. For example, with 640 x 480 and radius 1, x = 0 gives sx = 320 / 320 = 1. sx grows to
    // the left of the centre and sy grows below it.
    float sx = static_cast<float>(width / 2 - x) / (radius * width * 0.5f);
    float sy = static_cast<float>(y - height / 2) / (radius * height * 0.5f);
    if (rightHanded) {
        sx = -sx;
        sy = -sy;
    }
    float sz = 0.0f;
    float const mag = sx * sx + sy * sy;
    // Outside the ball, the point is pulled onto the rim with z = 0. Inside, z lifts it onto the
    // sphere, so the vector has unit length either way.
    if (mag > 1.0f) {
        float const scale = 1.0f / std::sqrt(mag);
        sx *= scale;
        sy *= scale;
    } else {
        sz = std::sqrt(1.0f - mag);
    }
    return D3DXVECTOR3(sx, sy, sz);
}

namespace {

// The rotation taking one point of the unit ball to another, through the
// half-way vector (which makes the quaternion unit length).
D3DXQUATERNION rotationBetween(D3DXVECTOR3 const & from, D3DXVECTOR3 const & to) {
    // For unit vectors, the cross product with the half-way vector has length sin(angle/2) and the
    // dot product is cos(angle/2), so the quaternion turns by the full angle.
    D3DXVECTOR3 halfway = from + to;
    D3DXVec3Normalize(&halfway, &halfway);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &halfway);
    return D3DXQUATERNION(axis.x, axis.y, axis.z, D3DXVec3Dot(&from, &halfway));
}

}  // namespace

LRESULT CD3DArcBall::HandleMouseMessages(HWND, unsigned message, unsigned wParam, long lParam, bool ignore) {
    // The cast to short keeps coordinates left of or above the window negative.
    int const x = static_cast<short>(LOWORD(lParam));
    int const y = static_cast<short>(HIWORD(lParam));
    if (ignore) {
        lastMouseX = x;
        lastMouseY = y;
        return FALSE;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        dragging = true;
        vDown = ScreenToVector(x, y);
        // The rotation at the press is the base that every later move of this drag composes onto.
        qDown = qNow;
        lastMouseX = x;
        lastMouseY = y;
        return TRUE;
    case WM_LBUTTONUP:
        dragging = false;
        return TRUE;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        lastMouseX = x;
        lastMouseY = y;
        return TRUE;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON) {
            if (dragging) {
                D3DXQUATERNION const q = rotationBetween(vDown, ScreenToVector(x, y));
                // q is measured from the press point, not from the last move, so matRotationDelta
                // holds the whole change since the press.
                D3DXQuaternionMultiply(&qNow, &qDown, &q);
                D3DXMatrixRotationQuaternion(&matRotationDelta, &q);
            } else {
                // With the left button held but no press seen, nothing rotates on this move.
                // Setting dragging makes later moves rotate from the stored press point.
                D3DXMatrixIdentity(&matRotationDelta);
            }
            D3DXMatrixRotationQuaternion(&matRotation, &qNow);
            dragging = true;
        } else if (wParam & (MK_RBUTTON | MK_MBUTTON)) {
            float const dy = static_cast<float>(lastMouseY - y) * radiusTranslation / static_cast<float>(height);
            if (wParam & MK_RBUTTON) {
                // For example, with width 640 and translation radius 1, moving 64 pixels right
                // makes lastMouseX - x = -64, so dx = -64 / 640 * -2 = 0.2.
                float const dx =
                    radiusTranslation * static_cast<float>(lastMouseX - x) / static_cast<float>(width) * -2.0f;
                D3DXMatrixTranslation(&matTranslationDelta, dx, dy * 2.0f, 0.0f);
            } else {
                // The middle button moves along z by five times the vertical mouse motion. If both
                // buttons are held, the right button takes precedence.
                D3DXMatrixTranslation(&matTranslationDelta, 0.0f, 0.0f, dy * 5.0f);
            }
            // Deltas accumulate: each new delta is applied after the translation so far.
            D3DXMatrixMultiply(&matTranslation, &matTranslation, &matTranslationDelta);
        }
        lastMouseX = x;
        lastMouseY = y;
        return TRUE;
    }
    return FALSE;
}
