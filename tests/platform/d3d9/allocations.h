#pragma once
// The heap of this test program: it replaces operator new and delete so that
// a test can count the calling thread's allocations and make one of them fail.
#include <cstddef>

namespace d3dtest {

// Blocks the calling thread has allocated since it started, and those it has
// freed (whoever allocated them).
size_t allocationsSoFar();
size_t freesSoFar();

// The calling thread's n-th allocation from now (0: the next) fails: operator
// new throws std::bad_alloc, its nothrow form returns null.
void failAllocation(size_t n);
// Whether that allocation came; no allocation fails after this call.
bool allocationFailed();

}  // namespace d3dtest
