#pragma once
// D3DX 9, as far as the engine uses it.
#include "d3dx9math.h"
#include "d3dx9mesh.h"
#include "d3dx9core.h"
#include "d3dx9shader.h"
#include "d3dx9effect.h"
#include "d3dx9xof.h"
#include "d3dx9tex.h"
