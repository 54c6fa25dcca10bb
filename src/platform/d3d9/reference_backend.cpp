// The reference backend: clears, copies and presents on the memory the front
// keeps for every surface; draws rasterise nothing.
#include "d3d9/backend.h"
#include "d3d9/formats.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

// Clamps to the surface with right and bottom exclusive; an area wholly outside comes back empty,
// which callers test.
ClearArea clipTo(ClearArea area, Surface & surface) {
    return {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
            std::min<LONG>(area.right, static_cast<LONG>(surface.desc().Width)),
            std::min<LONG>(area.bottom, static_cast<LONG>(surface.desc().Height))};
}

}  // namespace

namespace memory {

void fill(Surface & surface, ClearArea area, D3DCOLOR color) {
    std::vector<BYTE> texel;
    // A format packColor cannot pack is filled with zeros of one block's size.
    if (!packColor(surface.desc().Format, color, texel)) texel.assign(formatInfo(surface.desc().Format).blockBytes, 0);
    area = clipTo(area, surface);
    if (area.empty()) return;
    size_t size = texel.size();
    for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE * row = surface.bits() + static_cast<size_t>(y) * surface.pitch();
        // Texels of 4 and 2 bytes are filled as whole words; other sizes are copied texel by
        // texel.
        if (size == 4) {
            DWORD value;
            std::memcpy(&value, texel.data(), 4);
            DWORD * p = reinterpret_cast<DWORD *>(row) + area.left;
            std::fill(p, p + (area.right - area.left), value);
        } else if (size == 2) {
            WORD value;
            std::memcpy(&value, texel.data(), 2);
            WORD * p = reinterpret_cast<WORD *>(row) + area.left;
            std::fill(p, p + (area.right - area.left), value);
        } else {
            for (LONG x = area.left; x < area.right; ++x) std::memcpy(row + x * size, texel.data(), size);
        }
    }
}

void fillDepth(Surface & surface, ClearArea area, bool depth, float z, bool stencil, DWORD s) {
    area = clipTo(area, surface);
    if (area.empty()) return;
    D3DFORMAT format = surface.desc().Format;
    FormatInfo info = formatInfo(format);
    DWORD depthValue = 0, depthMask = 0, stencilValue = 0, stencilMask = 0;
    switch (format) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE:
        // Depth scales to the format's integer range and rounds: D16 with z 0.5 stores
        // lround(32767.5), 32768.
        depthValue = static_cast<DWORD>(std::lround(z * 65535.0));
        depthMask = 0xFFFF;
        break;
    case D3DFMT_D15S1:
        depthValue = static_cast<DWORD>(std::lround(z * 32767.0)) << 1;
        depthMask = 0xFFFE;
        stencilValue = s & 1;
        stencilMask = 1;
        break;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8:
        // 24 depth bits sit above the stencil bits: z 1.0 gives 0xFFFFFF00, and 8 stencil bits
        // give stencilMask 0xFF.
        depthValue = static_cast<DWORD>(std::lround(z * 16777215.0)) << 8;
        depthMask = 0xFFFFFF00u;
        stencilMask = (1u << info.stencilBits) - 1;
        stencilValue = s & stencilMask;
        break;
    case D3DFMT_D32:
        depthValue = static_cast<DWORD>(std::llround(z * 4294967295.0));
        depthMask = 0xFFFFFFFFu;
        break;
    case D3DFMT_D32F_LOCKABLE:
        // The float's own bits are stored.
        std::memcpy(&depthValue, &z, sizeof(z));
        depthMask = 0xFFFFFFFFu;
        break;
    default:
        // Formats not listed are left untouched.
        return;
    }
    // Bits of a part not being cleared are kept: clearing only stencil of D24S8 keeps 0xFFFFFF00
    // of each texel and writes the stencil byte.
    DWORD keep = ~((depth ? depthMask : 0) | (stencil ? stencilMask : 0));
    DWORD value = (depth ? depthValue : 0) | (stencil ? stencilValue : 0);
    for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE * row = surface.bits() + static_cast<size_t>(y) * surface.pitch();
        for (LONG x = area.left; x < area.right; ++x) {
            if (info.blockBytes == 2) {
                WORD * p = reinterpret_cast<WORD *>(row) + x;
                *p = static_cast<WORD>((*p & keep) | value);
            } else {
                DWORD * p = reinterpret_cast<DWORD *>(row) + x;
                *p = (*p & keep) | value;
            }
        }
    }
}

void copyRect(Surface & from, RECT const & fromRect, Surface & to, POINT toPoint) {
    FormatInfo info = formatInfo(from.desc().Format);
    UINT block = info.blockSize;
    // Works in blocks, rounding partial ones up: a 6-wide rectangle in a 4x4 block format copies 2
    // block columns; uncompressed formats have block size 1.
    UINT columns = (static_cast<UINT>(fromRect.right - fromRect.left) + block - 1) / block;
    UINT rows = (static_cast<UINT>(fromRect.bottom - fromRect.top) + block - 1) / block;
    size_t bytes = static_cast<size_t>(columns) * info.blockBytes;
    for (UINT r = 0; r < rows; ++r) {
        BYTE const * source = from.bits() + static_cast<size_t>(fromRect.top / block + r) * from.pitch() +
                              static_cast<size_t>(fromRect.left / block) * info.blockBytes;
        BYTE * dest = to.bits() + static_cast<size_t>(toPoint.y / block + r) * to.pitch() +
                      static_cast<size_t>(toPoint.x / block) * info.blockBytes;
        std::memcpy(dest, source, bytes);
    }
}

void stretch(Surface & from, RECT const & source, Surface & to, RECT const & dest) {
    UINT bytes = formatInfo(from.desc().Format).blockBytes;
    LONG sw = source.right - source.left, sh = source.bottom - source.top;
    LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    for (LONG y = 0; y < dh; ++y) {
        // Nearest-neighbour rows and columns, in 64 bits so the products cannot wrap: 4 source
        // rows stretched to 8 read rows 0, 0, 1, 1, 2, 2, 3, 3.
        LONG sy = source.top + static_cast<LONG>((static_cast<INT64>(y) * sh) / dh);
        BYTE const * sourceRow = from.bits() + static_cast<size_t>(sy) * from.pitch();
        BYTE * destRow = to.bits() + static_cast<size_t>(dest.top + y) * to.pitch();
        for (LONG x = 0; x < dw; ++x) {
            LONG sx = source.left + static_cast<LONG>((static_cast<INT64>(x) * sw) / dw);
            std::memcpy(destRow + static_cast<size_t>(dest.left + x) * bytes,
                        sourceRow + static_cast<size_t>(sx) * bytes, bytes);
        }
    }
}

PresentedImage presentedImage(Surface & backBuffer) {
    PresentedImage image;
    image.width = backBuffer.desc().Width;
    image.height = backBuffer.desc().Height;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // Converted row by row because pitch may be wider than the visible row.
    for (UINT y = 0; y < image.height; ++y)
        unpackOpaqueRow(backBuffer.desc().Format, backBuffer.bits() + static_cast<size_t>(y) * backBuffer.pitch(),
                        image.width, &image.pixels[static_cast<size_t>(y) * image.width]);
    return image;
}

}  // namespace memory

namespace {

class ReferenceBackend final : public Backend {
public:
    testing::d3d9::BackendKind kind() const override { return testing::d3d9::BackendKind::Reference; }

    HRESULT clear(ClearCall const & call) override {
        if (call.flags & D3DCLEAR_TARGET) {
            for (UINT i = 0; i < call.targetCount; ++i) {
                // Null targets are skipped, and every listed area is filled on each target.
                if (!call.targets[i]) continue;
                for (ClearArea const & area : call.areas) memory::fill(*call.targets[i], area, call.color);
            }
        }
        // Depth and stencil are cleared only when a depth surface is bound.
        if ((call.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && call.depthStencil) {
            for (ClearArea const & area : call.areas)
                memory::fillDepth(*call.depthStencil, area, (call.flags & D3DCLEAR_ZBUFFER) != 0, call.z,
                                  (call.flags & D3DCLEAR_STENCIL) != 0, call.stencil);
        }
        return D3D_OK;
    }

    // Draws succeed and change no memory.
    HRESULT draw(DrawCall const &) override { return D3D_OK; }

    HRESULT present(Surface & backBuffer, HWND window) override {
        WindowPresenter const & presenter = windowPresenter();
        // Without a presenter or a window the present still succeeds and nothing is shown.
        if (!presenter || !window) return D3D_OK;
        presenter(window, memory::presentedImage(backBuffer));
        return D3D_OK;
    }

    HRESULT getRenderTargetData(Surface & from, Surface & to) override {
        // The whole source surface is copied to the top-left corner of the destination.
        memory::copyRect(from, RECT{0, 0, static_cast<LONG>(from.desc().Width), static_cast<LONG>(from.desc().Height)},
                         to, POINT{0, 0});
        return D3D_OK;
    }

    HRESULT updateSurface(Surface & from, RECT const & area, Surface & to, POINT point) override {
        memory::copyRect(from, area, to, point);
        return D3D_OK;
    }

    HRESULT stretchRect(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect,
                        D3DTEXTUREFILTERTYPE) override {
        // The filter is not used; stretch always picks the nearest texel.
        memory::stretch(from, fromRect, to, toRect);
        return D3D_OK;
    }
};

}  // namespace

std::unique_ptr<Backend> makeReferenceBackend() { return std::make_unique<ReferenceBackend>(); }

}  // namespace d3d9
}  // namespace platform
