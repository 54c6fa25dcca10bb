#pragma once
// Draws without shaders on OpenGL: GLSL generated from what the fixed
// pipeline's state asks for, one program per distinct key.
#include "d3d9/device_state.h"

#include <algorithm>
#include <array>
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
// Built in place for every draw: no heap.
struct FixedFunctionKey {
    static constexpr size_t kMaxWords = 3 + 5 * kStages;
    std::array<uint32_t, kMaxWords> words{};
    uint32_t count = 0;

    void push(uint32_t word) { words[count++] = word; }
    bool operator==(FixedFunctionKey const & other) const {
        return count == other.count && std::equal(words.begin(), words.begin() + count, other.words.begin());
    }
};

struct FixedFunctionKeyHash {
    size_t operator()(FixedFunctionKey const & key) const;
};

// What the generated code stands in for: the whole pipeline, its vertex
// half under a compiled pixel shader, or its pixel half (the texture
// stages) after a compiled vertex shader.
enum class FixedHalves : uint32_t { Both = 0, Vertex = 1, Pixel = 2 };

// textureKinds: per stage 0 none, 1 2D, 2 cube.
void fixedFunctionKey(DeviceState const & state, VertexDeclaration const & declaration,
                      uint8_t const textureKinds[kStages], FixedFunctionKey & key,
                      FixedHalves halves = FixedHalves::Both);

struct FixedFunctionSource {
    std::string vertex;     // empty for the pixel half alone
    std::string fragment;   // empty for the vertex half alone
};
// varyings: for a half, the semantics ("COLOR0", "TEXCOORD3") the compiled
// shader on the other side reads (a pixel shader) or writes (a vertex
// shader), as shaderVaryings gives them.
FixedFunctionSource fixedFunctionSource(FixedFunctionKey const & key,
                                        std::vector<std::string> const & varyings = {});

// What Direct3D does after a pixel shader, in the shader's program: the
// alpha test on its colour's alpha and, unless the shader fogs itself
// (ps_3_0), fog. 0: nothing to do.
uint32_t pixelEpilogueKey(DeviceState const & state, bool shaderFogs);
// Whether that fog blends by the interpolated vertex fog factor (`fx_FOG0`).
bool epilogueReadsVertexFog(uint32_t key);
// A compiled pixel shader's GLSL with the epilogue run on its colour output
// after its own main. vertexFog: the stage before writes `fx_FOG0`; without
// it vertex fog leaves the colour as it is. Unchanged for key 0.
std::string withPixelEpilogue(std::string glsl, uint32_t key, bool vertexFog);

// The varyings of a compiled shader's GLSL: the semantic of each
// `in vec4 fx_X;` (pixel) or `out vec4 fx_X;` (vertex) it declares.
std::vector<std::string> shaderVaryings(std::string const & glsl, bool vertex);

}  // namespace d3d9
}  // namespace platform
