/*
 * Replaces the global operator new and delete with versions built on malloc and free that keep
 * per-thread counts. A countdown can also make one chosen allocation fail. Every form of new goes
 * through failsNow, and every form of delete goes through release.
 */
#include "platform/d3d9/allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t allocations = 0;
thread_local size_t frees = 0;
// Allocations to let through before one fails; none fails while negative.
thread_local long failIn = -1;
thread_local bool failed = false;

// With failIn at n, the calls that see n down to 1 pass, and the call that sees 0 fails. After
// that, failIn reaches -1, so no further allocation fails. Example: n = 2 lets two allocations
// through and fails the third. The failing call is not counted in allocations.
bool failsNow() {
    if (failIn < 0 || failIn-- > 0) {
        ++allocations;
        return false;
    }
    failed = true;
    return true;
}

void * allocate(std::size_t size) {
    if (failsNow()) throw std::bad_alloc();
    // A request for zero bytes still gets one byte, so the call returns a real, distinct pointer.
    void * p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void * allocateOrNull(std::size_t size) noexcept {
    if (failsNow()) return nullptr;
    void * p = std::malloc(size ? size : 1);
    // A failed malloc is taken back out of the count, because no block was handed out.
    if (!p) --allocations;
    return p;
}

void release(void * p) noexcept {
    // Deleting null is not counted as a free.
    if (!p) return;
    ++frees;
    std::free(p);
}

}  // namespace

void * operator new(std::size_t size) { return allocate(size); }
void * operator new[](std::size_t size) { return allocate(size); }
void * operator new(std::size_t size, std::nothrow_t const &) noexcept { return allocateOrNull(size); }
void * operator new[](std::size_t size, std::nothrow_t const &) noexcept { return allocateOrNull(size); }
void operator delete(void * p) noexcept { release(p); }
void operator delete[](void * p) noexcept { release(p); }
void operator delete(void * p, std::size_t) noexcept { release(p); }
void operator delete[](void * p, std::size_t) noexcept { release(p); }
void operator delete(void * p, std::nothrow_t const &) noexcept { release(p); }
void operator delete[](void * p, std::nothrow_t const &) noexcept { release(p); }

namespace d3dtest {

size_t allocationsSoFar() { return allocations; }
size_t freesSoFar() { return frees; }

void failAllocation(size_t n) {
    failIn = static_cast<long>(n);
    failed = false;
}

bool allocationFailed() {
    failIn = -1;
    return failed;
}

}  // namespace d3dtest
