// Parses arbitrary bytes as an X file and as a file of templates, walking
// every object that comes out and reading its data and strings.
#include "platform/d3dx9/xfile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using platform::xfile::Object;

size_t visit(Object const & o, int depth) {
    size_t sum = o.data.size();
    for (std::string const & s : o.strings) sum += std::strlen(s.c_str());
    if (depth > 200) return sum;  // references may point back up the tree
    for (Object::Child const & c : o.children)
        sum += c.reference ? c.object->name.size() : visit(*c.object, depth + 1);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    using namespace platform::xfile;
    try {
        auto doc = parse(data, size, standardTemplates());
        size_t sum = 0;
        for (Object const * o : doc->roots()) sum += visit(*o, 0);
        if (sum == static_cast<size_t>(-1)) return 1;
    } catch (Error const &) {
    }
    try {
        TemplateSet set = standardTemplates();
        registerTemplates(data, size, set);
    } catch (Error const &) {
    }
    return 0;
}
