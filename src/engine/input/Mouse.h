#pragma once
// Turns the window's mouse messages into button, movement and wheel events
// for one listener. Positions are normalised to -1..1 over a region the game
// sets (normally the client size in pixels); the state can also be polled.
#include "engine/app/MsgProc.h"

#include <d3dx9.h>

class IMouseListener {
public:
    virtual ~IMouseListener() = 0;
    virtual void onLeftButton(bool pressed) = 0;
    virtual void onRightButton(bool pressed) = 0;
    virtual void onMiddleButton(bool pressed) = 0;
    virtual void onMove(float const & oldX, float const & oldY, float const & newX, float const & newY) = 0;
    // The wheel position in notches (120 units of the raw delta make one).
    virtual void onWheel(float const & oldValue, float const & newValue) = 0;
};

inline IMouseListener::~IMouseListener() {}

class CMouse : public IMsgProc {
public:
    CMouse();
    CMouse(CMouse const &) = default;
    CMouse & operator=(CMouse const &) = default;

    // Double clicks and other messages are ignored.
    void onMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void setRegion(float width, float height);
    // Not owned; null stops the events.
    void setListener(IMouseListener * listener) const { mListener = listener; }

    bool isMouseLPressed() const { return mLeft; }
    bool isMouseRPressed() const { return mRight; }
    bool isMouseMPressed() const { return mMiddle; }
    float getMouseX() const { return mX; }
    float getMouseY() const { return mY; }
    // Client coordinates of the last move; negative while the mouse is
    // captured to the left of or above the client area.
    short getMouseScreenX() const { return mScreenX; }
    short getMouseScreenY() const { return mScreenY; }
    // From pixels of the region to -1..1.
    D3DXVECTOR2 convertFromScreenCoords(D3DXVECTOR2 const & screen);

private:
    void setButton(bool & button, bool pressed, void (IMouseListener::*report)(bool));

    float mX;
    float mY;
    float mWheel;
    bool mLeft;
    bool mRight;
    bool mMiddle;
    float mRegionWidth;
    float mRegionHeight;
    short mScreenX;
    short mScreenY;
    short mWheelDelta;
    // The raw wheel deltas summed, so that parts of a notch add up exactly.
    long mWheelTotal;
    mutable IMouseListener * mListener;
};
