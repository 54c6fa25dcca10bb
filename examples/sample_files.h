#pragma once
// The sample game's data files, written as its tools would have made them.
#include <d3d9.h>

#include <string>

namespace sample {

// A text file, its directories made first.
void writeText(std::string const & path, char const * text);
// A one-level DDS texture of one colour.
void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height, D3DCOLOR colour);

}  // namespace sample
