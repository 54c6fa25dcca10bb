#pragma once
// D3DX 9, as far as the engine uses it.
#include "d3dx9math.h"
#include "d3dx9mesh.h"
