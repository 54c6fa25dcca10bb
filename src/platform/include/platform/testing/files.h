#pragma once
// What tests can see of the file family.
#include <cstddef>

namespace platform {
namespace testing {

// Views mapped with MapViewOfFile and not yet unmapped; tests use it to find
// leaked views.
size_t mappedViewCount();

}  // namespace testing
}  // namespace platform
