/*
 * Tests the fixed-size memory pool: the smallest element size, free-list reuse, fixed versus
 * growing pools, and the leak report on destruction. Element addresses are checked with
 * contiguousRuns, which groups elements that sit back to back at one stride. The growth test
 * relies on blocks being carved in allocation order.
 */
#include <gtest/gtest.h>

#include "platform/testing/debug.h"
#include "utils/MemoryPool.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::uintptr_t address(void * p) { return reinterpret_cast<std::uintptr_t>(p); }

// Sizes of the runs of elements that lie back to back, in allocation order.
std::vector<int> contiguousRuns(std::vector<void *> const & elements, std::uintptr_t stride) {
    std::vector<int> runs;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0 && address(elements[i]) == address(elements[i - 1]) + stride)
            ++runs.back();
        else
            runs.push_back(1);
    }
    return runs;
}

}  // namespace

TEST(MemoryPool, SmallElementSizeIsRaisedToFourBytes) {
    // Each element must hold 4 bytes even though 2 were asked for, and a request for 5 bytes gets
    // nullptr.
    CMemoryPool pool(2, 4, false, "small");
    void * p = pool.allocate(4);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 4);
    EXPECT_EQ(pool.allocate(5), nullptr);
    pool.deallocate(p);
}

TEST(MemoryPool, FreeingAnElementLeavesItsNeighbourIntact) {
    // The free-list link written into a returned element must not spill into
    // the next one, whatever the pointer size.
    CMemoryPool pool(4, 8, false, "neighbours");
    std::vector<void *> elements;
    for (int i = 0; i < 8; ++i) elements.push_back(pool.allocate());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::uint32_t const value = 0xC0DE0000u + static_cast<std::uint32_t>(i);
        std::memcpy(elements[i], &value, sizeof value);
        EXPECT_EQ(address(elements[i]) % alignof(void *), 0u);
    }
    // Only the even elements are freed, so any link written into them would land on the odd
    // neighbours checked below.
    for (std::size_t i = 0; i < elements.size(); i += 2) pool.deallocate(elements[i]);
    for (std::size_t i = 1; i < elements.size(); i += 2) {
        std::uint32_t value;
        std::memcpy(&value, elements[i], sizeof value);
        EXPECT_EQ(value, 0xC0DE0000u + static_cast<std::uint32_t>(i));
        pool.deallocate(elements[i]);
    }
}

TEST(MemoryPool, ReturnedElementsAreReusedLastInFirstOut) {
    CMemoryPool pool(16, 4, true, "lifo");
    void * a = pool.allocate();
    void * b = pool.allocate();
    pool.deallocate(a);
    pool.deallocate(b);
    // A null pointer must be ignored and not added to the free list.
    pool.deallocate(nullptr);
    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.allocate(), a);
    pool.deallocateAll();
}

TEST(MemoryPool, FixedPoolRunsOutAndStaysEmptyAfterDeallocateAll) {
    CMemoryPool pool(8, 3, true, "fixed");
    void * first = pool.allocate();
    void * second = pool.allocate();
    void * third = pool.allocate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(pool.allocate(), nullptr);

    pool.deallocate(second);
    EXPECT_EQ(pool.allocate(), second);
    EXPECT_EQ(pool.allocate(), nullptr);

    pool.deallocateAll();
    // After deallocateAll a fixed pool gives out nothing, not even its first block again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.allocate(), nullptr);
}

TEST(MemoryPool, GrowingPoolAddsBlocksOfThreeSixAndNineElements) {
    CMemoryPool pool(4, 3, false, "growing");
    std::vector<void *> elements;
    for (int i = 0; i < 18; ++i) elements.push_back(pool.allocate());
    // The stride comes from the first two elements of the first block. It must hold a pointer,
    // since freed elements keep their list link inside them.
    std::uintptr_t const stride = address(elements[1]) - address(elements[0]);
    EXPECT_GE(stride, sizeof(void *));
    EXPECT_EQ(contiguousRuns(elements, stride), (std::vector<int>{3, 6, 9}));

    // After deallocateAll the next block is a first block again.
    pool.deallocateAll();
    elements.clear();
    for (int i = 0; i < 5; ++i) elements.push_back(pool.allocate());
    // Five allocations fill a new first block of three and take two from the next block of six.
    EXPECT_EQ(contiguousRuns(elements, stride), (std::vector<int>{3, 2}));
    pool.deallocateAll();
}

TEST(MemoryPool, DestructionReportsLeakedElements) {
    struct Case {
        std::string name;
        int leaked;
        std::string expected;
    };
    std::string const longName(300, 'n');
    Case const cases[] = {
        {"particles", 2, "Leaked allocations: 'particles', count 2\n"},
        {"particles", 0, ""},
        // Longer than any fixed line buffer would hold.
        {longName, 1, "Leaked allocations: '" + longName + "', count 1\n"},
    };
    for (Case const & c : cases) {
        platform::testing::clearDebugOutput();
        platform::testing::captureDebugOutput(true);
        {
            CMemoryPool pool(12, 2, false, c.name.c_str());
            // One element is returned before the pool goes, so only the c.leaked extra elements
            // count, and a count of zero prints nothing.
            void * returned = pool.allocate();
            for (int i = 0; i < c.leaked; ++i) ASSERT_NE(pool.allocate(), nullptr);
            pool.deallocate(returned);
        }
        platform::testing::captureDebugOutput(false);
        EXPECT_EQ(platform::testing::capturedDebugOutput(), c.expected) << c.name.size() << " " << c.leaked;
    }
    platform::testing::clearDebugOutput();
}
