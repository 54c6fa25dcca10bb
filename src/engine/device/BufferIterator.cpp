/*
 * Lock and unlock helpers behind BufferIterator, with one overload per buffer type. Both overloads
 * share templates that turn a failed HRESULT into a thrown DirectX error.
 */
#include "engine/device/BufferIterator.h"

#include "engine/BaseError.h"

namespace buffer_iterator_detail {
namespace {

// One pair of messages for every kind of buffer.
template <class Buffer>
void * lockBuffer(Buffer * buffer, UINT offset, UINT size, DWORD flags) {
    void * data = nullptr;
    // Offset and size are in bytes. In Direct3D 9 a size of zero locks the whole buffer, so an
    // iterator with count 0 maps everything.
    HRESULT const hr = buffer->Lock(offset, size, &data, flags);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to lock index buffer");
    return data;
}

template <class Buffer>
void unlockBuffer(Buffer * buffer) {
    HRESULT const hr = buffer->Unlock();
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to unlock index buffer");
}

}  // namespace

void * lock(IDirect3DVertexBuffer9 * buffer, UINT offset, UINT size, DWORD flags) {
    return lockBuffer(buffer, offset, size, flags);
}
void * lock(IDirect3DIndexBuffer9 * buffer, UINT offset, UINT size, DWORD flags) {
    return lockBuffer(buffer, offset, size, flags);
}
void unlock(IDirect3DVertexBuffer9 * buffer) { unlockBuffer(buffer); }
void unlock(IDirect3DIndexBuffer9 * buffer) { unlockBuffer(buffer); }

}  // namespace buffer_iterator_detail
