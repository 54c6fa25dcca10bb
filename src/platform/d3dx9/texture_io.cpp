// D3DX texture loading and saving on top of the image codecs and the
// reference device. Decoding and resampling happen before anything is
// created, so a bad file leaves no half-made texture behind.
#include <d3dx9.h>
#include <windows.h>

#include "d3d9/resources.h"
#include "d3dx9/image/image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace img = platform::d3dx9::image;

namespace {

// Reads a whole file into out and always closes the handle. An empty file gives an empty vector
// and S_OK; a short read gives D3DXERR_INVALIDDATA.
HRESULT readWholeFile(LPCSTR path, std::vector<std::uint8_t> & out) {
    if (!path) return D3DERR_INVALIDCALL;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    HRESULT result = S_OK;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        result = HRESULT_FROM_WIN32(GetLastError());
    } else if (size.QuadPart > 0x7fffffff) {
        result = E_OUTOFMEMORY;
    } else {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        // ReadFile is skipped for an empty file.
        if (!out.empty() && (!ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) ||
                             read != out.size()))
            result = D3DXERR_INVALIDDATA;
    }
    CloseHandle(file);
    return result;
}

// A whole image file; an empty one is no image.
HRESULT readImageFile(LPCSTR path, std::vector<std::uint8_t> & out) {
    HRESULT const hr = readWholeFile(path, out);
    if (FAILED(hr)) return hr;
    return out.empty() ? D3DXERR_INVALIDDATA : D3D_OK;
}

// Runs image work, turning what it throws into a result: bad image data
// gives badImage.
template <typename Work>
HRESULT imageWork(HRESULT badImage, Work work) {
    // Only these three kinds are mapped; any other exception propagates to the caller.
    try {
        return work();
    } catch (img::ImageError const &) {
        return badImage;
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    } catch (std::exception const &) {
        return E_FAIL;
    }
}

// CREATE_ALWAYS replaces an existing file. A write shorter than the buffer counts as a failure.
HRESULT writeWholeFile(LPCSTR path, std::vector<std::uint8_t> const & bytes) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    bool const ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    HRESULT const result = ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
    return result;
}

// A null out is allowed. Enum values are carried over by cast, so the image library's enumerators
// must share the D3D numbering.
void fillInfo(img::ImageInfo const & info, D3DXIMAGE_INFO * out) {
    if (!out) return;
    out->Width = info.width;
    out->Height = info.height;
    out->Depth = info.depth;
    out->MipLevels = info.mipLevels;
    out->Format = static_cast<D3DFORMAT>(info.format);
    out->ResourceType = static_cast<D3DRESOURCETYPE>(info.resourceType);
    out->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(info.fileFormat);
}

img::ImageInfo infoOf(img::Image const & image, img::FileFormat fileFormat) {
    img::ImageInfo info;
    info.width = image.width;
    info.height = image.height;
    info.mipLevels = image.levelCount;
    info.format = image.format;
    info.resourceType = image.isCube() ? img::ResourceType::CubeTexture : img::ResourceType::Texture;
    info.fileFormat = fileFormat;
    return info;
}

// Smallest power of two not below v: 300 gives 512 and 0 gives 1. It stops at 2^31 instead of
// overflowing.
UINT powerOfTwoAtLeast(UINT v) {
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// The low 16 bits hold the filter type and must lie between NONE and BOX; flag bits above are not
// checked. D3DX_DEFAULT passes as a whole.
bool validFilter(DWORD filter) {
    DWORD const type = filter & 0xffff;
    return filter == D3DX_DEFAULT || (type >= D3DX_FILTER_NONE && type <= D3DX_FILTER_BOX);
}

// The cast relies on img::Filter sharing the D3DX_FILTER type values.
img::Filter filterOf(DWORD filter, img::Filter fallback) {
    if (filter == D3DX_DEFAULT) return fallback;
    return static_cast<img::Filter>(filter & 0xffff);
}

// What the device offers: caps and the formats it takes for a resource type.
class DeviceFormats {
public:
    // The results of these queries are not checked, so a failed call leaves the zero or default
    // values. The reference GetDirect3D hands out is released in the destructor; copies are
    // deleted so that release happens once.
    explicit DeviceFormats(IDirect3DDevice9 * device) {
        device->GetDeviceCaps(&caps);
        D3DDEVICE_CREATION_PARAMETERS parameters{};
        device->GetCreationParameters(&parameters);
        adapter_ = parameters.AdapterOrdinal;
        type_ = parameters.DeviceType;
        D3DDISPLAYMODE mode{};
        device->GetDisplayMode(0, &mode);
        display_ = mode.Format;
        device->GetDirect3D(&d3d_);
    }
    ~DeviceFormats() {
        if (d3d_) d3d_->Release();
    }
    DeviceFormats(DeviceFormats const &) = delete;
    DeviceFormats & operator=(DeviceFormats const &) = delete;

    // A format must be one the image code can convert and one CheckDeviceFormat accepts; only the
    // render-target and depth-stencil usage bits are passed on.
    bool supports(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage) const {
        return d3d_ && img::isConvertible(format) &&
               SUCCEEDED(d3d_->CheckDeviceFormat(adapter_, type_, display_,
                                                 usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), type, format));
    }

    // Public so that planFor can read the size and mipmap caps.
    D3DCAPS9 caps{};

private:
    IDirect3D9 * d3d_ = nullptr;
    UINT adapter_ = 0;
    D3DDEVTYPE type_ = D3DDEVTYPE_HAL;
    D3DFORMAT display_ = D3DFMT_UNKNOWN;
};

// The requested format, or the file's; when the device does not take it,
// the nearest common format with or without alpha as the source has it.
D3DFORMAT chooseFormat(D3DFORMAT requested, img::Format source, DeviceFormats const & device, D3DRESOURCETYPE type,
                       DWORD usage) {
    DWORD const r = static_cast<DWORD>(requested);
    // UNKNOWN, FROM_FILE and D3DX_DEFAULT all mean the file's own format.
    D3DFORMAT const wanted = (r == D3DFMT_UNKNOWN || r == static_cast<DWORD>(D3DFMT_FROM_FILE) || r == D3DX_DEFAULT)
                                 ? static_cast<D3DFORMAT>(source)
                                 : requested;
    if (device.supports(wanted, type, usage)) return wanted;
    // Alpha is judged from the wanted format when the image code knows it, otherwise from the
    // file's format.
    bool const alpha = img::isConvertible(wanted) ? img::hasAlpha(wanted) : img::hasAlpha(source);
    static D3DFORMAT const withAlpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8};
    static D3DFORMAT const opaque[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A8R8G8B8};
    // Candidates are tried in order; the last entry of each list has the opposite alpha handling,
    // as a final fallback.
    for (D3DFORMAT candidate : alpha ? withAlpha : opaque)
        if (device.supports(candidate, type, usage)) return candidate;
    // Callers turn D3DFMT_UNKNOWN into D3DERR_NOTAVAILABLE.
    return D3DFMT_UNKNOWN;
}

UINT chooseSide(UINT requested, UINT file, bool powerOfTwo, UINT maximum) {
    // For a 300-pixel file side: default gives 512, NONPOW2 or FROM_FILE gives 300 (512 when the
    // device needs powers of two), and a device maximum of 256 caps either at 256. A non-zero
    // request other than these markers is taken as given.
    UINT side = (requested == 0 || requested == D3DX_DEFAULT) ? powerOfTwoAtLeast(file)
                : (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) ? file
                                                                                     : requested;
    if (powerOfTwo) side = powerOfTwoAtLeast(side);
    if (maximum && side > maximum) side = maximum;
    return std::min(side, img::maxDimension);
}

// The largest texture the device reports, within what any reader takes. A
// JPG picture beyond it is refused rather than decoded and shrunk.
img::SizeLimit textureLimit(IDirect3DDevice9 * device) {
    D3DCAPS9 caps{};
    img::SizeLimit limit;
    // If the caps cannot be read, the readers' own limit stands; a zero cap is ignored.
    if (FAILED(device->GetDeviceCaps(&caps))) return limit;
    if (caps.MaxTextureWidth) limit.width = std::min<std::uint32_t>(caps.MaxTextureWidth, limit.width);
    if (caps.MaxTextureHeight) limit.height = std::min<std::uint32_t>(caps.MaxTextureHeight, limit.height);
    return limit;
}

UINT chooseLevels(UINT requested, img::Image const & source, UINT width, UINT height, D3DCAPS9 const & caps) {
    // Without mipmap support only the top level is made, whatever was requested.
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) return 1;
    UINT const full = img::fullMipCount(width, height);
    if (requested == 0 || requested == D3DX_DEFAULT) return full;
    // FROM_FILE keeps the file's level count, but never more than a full chain.
    if (requested == D3DX_FROM_FILE) return std::min(source.levelCount, full);
    return std::min(requested, full);
}

// The texture to create and how to fill it. The filter defaults match the fallbacks filterOf is
// given.
struct Plan {
    UINT width = 0, height = 0, levels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    img::Filter filter = img::Filter::Triangle;
    img::Filter mipFilter = img::Filter::Box;
    D3DCOLOR colourKey = 0;
};

// Exact 32-bit ARGB matches become transparent black; alpha is part of the match, so key
// 0xFF000000 hits only opaque black. Key 0 turns keying off.
void applyColourKey(std::vector<std::uint32_t> & pixels, D3DCOLOR key) {
    if (!key) return;
    for (std::uint32_t & p : pixels)
        if (p == key) p = 0;
}

// The levels of one face of the new resource. File levels of the right size
// are used (converted if need be); the others are resampled from the level
// above with the mip filter, or left empty when mip filtering is off.
std::vector<img::Level> buildFace(img::Image & source, std::uint32_t face, Plan const & plan) {
    img::Format const format = plan.format;
    bool const sameSize = source.width == plan.width && source.height == plan.height;
    // Levels are moved out unchanged only when size and format match and no key applies; moving
    // empties the source level, so each face is built once.
    bool const keep = sameSize && format == source.format && plan.colourKey == 0;
    std::vector<img::Level> levels;
    // Cleared after a moved level; the mip step below then decodes that level again before
    // resampling.
    std::vector<std::uint32_t> above;  // pixels of the previous level, when known
    bool filling = true;
    for (UINT i = 0; i < plan.levels; ++i) {
        UINT const w = std::max(1u, plan.width >> i), h = std::max(1u, plan.height >> i);
        // File levels are used only when the top size matches the plan; after a resize, every
        // smaller level is regenerated.
        if (sameSize && i < source.levelCount) {
            img::Level & stored = source.level(face, i);
            if (keep) {
                levels.push_back(std::move(stored));
                above.clear();
            } else {
                above = img::toArgb(source.format, stored);
                applyColourKey(above, plan.colourKey);
                levels.push_back(img::fromArgb(format, above.data(), w, h));
            }
            continue;
        }
        if (i == 0) {
            std::vector<std::uint32_t> pixels = img::toArgb(source.format, source.level(face, 0));
            // The key is applied before resampling, so keyed pixels are filtered as transparent.
            applyColourKey(pixels, plan.colourKey);
            above = img::resize(pixels.data(), source.width, source.height, w, h, plan.filter);
            levels.push_back(img::fromArgb(format, above.data(), w, h));
            continue;
        }
        // Once a level is left empty, filling stays false and every later level is empty too.
        if (!filling || plan.mipFilter == img::Filter::None) {
            filling = false;
            levels.push_back(img::makeLevel(format, w, h));
            continue;
        }
        img::Level const & previous = levels.back();
        if (above.empty()) above = img::toArgb(format, previous);
        // Each level is resampled from the one above it; a 256×64 plan makes level 3 32×8.
        above = img::resize(above.data(), previous.width, previous.height, w, h, plan.mipFilter);
        levels.push_back(img::fromArgb(format, above.data(), w, h));
    }
    return levels;
}

HRESULT copyIntoSurface(IDirect3DSurface9 * target, img::Level const & level, D3DFORMAT format) {
    // Writes straight into the platform surface's memory, so the pool and lock flags do not
    // matter; any other surface gives E_FAIL.
    auto * surface = dynamic_cast<platform::d3d9::Surface *>(target);
    if (!surface) return E_FAIL;
    // Rows come from rowCount, so compressed formats copy block rows. Taking the smaller count and
    // pitch keeps either buffer from being overrun.
    UINT const rows = std::min<UINT>(surface->rows(), img::rowCount(format, level.height));
    std::size_t const rowBytes = std::min<std::size_t>(surface->pitch(), level.pitch);
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(surface->bits() + static_cast<std::size_t>(y) * surface->pitch(),
                    level.bytes.data() + static_cast<std::size_t>(y) * level.pitch, rowBytes);
    return D3D_OK;
}

// Copies prepared levels into the surfaces getSurface(level, &surface) gives.
template <typename GetSurface>
HRESULT fillLevels(UINT count, GetSurface getSurface, std::vector<img::Level> const & levels, D3DFORMAT format) {
    // Stops at the first failure; levels must hold at least count entries.
    HRESULT hr = D3D_OK;
    for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
        IDirect3DSurface9 * surface = nullptr;
        hr = getSurface(i, &surface);
        if (SUCCEEDED(hr)) {
            hr = copyIntoSurface(surface, levels[i], format);
            surface->Release();
        }
    }
    return hr;
}

// A surface's memory as a level, whatever its pool or lockability.
img::Level copyOfSurface(IDirect3DSurface9 * source, D3DFORMAT & format) {
    auto * surface = dynamic_cast<platform::d3d9::Surface *>(source);
    // imageWork turns this into its bad-image result.
    if (!surface) throw img::ImageError("surface is not one of the device's");
    img::Level level;
    level.width = surface->desc().Width;
    level.height = surface->desc().Height;
    level.pitch = surface->pitch();
    // Copies pitch × rows bytes, row padding included, and sets format from the surface
    // description.
    level.bytes.assign(surface->bits(), surface->bits() + static_cast<std::size_t>(surface->pitch()) * surface->rows());
    format = surface->desc().Format;
    return level;
}

Plan planFor(IDirect3DDevice9 * device, img::Image const & source, bool cube, UINT width, UINT height,
             UINT mipLevels, DWORD usage, D3DFORMAT format, DWORD filter, DWORD mipFilter, D3DCOLOR colourKey) {
    DeviceFormats const formats(device);
    D3DCAPS9 const & caps = formats.caps;
    Plan plan;
    // For cubes only CUBEMAP_POW2 counts. For 2D textures, powers of two are needed only when POW2
    // is set and NONPOW2CONDITIONAL is not.
    bool const powerOfTwo = cube ? (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0
                                 : (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                                       !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    plan.width = chooseSide(width, source.width, powerOfTwo, caps.MaxTextureWidth);
    plan.height = cube ? plan.width : chooseSide(height, source.height, powerOfTwo, caps.MaxTextureHeight);
    plan.levels = chooseLevels(mipLevels, source, plan.width, plan.height, caps);
    plan.format = chooseFormat(format, source.format, formats, cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, usage);
    plan.filter = filterOf(filter, img::Filter::Triangle);
    plan.mipFilter = filterOf(mipFilter, img::Filter::Box);
    plan.colourKey = colourKey;
    return plan;
}

HRESULT createTexture(IDirect3DDevice9 * device, std::uint8_t const * data, std::size_t size, UINT width,
                      UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                      DWORD mipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO * info, IDirect3DTexture9 ** texture) {
    // The output is cleared first, so every failure path leaves it null.
    if (texture) *texture = nullptr;
    if (!device || !data || !size || !texture || !validFilter(filter) || !validFilter(mipFilter))
        return D3DERR_INVALIDCALL;
    return imageWork(D3DXERR_INVALIDDATA, [&]() -> HRESULT {
        // The file is decoded, planned and converted in full before CreateTexture, so a decoding
        // error returns before any texture exists.
        img::FileFormat const fileFormat = img::detectFormat(data, size);
        img::Image source = img::readImage(data, size, textureLimit(device));
        // A cube map file cannot become a 2D texture.
        if (source.isCube()) return D3DXERR_INVALIDDATA;
        // The reported info describes the file, not the texture created.
        img::ImageInfo const sourceInfo = infoOf(source, fileFormat);
        Plan const plan =
            planFor(device, source, false, width, height, mipLevels, usage, format, filter, mipFilter, colourKey);
        if (plan.format == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
        std::vector<img::Level> const levels = buildFace(source, 0, plan);

        IDirect3DTexture9 * created = nullptr;
        HRESULT hr = device->CreateTexture(plan.width, plan.height, plan.levels, usage, plan.format, pool, &created,
                                           nullptr);
        if (FAILED(hr)) return hr;
        // The device may make fewer levels than planned; only levels that exist on both sides are
        // filled.
        UINT const count = std::min<UINT>(created->GetLevelCount(), static_cast<UINT>(levels.size()));
        hr = fillLevels(
            count, [created](UINT i, IDirect3DSurface9 ** surface) { return created->GetSurfaceLevel(i, surface); },
            levels, plan.format);
        // On a failed copy the new texture is released, and *texture stays null.
        if (FAILED(hr)) {
            created->Release();
            return hr;
        }
        // The caller's info is written only on success.
        fillInfo(sourceInfo, info);
        *texture = created;
        return D3D_OK;
    });
}

HRESULT createCubeTexture(IDirect3DDevice9 * device, std::uint8_t const * data, std::size_t size,
                          IDirect3DCubeTexture9 ** cubeTexture) {
    if (cubeTexture) *cubeTexture = nullptr;
    if (!device || !data || !size || !cubeTexture) return D3DERR_INVALIDCALL;
    return imageWork(D3DXERR_INVALIDDATA, [&]() -> HRESULT {
        img::Image source = img::readImage(data, size, textureLimit(device));
        if (!source.isCube()) return D3DXERR_INVALIDDATA;
        // Cube textures always use the file's size, format and level choices, no usage and the
        // managed pool.
        Plan const plan = planFor(device, source, true, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                  D3DX_DEFAULT, D3DX_DEFAULT, 0);
        if (plan.format == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
        std::vector<std::vector<img::Level>> faces;
        // All six faces are converted before the cube texture is created.
        for (std::uint32_t face = 0; face < 6; ++face) faces.push_back(buildFace(source, face, plan));

        IDirect3DCubeTexture9 * created = nullptr;
        HRESULT hr = device->CreateCubeTexture(plan.width, plan.levels, 0, plan.format, D3DPOOL_MANAGED, &created,
                                               nullptr);
        if (FAILED(hr)) return hr;
        UINT const count = std::min<UINT>(created->GetLevelCount(), plan.levels);
        // The loop stops at the first face that fails to fill.
        for (std::uint32_t face = 0; face < 6 && SUCCEEDED(hr); ++face) {
            auto const faceSurface = [created, face](UINT i, IDirect3DSurface9 ** surface) {
                return created->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, surface);
            };
            hr = fillLevels(count, faceSurface, faces[face], plan.format);
        }
        if (FAILED(hr)) {
            created->Release();
            return hr;
        }
        *cubeTexture = created;
        return D3D_OK;
    });
}

HRESULT saveImage(LPCSTR path, D3DXIMAGE_FILEFORMAT fileFormat, img::Image const & image) {
    std::vector<std::uint8_t> bytes;
    // Encoding happens before the file is opened, so an encoding error leaves any existing file
    // untouched. Other exceptions reach the imageWork of the callers.
    try {
        bytes = img::writeImage(image, static_cast<img::FileFormat>(fileFormat));
    } catch (img::ImageError const &) {
        return D3DERR_INVALIDCALL;
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    return writeWholeFile(path, bytes);
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO * srcInfo) {
    // srcInfo may be null; the file is still parsed and checked.
    if (!srcData || !srcDataSize) return D3DERR_INVALIDCALL;
    try {
        fillInfo(img::readImageInfo(static_cast<std::uint8_t const *>(srcData), srcDataSize), srcInfo);
        return D3D_OK;
    } catch (img::ImageError const &) {
        return D3DXERR_INVALIDDATA;
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO * srcInfo) {
    std::vector<std::uint8_t> bytes;
    HRESULT const hr = readImageFile(srcFile, bytes);
    if (FAILED(hr)) return hr;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), srcInfo);
}

// The palette is ignored.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataSize,
                                                   UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                   D3DCOLOR colorKey, D3DXIMAGE_INFO * srcInfo, PALETTEENTRY *,
                                                   LPDIRECT3DTEXTURE9 * texture) {
    return createTexture(device, static_cast<std::uint8_t const *>(srcData), srcDataSize, width, height, mipLevels,
                         usage, format, pool, filter, mipFilter, colorKey, srcInfo, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO * srcInfo, PALETTEENTRY * palette,
                                            LPDIRECT3DTEXTURE9 * texture) {
    if (texture) *texture = nullptr;
    // Arguments are checked before the file is read. The byte count fits in a UINT because
    // readWholeFile refuses sizes above 0x7fffffff.
    if (!device || !texture) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> bytes;
    HRESULT const hr = readImageFile(srcFile, bytes);
    if (FAILED(hr)) return hr;
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                               mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                               palette, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, LPDIRECT3DTEXTURE9 * texture) {
    // Defaults: power-of-two sides from the file, a full mip chain, the file's format, the managed
    // pool, triangle and box filtering, no colour key.
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataSize,
                                                 LPDIRECT3DTEXTURE9 * texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataSize,
                                                     LPDIRECT3DCUBETEXTURE9 * cubeTexture) {
    return createCubeTexture(device, static_cast<std::uint8_t const *>(srcData), srcDataSize, cubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile,
                                              LPDIRECT3DCUBETEXTURE9 * cubeTexture) {
    if (cubeTexture) *cubeTexture = nullptr;
    if (!device || !cubeTexture) return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> bytes;
    HRESULT const hr = readImageFile(srcFile, bytes);
    if (FAILED(hr)) return hr;
    return createCubeTexture(device, bytes.data(), bytes.size(), cubeTexture);
}

// Saves level memory copied from the surface, optionally cropped; the palette is ignored.
HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, LPDIRECT3DSURFACE9 srcSurface,
                                      const PALETTEENTRY *, const RECT * srcRect) {
    if (!destFile || !srcSurface) return D3DERR_INVALIDCALL;
    return imageWork(D3DERR_INVALIDCALL, [&]() -> HRESULT {
        D3DFORMAT format = D3DFMT_UNKNOWN;
        img::Level level = copyOfSurface(srcSurface, format);
        if (!img::isConvertible(format)) return D3DERR_INVALIDCALL;
        img::Image image;
        image.format = format;
        if (srcRect) {
            // The rectangle must lie inside the surface, with right and bottom exclusive: (10, 20,
            // 74, 84) on a 128×128 surface keeps 64×64.
            if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right <= srcRect->left ||
                srcRect->bottom <= srcRect->top || static_cast<UINT>(srcRect->right) > level.width ||
                static_cast<UINT>(srcRect->bottom) > level.height)
                return D3DERR_INVALIDCALL;
            UINT const w = static_cast<UINT>(srcRect->right - srcRect->left);
            UINT const h = static_cast<UINT>(srcRect->bottom - srcRect->top);
            std::vector<std::uint32_t> const pixels = img::toArgb(format, level);
            std::vector<std::uint32_t> part;
            part.reserve(static_cast<std::size_t>(w) * h);
            for (UINT y = 0; y < h; ++y) {
                // The row starts at (y + top) × width + left in the decoded pixels.
                auto const row = pixels.begin() + static_cast<std::ptrdiff_t>(y + srcRect->top) * level.width + srcRect->left;
                part.insert(part.end(), row, row + w);
            }
            // A part of a compressed surface is kept uncompressed rather than encoded again.
            if (img::isCompressed(format)) image.format = D3DFMT_A8R8G8B8;
            level = img::fromArgb(image.format, part.data(), w, h);
        }
        image.width = level.width;
        image.height = level.height;
        // The image holds a single level.
        image.levels.push_back(std::move(level));
        return saveImage(destFile, destFormat, image);
    });
}

// Saves every level of every face, face by face, from the surfaces' memory.
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DBASETEXTURE9 srcTexture, const PALETTEENTRY *) {
    if (!destFile || !srcTexture) return D3DERR_INVALIDCALL;
    D3DRESOURCETYPE const type = srcTexture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE) return D3DERR_INVALIDCALL;
    return imageWork(D3DERR_INVALIDCALL, [&]() -> HRESULT {
        img::Image image;
        image.faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
        image.levelCount = srcTexture->GetLevelCount();
        for (std::uint32_t face = 0; face < image.faces; ++face) {
            for (UINT i = 0; i < image.levelCount; ++i) {
                IDirect3DSurface9 * surface = nullptr;
                HRESULT const hr =
                    type == D3DRTYPE_TEXTURE
                        ? static_cast<IDirect3DTexture9 *>(srcTexture)->GetSurfaceLevel(i, &surface)
                        : static_cast<IDirect3DCubeTexture9 *>(srcTexture)
                              ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, &surface);
                if (FAILED(hr)) return hr;
                D3DFORMAT format = D3DFMT_UNKNOWN;
                img::Level level;
                try {
                    level = copyOfSurface(surface, format);
                } catch (...) {
                    surface->Release();
                    throw;
                }
                surface->Release();
                // Each surface overwrites the format; all levels of one texture share a format.
                image.format = format;
                image.levels.push_back(std::move(level));
            }
        }
        // A texture with no levels, or a format the image code cannot convert, is refused before
        // any file is written.
        if (image.levels.empty() || !img::isConvertible(image.format)) return D3DERR_INVALIDCALL;
        image.width = image.levels[0].width;
        image.height = image.levels[0].height;
        return saveImage(destFile, destFormat, image);
    });
}
