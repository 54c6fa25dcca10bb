// A small caller of the engine library; it grows with the library.
#include <cstdio>

#include "engine/BaseError.h"

int main() {
    try {
        THROW_BASE_ERROR("sample error");
    } catch (EBaseError const & e) {
        std::printf("caught: %s (%s)\n", e.what(), e.where());
    }
    return 0;
}
