#include "utils/ResourcePrefix.h"

namespace global {

namespace {
// A function-local static, since other libraries' static initialisers may
// set the prefix before this file's own statics exist.
std::string & prefix() {
    static std::string value;
    return value;
}
}  // namespace

std::string const & getGlobalResourcePrefix() { return prefix(); }

void setGlobalResourcePrefix(std::string const & newPrefix) { prefix() = newPrefix; }

}  // namespace global
