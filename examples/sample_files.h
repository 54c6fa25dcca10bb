#pragma once
// The sample game's data files, written as its tools would have made them.
#include <d3d9.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sample {

// A text file, its directories made first.
void writeText(std::string const & path, char const * text);
// Where the game's own scripts may be replaced: a script found as
// <directory>/scripts/<name> is used in place of the built-in one (a
// modder's copy, or a damaged one to see what the game says about it).
void setScriptDirectory(std::string const & directory);
// The text of scripts/<name>: the replacement when there is one, else builtIn.
std::string scriptText(std::string const & name, char const * builtIn);
// A volume of files (name, contents) in the root directory, each stored
// as one zlib stream, not enciphered.
void writeVolume(std::string const & path, std::vector<std::pair<std::string, std::string>> const & files);
// A one-level DDS texture of one colour.
void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height, D3DCOLOR colour);
// A one-level DDS texture whose texels the function gives.
void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height,
                  std::function<D3DCOLOR(UINT x, UINT y)> const & texel);

}  // namespace sample
