/*
 * Keeps the last mouse position, button states and wheel position, and reports each change to one
 * listener. onMsgProc maps client pixels to -1..1 using the region stored by setRegion, and it
 * sends button changes through setButton so that only real transitions are reported.
 */
#include "engine/input/Mouse.h"

// A region of 1 by 1 keeps the divisions finite until setRegion is called.
CMouse::CMouse()
    : mX(0.0f), mY(0.0f), mWheel(0.0f), mLeft(false), mRight(false), mMiddle(false), mRegionWidth(1.0f),
      mRegionHeight(1.0f), mScreenX(0), mScreenY(0), mWheelDelta(0), mWheelTotal(0), mListener(nullptr) {}

void CMouse::setRegion(float width, float height) {
    mRegionWidth = width;
    mRegionHeight = height;
}

D3DXVECTOR2 CMouse::convertFromScreenCoords(D3DXVECTOR2 const & screen) {
    float halfWidth = 0.5f * mRegionWidth;
    float halfHeight = 0.5f * mRegionHeight;
    // With a width of 800, pixel 0 gives -1, pixel 400 gives 0 and pixel 800 gives 1, which is the
    // same mapping the move handler uses.
    return D3DXVECTOR2((screen.x - halfWidth) / halfWidth, (screen.y - halfHeight) / halfHeight);
}

void CMouse::setButton(bool & button, bool pressed, void (IMouseListener::*report)(bool)) {
    if (button != pressed && mListener) (mListener->*report)(pressed);
    button = pressed;
}

void CMouse::onMsgProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE: {
        // Coordinates are signed: a captured mouse reports positions left of
        // and above the client area as negative numbers.
        mScreenX = static_cast<short>(LOWORD(lParam));
        mScreenY = static_cast<short>(HIWORD(lParam));
        float oldX = mX, oldY = mY;
        mX = mScreenX / mRegionWidth * 2.0f - 1.0f;
        mY = mScreenY / mRegionHeight * 2.0f - 1.0f;
        // A move message carries the button flags, so a press or release whose own message was
        // missed is still reported, and it is reported before the move event.
        setButton(mLeft, (wParam & MK_LBUTTON) != 0, &IMouseListener::onLeftButton);
        setButton(mRight, (wParam & MK_RBUTTON) != 0, &IMouseListener::onRightButton);
        setButton(mMiddle, (wParam & MK_MBUTTON) != 0, &IMouseListener::onMiddleButton);
        if ((mX != oldX || mY != oldY) && mListener) mListener->onMove(oldX, oldY, mX, mY);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        setButton(mLeft, message == WM_LBUTTONDOWN, &IMouseListener::onLeftButton);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        setButton(mRight, message == WM_RBUTTONDOWN, &IMouseListener::onRightButton);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        setButton(mMiddle, message == WM_MBUTTONDOWN, &IMouseListener::onMiddleButton);
        break;
    case WM_MOUSEWHEEL: {
        mWheelDelta = static_cast<short>(HIWORD(wParam));
        float oldWheel = mWheel;
        // Deltas smaller than a notch (high-resolution wheels) add up.
        mWheelTotal += mWheelDelta;
        // Three deltas of 40 give a total of 120 and a wheel value of 1.0.
        mWheel = static_cast<float>(mWheelTotal) / WHEEL_DELTA;
        if (mWheelDelta != 0 && mListener) mListener->onWheel(oldWheel, mWheel);
        break;
    }
    default:
        break;
    }
}
