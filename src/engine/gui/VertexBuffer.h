/*
 * Wraps one Direct3D 9 vertex buffer whose size is counted in vertices of VertexT. create
 * allocates the buffer and drops any earlier one. lock and unlock bracket access to a range of
 * vertices, and release or the destructor frees the buffer. capacity holds the vertex count of the
 * live buffer and is 0 when there is none, so lock's range check also rejects any nonempty lock
 * without a buffer. Copying is disabled so that only one object releases the interface.
 */
#pragma once
// A Direct3D vertex buffer of VertexT, counted in vertices. Failures throw
// EDXError with the sizes involved.
#include "engine/BaseError.h"

#include <d3d9.h>

#include <sstream>
#include <stdexcept>

namespace gui {

template <class VertexT>
class VertexBuffer {
public:
    VertexBuffer() : buffer(nullptr), capacity(0) {}
    VertexBuffer(VertexBuffer const &) = delete;
    VertexBuffer & operator=(VertexBuffer const &) = delete;
    ~VertexBuffer() { release(); }

    // Releases any previous buffer first.
    void create(IDirect3DDevice9 & device, unsigned count, DWORD fvf, DWORD usage, D3DPOOL pool) {
        release();
        // Example: 100 vertices of a 24-byte VertexT give 2400 bytes.
        UINT const bytes = count * sizeof(VertexT);
        HRESULT hr = device.CreateVertexBuffer(bytes, usage, fvf, pool, &buffer, nullptr);
        if (FAILED(hr)) {
            buffer = nullptr;
            std::ostringstream message;
            message << "Failed to create vertex buffer. Size: " << count << " prims, "
                    << "prim size: " << sizeof(VertexT) << " bytes, "
                    << "size in bytes: " << bytes;
            THROW_DX_ERROR(hr, message.str());
        }
        // Set only after success, so a failed create leaves the 0 that release put there.
        capacity = count;
    }

    VertexT * lock(unsigned offset, unsigned count, DWORD flags) {
        // Written as a subtraction so that offset plus count cannot wrap around: with capacity
        // 100, offset 90 and count 20, the check sees 20 > 10 and throws.
        if (offset > capacity || count > capacity - offset)
            throw std::runtime_error(
                "VertexBuffer<VertexT>.lock: Trying to lock more primitives than exist in vertex buffer");
        void * data = nullptr;
        // Offset and size go from vertices to bytes. Without a buffer the call counts as a
        // Direct3D failure, so the same error path throws.
        HRESULT hr = buffer ? buffer->Lock(offset * sizeof(VertexT), count * sizeof(VertexT), &data, flags)
                            : D3DERR_INVALIDCALL;
        if (FAILED(hr)) {
            std::ostringstream message;
            message << "Failed to lock vertex buffer. Offset: " << offset << " prims, "
                    << "lock flags: " << std::hex << flags << std::dec << ", "
                    << "size: " << count << " prims, "
                    << "prim size: " << sizeof(VertexT) << " bytes, "
                    << "size in bytes: " << count * sizeof(VertexT);
            THROW_DX_ERROR(hr, message.str());
        }
        return static_cast<VertexT *>(data);
    }

    void unlock() {
        HRESULT hr = buffer ? buffer->Unlock() : D3DERR_INVALIDCALL;
        if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to unlock vertex buffer");
    }

    void release() {
        if (buffer) buffer->Release();
        buffer = nullptr;
        capacity = 0;
    }

    IDirect3DVertexBuffer9 * get() const { return buffer; }
    unsigned getCapacity() const { return capacity; }

private:
    IDirect3DVertexBuffer9 * buffer;
    unsigned capacity;
};

}  // namespace gui
