#pragma once
// The sample game's data files, written as its tools would have made them.
#include <d3d9.h>

#include <string>
#include <utility>
#include <vector>

namespace sample {

// A text file, its directories made first.
void writeText(std::string const & path, char const * text);
// A volume of files (name, contents) in the root directory, each stored
// as one zlib stream, not enciphered.
void writeVolume(std::string const & path, std::vector<std::pair<std::string, std::string>> const & files);
// A one-level DDS texture of one colour.
void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height, D3DCOLOR colour);

}  // namespace sample
