#pragma once
// Test control of the program's resources.
#include "platform/win32/types.h"
#include "platform/win32/resources.h"

#include <string>
#include <vector>

namespace platform {
namespace testing {

// A resource name: a number (101) or a string ("WAVE" names, "MYMENU").
struct ResourceId {
    ResourceId(int number) : isNumber(true), number(static_cast<WORD>(number)) {}
    ResourceId(char const * text) : isNumber(false), text(text) {}
    bool isNumber;
    WORD number = 0;
    std::string text;
};

// Raw data of a type such as "WAVE" or RT_RCDATA.
void addDataResource(ResourceId type, ResourceId name, std::vector<unsigned char> const & bytes);
// Forgets every registered resource (data already locked stays readable).
void clearResources();

}  // namespace testing
}  // namespace platform
