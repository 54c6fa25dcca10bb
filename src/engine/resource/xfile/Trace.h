#pragma once
// Progress texts of the X-file interpreters. The hooks discard what they
// are given; they mark where a reader can be watched.
#include <objbase.h>

#include <string>

namespace xfile {

inline void trace(GUID const &, char const *) {}
inline void trace(char const *) {}
inline void trace(std::string const &) {}

// The identifier of a retained-mode template id ("TID_D3DRMFrame"), or
// "UNKNOWN GUID".
char const * templateName(GUID const & id);

}  // namespace xfile
