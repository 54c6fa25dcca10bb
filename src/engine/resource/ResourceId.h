#pragma once
// The name that keys a resource in its cache. Names are 8-bit and taken as
// given; the caches compare them without regard to ASCII case.
#include <string>

class CResourceId {
public:
    explicit CResourceId(std::string const & id) : mId(id) {}

    std::string const & getId() const { return mId; }

private:
    std::string mId;
};
