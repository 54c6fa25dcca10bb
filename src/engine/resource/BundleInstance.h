#pragma once
// Access to the process-wide cache instances. The caches are created by their
// static init functions only; using one before its init is a start-up error
// of the game, reported as such instead of a null dereference. A second init
// replaces the cache and destroys the earlier one.
#include "engine/BaseError.h"

#include <memory>
#include <string>

namespace resource {

// The instance held in slot, or an EBaseError naming the cache; the error
// carries the file and line of the use (see REQUIRE_RESOURCE_INSTANCE).
template <class X>
X & requireInstance(X * slot, char const * cacheName, char const * file = __FILE__, int line = __LINE__) {
    if (!slot)
        throw EBaseError(std::string(cacheName) + " used before its init", file, line);
    return *slot;
}

// Stores fresh in slot and destroys what slot held before.
template <class X>
void replaceInstance(X *& slot, std::unique_ptr<X> fresh) {
    if (fresh.get() == slot) {
        fresh.release();
        return;
    }
    std::unique_ptr<X> earlier(slot);
    slot = fresh.release();
}

} // namespace resource

#define REQUIRE_RESOURCE_INSTANCE(slot, cacheName) \
    ::resource::requireInstance((slot), (cacheName), __FILE__, __LINE__)
