#pragma once
// Draws without shaders on OpenGL: GLSL generated from what the fixed
// pipeline's state asks for, one program per distinct key.
#include "d3d9/device_state.h"

#include <string>
#include <vector>

namespace platform {
namespace d3d9 {

class VertexDeclaration;

// Vertex inputs, for generated and compiled shaders alike: each usage of a
// declaration has one attribute location; -1: not fed.
int attributeLocation(BYTE usage, BYTE usageIndex);

// Everything the generated code depends on; values that only change
// numbers (matrices, colours, fog range) are uniforms instead.
struct FixedFunctionKey {
    std::vector<uint32_t> words;

    bool operator==(FixedFunctionKey const & other) const { return words == other.words; }
};

struct FixedFunctionKeyHash {
    size_t operator()(FixedFunctionKey const & key) const;
};

// textureKinds: per stage 0 none, 1 2D, 2 cube.
FixedFunctionKey fixedFunctionKey(DeviceState const & state, VertexDeclaration const & declaration,
                                  uint8_t const textureKinds[kStages]);

struct FixedFunctionSource {
    std::string vertex;
    std::string fragment;
};
FixedFunctionSource fixedFunctionSource(FixedFunctionKey const & key);

}  // namespace d3d9
}  // namespace platform
