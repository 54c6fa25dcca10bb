#pragma once
// A locked range of a vertex or index buffer, walked element by element:
//
//     BufferIterator<WORD> it(indexBuffer, sizeof(WORD), 0, 0, count);
//     for (unsigned i = 0; i < count; ++i, ++it) *it = value(i);
//     it.unlock();
//
// Lock and unlock failures throw EDXError. A range still locked when the
// iterator goes is unlocked quietly.
#include <d3d9.h>

namespace buffer_iterator_detail {
void * lock(IDirect3DVertexBuffer9 * buffer, UINT offset, UINT size, DWORD flags);
void * lock(IDirect3DIndexBuffer9 * buffer, UINT offset, UINT size, DWORD flags);
void unlock(IDirect3DVertexBuffer9 * buffer);
void unlock(IDirect3DIndexBuffer9 * buffer);
}  // namespace buffer_iterator_detail

template <class T>
class BufferIterator {
public:
    // Locks count elements of elementSize bytes from element start.
    BufferIterator(IDirect3DVertexBuffer9 * buffer, UINT elementSize, DWORD lockFlags, UINT start, UINT count)
        : mVertexBuffer(buffer), mIndexBuffer(nullptr), mStride(elementSize), mStart(start), mCount(count) {
        mCurrent = static_cast<BYTE *>(
            buffer_iterator_detail::lock(buffer, start * elementSize, count * elementSize, lockFlags));
    }
    BufferIterator(IDirect3DIndexBuffer9 * buffer, UINT elementSize, DWORD lockFlags, UINT start, UINT count)
        : mVertexBuffer(nullptr), mIndexBuffer(buffer), mStride(elementSize), mStart(start), mCount(count) {
        mCurrent = static_cast<BYTE *>(
            buffer_iterator_detail::lock(buffer, start * elementSize, count * elementSize, lockFlags));
    }
    BufferIterator(BufferIterator const &) = delete;
    BufferIterator & operator=(BufferIterator const &) = delete;
    ~BufferIterator() {
        if (!mCurrent) return;
        if (mVertexBuffer) mVertexBuffer->Unlock();
        if (mIndexBuffer) mIndexBuffer->Unlock();
    }

    T & operator*() const { return *reinterpret_cast<T *>(mCurrent); }
    T * operator->() const { return reinterpret_cast<T *>(mCurrent); }
    BufferIterator & operator++() {
        mCurrent += mStride;
        return *this;
    }

    void unlock() {
        if (!mCurrent) return;
        mCurrent = nullptr;
        if (mVertexBuffer) buffer_iterator_detail::unlock(mVertexBuffer);
        if (mIndexBuffer) buffer_iterator_detail::unlock(mIndexBuffer);
    }

    UINT stride() const { return mStride; }
    UINT start() const { return mStart; }
    UINT count() const { return mCount; }

private:
    IDirect3DVertexBuffer9 * mVertexBuffer;
    IDirect3DIndexBuffer9 * mIndexBuffer;
    UINT mStride;
    UINT mStart;
    UINT mCount;
    BYTE * mCurrent;
};
