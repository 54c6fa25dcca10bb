#pragma once
// A pair of ints: grid counts and cell indices.

struct iVec2 {
    int x;
    int y;

    bool operator==(iVec2 const & other) const { return x == other.x && y == other.y; }
    bool operator!=(iVec2 const & other) const { return !(*this == other); }
};
