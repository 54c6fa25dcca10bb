#pragma once
// Pool allocator of fixed-size elements, carved from blocks that grow by the
// growth count each time (unless the pool is fixed).
#include <vector>

class CMemoryPool {
public:
    CMemoryPool(int elementSize, int growth, bool fixed, char const * name);
    ~CMemoryPool();

    // Two pools would free the same blocks.
    CMemoryPool(CMemoryPool const &) = delete;
    CMemoryPool & operator=(CMemoryPool const &) = delete;

    // Null when a fixed pool has no element left.
    void * allocate();
    // Null also when size exceeds the element size.
    void * allocate(unsigned size);
    // Null is ignored; p must come from this pool.
    void deallocate(void * p);
    // Frees every block; elements handed out become invalid.
    void deallocateAll();

private:
    void reset();
    bool addBlock();
    void freeBlocks();

    unsigned mElementSize;  // as the caller sees it, at least 4
    int mGrowth;
    bool mFixed;
    std::vector<void *> mBlocks;
    void * mFreeList;
    int mCount;
    int mPeak;
    char const * mName;
    unsigned mSlotSize;  // element size rounded up to hold the free-list link
};
