#include "engine/DXUtil.h"

HRESULT setDeviceCursor(IDirect3DDevice9 *, HCURSOR, bool) { return E_NOTIMPL; }
