#pragma once
// Mouse-driven rotation (left button) and translation (right and middle
// buttons) of an object, for tools and debugging views.
#include <windows.h>
#include <d3dx9.h>

class CD3DArcBall {
public:
    CD3DArcBall();

    // Identity rotation and translation, not dragging, left-handed.
    void Init();
    void SetWindow(int width, int height, float radius);
    void SetRadius(float radius) { radiusTranslation = radius; }
    void SetRightHanded(BOOL rightHanded) { this->rightHanded = rightHanded != FALSE; }

    // TRUE for the mouse messages it handles; with ignore set only the
    // position is remembered.
    LRESULT HandleMouseMessages(HWND window, unsigned message, unsigned wParam, long lParam, bool ignore = false);

    D3DXMATRIX const * GetRotationMatrix() const { return &matRotation; }
    D3DXMATRIX const * GetRotationDeltaMatrix() const { return &matRotationDelta; }
    D3DXMATRIX const * GetTranslationMatrix() const { return &matTranslation; }
    D3DXMATRIX const * GetTranslationDeltaMatrix() const { return &matTranslationDelta; }
    BOOL IsBeingDragged() const { return dragging ? TRUE : FALSE; }

private:
    // The point of the ball under a window position; outside the ball, the
    // nearest point of its rim.
    D3DXVECTOR3 ScreenToVector(int x, int y) const;

    int width;
    int height;
    float radius;
    float radiusTranslation;
    D3DXQUATERNION qDown;
    D3DXQUATERNION qNow;
    D3DXMATRIX matRotation;
    D3DXMATRIX matRotationDelta;
    D3DXMATRIX matTranslation;
    D3DXMATRIX matTranslationDelta;
    bool dragging;
    bool rightHanded;
    int lastMouseX;
    int lastMouseY;
    D3DXVECTOR3 vDown;
};
