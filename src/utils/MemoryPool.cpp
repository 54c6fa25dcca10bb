/*
 * Hands out fixed-size slots from a singly linked free list threaded through the unused slots
 * themselves. A block is added only when the list is empty, each larger than the last, and freed
 * slots go back on the head, so the most recently freed slot is reused first.
 */
#include "utils/MemoryPool.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A block starts with its byte size in the first 4 bytes; the elements start
// after a header that keeps them aligned for any type.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

unsigned slotSizeFor(unsigned elementSize) {
    // Each free element holds a pointer to the next one.
    std::size_t size = elementSize < sizeof(void *) ? sizeof(void *) : elementSize;
    std::size_t const align = alignof(void *);
    // Rounds up to pointer alignment so every link sits aligned: with 8-byte pointers an element
    // of 4 takes 8 and one of 12 takes 16.
    return static_cast<unsigned>((size + align - 1) / align * align);
}

void * nextOf(void * element) {
    void * next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

void setNext(void * element, void * next) { std::memcpy(element, &next, sizeof next); }

}  // namespace

CMemoryPool::CMemoryPool(int elementSize, int growth, bool fixed, char const * name)
    : mElementSize(elementSize < 4 ? 4u : static_cast<unsigned>(elementSize)),
      mGrowth(growth),
      mFixed(fixed),
      mFreeList(nullptr),
      mCount(0),
      mPeak(0),
      mName(name),
      mSlotSize(slotSizeFor(mElementSize)) {
    addBlock();
}

CMemoryPool::~CMemoryPool() {
    if (mCount > 0) {
        std::string line = "Leaked allocations: '";
        line += mName ? mName : "";
        line += "', count " + std::to_string(mCount) + "\n";
        OutputDebugStringA(line.c_str());
    }
    freeBlocks();
}

bool CMemoryPool::addBlock() {
    // The n-th block holds n times the growth count: with growth 32, blocks of 32, 64 and 96
    // elements.
    long long const elements = static_cast<long long>(mBlocks.size() + 1) * mGrowth;
    // A growth of zero or less adds nothing, so such a pool hands out no element at all.
    if (elements <= 0) return false;
    std::size_t const bytes = static_cast<std::size_t>(elements) * mSlotSize;
    char * block = new char[kBlockHeader + bytes];
    std::uint32_t const recorded = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &recorded, sizeof recorded);
    mBlocks.push_back(block);

    // Link the new elements in address order; the free list was empty.
    char * first = block + kBlockHeader;
    for (long long i = 0; i < elements; ++i) {
        char * element = first + i * mSlotSize;
        setNext(element, i + 1 < elements ? element + mSlotSize : nullptr);
    }
    mFreeList = first;
    return true;
}

void * CMemoryPool::allocate() {
    if (!mFreeList) {
        if (mFixed || !addBlock()) return nullptr;
    }
    void * element = mFreeList;
    mFreeList = nextOf(element);
    // The peak survives deallocateAll, which resets only the count.
    if (++mCount > mPeak) mPeak = mCount;
    return element;
}

void * CMemoryPool::allocate(unsigned size) {
    if (size > mElementSize) return nullptr;
    return allocate();
}

void CMemoryPool::deallocate(void * p) {
    if (!p) return;
    // Pushed on the head, so the next allocate returns this slot.
    --mCount;
    setNext(p, mFreeList);
    mFreeList = p;
}

void CMemoryPool::deallocateAll() {
    freeBlocks();
    // The block list is empty afterwards, so a growing pool restarts with a block of one growth
    // count and a fixed pool returns null from then on.
    reset();
}

void CMemoryPool::reset() {
    mCount = 0;
    mFreeList = nullptr;
}

void CMemoryPool::freeBlocks() {
    for (void * block : mBlocks) delete[] static_cast<char *>(block);
    mBlocks.clear();
}
