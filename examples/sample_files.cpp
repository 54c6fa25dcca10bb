#include "sample_files.h"

#include <d3dx9.h>

#include <filesystem>
#include <fstream>

namespace sample {

void writeText(std::string const & path, char const * text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writeTexture(IDirect3DDevice9 & device, std::string const & path, UINT width, UINT height, D3DCOLOR colour) {
    IDirect3DTexture9 * texture = nullptr;
    if (FAILED(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) static_cast<DWORD *>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
        texture->UnlockRect(0);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr);
    texture->Release();
}

}  // namespace sample
