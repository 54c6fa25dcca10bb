// ID3DXBuffer: bytes with a reference count.
#include <d3dx9core.h>

#include "com/ref_counted.h"

#include <vector>

const IID IID_ID3DXBuffer = {0x5d3d9a00u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x0a, 0x00, 0x00}};

namespace {

// The byte vector is sized once in the constructor and never resized.
class Buffer final : public platform::com::RefCounted<ID3DXBuffer, IID_ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : bytes_(size) {}

    // A zero-size buffer reports a null pointer rather than whatever an empty vector's data()
    // would give.
    LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    ~Buffer() = default;
    std::vector<BYTE> bytes_;
};

}  // namespace

HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER * buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // A bad_alloc from new or from the vector becomes E_OUTOFMEMORY with *buffer still null, so no
    // exception leaves the WINAPI function.
    try {
        *buffer = new Buffer(numBytes);
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
