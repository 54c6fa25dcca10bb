#pragma once
// Something that is shown every message of the game's window procedure.
#include <windows.h>

class IMsgProc {
public:
    virtual ~IMsgProc() = 0;
    virtual void onMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

inline IMsgProc::~IMsgProc() {}
