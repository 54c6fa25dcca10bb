#pragma once
// Names and descriptions of DirectX result codes, for messages.
#include "windows.h"

// The symbolic name of a result code ("D3DERR_DEVICELOST"), or "Unknown".
const char * WINAPI DXGetErrorString9A(HRESULT hr);
// A sentence describing a result code, or "n/a".
const char * WINAPI DXGetErrorDescription9A(HRESULT hr);

#define DXGetErrorString9 DXGetErrorString9A
#define DXGetErrorDescription9 DXGetErrorDescription9A
