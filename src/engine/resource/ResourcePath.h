#pragma once
// Where a cache finds a resource on disk: its prefix followed by the id,
// joined as they are, or, for an id beginning with '!', the rest of the id
// taken as a path of its own.
#include <string>

namespace resource {

inline std::string diskPath(std::string const & prefix, std::string const & id) {
    if (!id.empty() && id[0] == '!')
        return id.substr(1);
    return prefix + id;
}

}  // namespace resource
