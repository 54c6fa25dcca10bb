#include "engine/DXUtil.h"

// The cursor's bitmaps are read through GDI, which the layer does not offer
// yet; until it does the device keeps the cursor it has.
HRESULT setDeviceCursor(IDirect3DDevice9 *, HCURSOR, bool) { return E_NOTIMPL; }
