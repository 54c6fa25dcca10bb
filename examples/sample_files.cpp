/*
 * Writes the sample game's data files and finds replacement scripts: text files, zlib-packed
 * volumes and one-level DDS textures, each making its parent directories first. The script
 * directory lives in one function-local string that setScriptDirectory sets and scriptText reads.
 */
#include "sample_files.h"

#include <d3dx9.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sample {

void writeText(std::string const & path, char const * text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed write shows at flush and becomes a runtime_error naming the path.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

namespace {
// Function-local, so it exists before its first use; empty means no replacement is looked for.
std::string & scriptDirectory() {
    static std::string directory;
    return directory;
}
}  // namespace

void setScriptDirectory(std::string const & directory) { scriptDirectory() = directory; }

// Reads the replacement whole; with no directory set, or a file that does not open, builtIn is
// returned.
std::string scriptText(std::string const & name, char const * builtIn) {
    if (!scriptDirectory().empty()) {
        std::ifstream replacement(scriptDirectory() + "/scripts/" + name, std::ios::binary);
        if (replacement)
            return std::string((std::istreambuf_iterator<char>(replacement)), std::istreambuf_iterator<char>());
    }
    return builtIn;
}

void writeVolume(std::string const & path, std::vector<std::pair<std::string, std::string>> const & files) {
    // The file table as text (unpacked size, stored size, name per file),
    // its end mark and a gap byte, then the stored streams in table order.
    std::string table, data;
    for (auto const & file : files) {
        uLongf stored = compressBound(static_cast<uLong>(file.second.size()));
        std::string packed(stored, '\0');
        Bytef const * const source = reinterpret_cast<Bytef const *>(file.second.data());
        // Each file is packed at Z_BEST_COMPRESSION; a zlib error throws, naming the file and the
        // volume.
        if (compress2(reinterpret_cast<Bytef *>(&packed[0]), &stored, source, static_cast<uLong>(file.second.size()),
                      Z_BEST_COMPRESSION) != Z_OK)
            throw std::runtime_error("cannot pack " + file.first + " into " + path);
        packed.resize(stored);
        table += std::to_string(file.second.size()) + "\n" + std::to_string(stored) + "\n" + file.first + "\n";
        data += packed;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << table << '|' << '\x5a' << data;
}

void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height, D3DCOLOR colour) {
    // Every texel gets the same colour, through the general overload.
    writeTexture(device, path, width, height, [colour](UINT, UINT) { return colour; });
}

void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height,
                  std::function<D3DCOLOR(UINT x, UINT y)> const & texel) {
    IDirect3DTexture9 * texture = nullptr;
    // If the device cannot create the texture, no file is written.
    if (FAILED(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) static_cast<DWORD *>(locked.pBits)[y * locked.Pitch / 4 + x] = texel(x, y);
        texture->UnlockRect(0);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr);
    texture->Release();
}

}  // namespace sample
