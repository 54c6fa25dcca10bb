#pragma once
// Message crackers: coordinates in mouse messages are signed 16-bit values.
#include <windows.h>

#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
