#pragma once
// The frame tree an X file describes, as the character's filter collects
// it: names, transforms and child links. Frames do not own their children;
// whoever makes them keeps them.
#include <d3dx9.h>

#include <string>
#include <vector>

namespace xfile {

// What a frame of a boned character carries besides its place in the tree.
struct SxBoneFrame {
    DWORD word = 0;
};

template <class Payload>
class CFrame {
public:
    explicit CFrame(std::string const & name)
        : name(name), transform(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}

    std::string name;
    std::vector<CFrame *> children;
    D3DXMATRIX transform;
    Payload payload;
};

}  // namespace xfile
