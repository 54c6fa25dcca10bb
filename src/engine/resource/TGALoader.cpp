/*
 * Loads an image file through D3DX into a one-level A8R8G8B8 texture in system memory on the
 * texture cache's device, locks level 0 read-only and exposes the locked bytes with a filled STGA
 * description. The lock lives in a LockedTexture shared by copies of the loader, so the pixel
 * pointer stays valid until the last copy reloads or is destroyed. load resets all state first, so
 * a throw or a false return leaves the loader empty.
 */
#include "engine/resource/TGALoader.h"

#include "engine/BaseError.h"
#include "engine/com_ptr.h"
#include "engine/console/Console.h"
#include "engine/resource/TextureBundle.h"

#include <d3d9.h>
#include <d3dx9.h>

// Level 0 of a texture, locked for reading until the last owner lets go.
class CTGALoader::LockedTexture {
public:
    // Locks the whole of level 0; EDXError when it cannot.
    LockedTexture(com_ptr<IDirect3DTexture9> texture, RECT const & whole) : mTexture(std::move(texture)) {
        // mLocked receives the pitch and pixel pointer; when this throws no object exists, so the
        // destructor never unlocks a texture that was not locked.
        HRESULT const hr = mTexture->LockRect(0, &mLocked, &whole, D3DLOCK_READONLY);
        if (FAILED(hr))
            THROW_DX_ERROR(hr, "TgaLoader: Can not lock DirectX texture Rect");
    }
    LockedTexture(LockedTexture const &) = delete;
    LockedTexture & operator=(LockedTexture const &) = delete;
    ~LockedTexture() {
        // A destructor must not throw: a failed unlock is only reported.
        HRESULT const hr = mTexture->UnlockRect(0);
        if (FAILED(hr))
            con::getChannel("error") << "TgaLoader: Can not unlock DirectX texture" << con::endl;
    }

    unsigned char const * bits() const { return static_cast<unsigned char const *>(mLocked.pBits); }

private:
    com_ptr<IDirect3DTexture9> mTexture;
    D3DLOCKED_RECT mLocked;
};

CTGALoader::CTGALoader() : mInfo(), mData(nullptr) {}

CTGALoader::CTGALoader(CTGALoader const & other) = default;

CTGALoader & CTGALoader::operator=(CTGALoader const & other) = default;

CTGALoader::~CTGALoader() = default;

bool CTGALoader::load(std::string const & path) {
    // Only this loader's share of the earlier lock goes; copies still holding it keep that texture
    // locked.
    mTexture.reset();
    mInfo = STGA();
    mData = nullptr;

    CTextureBundle * const textures = CSingleton<CTextureBundle>::mSingleInstance;
    if (!textures)
        THROW_DX_ERROR(D3DERR_INVALIDCALL, "TgaLoader: no texture cache to take the device from");

    IDirect3DTexture9 * created = nullptr;
    // One mip level, converted to A8R8G8B8, in the system-memory pool so that it can be locked for
    // reading.
    HRESULT hr = D3DXCreateTextureFromFileExA(textures->getDevice(), path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                              D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              nullptr, nullptr, &created);
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "TgaLoader: Cannot read terrain texture `" + path + "'");
    com_ptr<IDirect3DTexture9> texture(created);

    D3DSURFACE_DESC desc;
    hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        THROW_DX_ERROR(hr, "TgaLoader: Can not get DirectX texture level description");
    // D3DX may produce another format than asked for; the texture is then released on return and
    // the loader stays empty.
    if (desc.Format != D3DFMT_A8R8G8B8)
        return false;

    RECT const whole = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // The lock is taken before mData is read, and the holder keeps the texture's reference for as
    // long as the lock lasts.
    mTexture = std::make_shared<LockedTexture>(texture, whole);

    mData = mTexture->bits();
    mInfo.bytesPerPixel = 4;
    // Width times height times 4 bytes: 512 by 256 gives 524288.
    mInfo.imageSize = static_cast<int>(desc.Width * desc.Height * 4);
    mInfo.type = 2;
    mInfo.height = static_cast<int>(desc.Height);
    mInfo.width = static_cast<int>(desc.Width);
    // bpp holds 4 as well, the same value as bytesPerPixel.
    mInfo.bpp = 4;
    return true;
}
