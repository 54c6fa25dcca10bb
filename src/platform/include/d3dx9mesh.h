#pragma once
// D3DX mesh helpers, as far as the engine uses them.
#include "d3d9.h"

// Bytes of one vertex of a flexible vertex format.
UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf);
