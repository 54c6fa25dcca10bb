#pragma once
// HLSL of the Direct3D 9 kind compiled, in process, to GLSL 330: glslang's
// HLSL front end to SPIR-V, then SPIRV-Cross to GLSL. The effect layer hands
// it a source it has prepared (registers given, effect syntax removed); the
// result carries the GLSL and the tables a backend needs to feed it.
//
// Conventions of the GLSL:
// - constant registers are `uniform vec4 VSConstants[N]` / `PSConstants[N]`
//   (register cN is element N), so a constant upload is one glUniform4fv;
// - a sampler register sN is `uniform sampler* VSSamplerN` / `PSSamplerN`;
// - vertex inputs sit at fixed locations by usage (see `attributeLocation`);
// - varyings are vec4 and named by semantic (`fx_TEXCOORD0`, `fx_COLOR1`),
//   so any vertex shader links with any pixel shader that reads what it writes;
// - the vertex shader adds `PosFixup * gl_Position.w` to its position
//   (`uniform vec2 PosFixup`): the backend's half-pixel offset, (1/width,
//   -1/height) of the viewport for Direct3D's pixel centres; zero unless set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace shader {

enum class Stage { Vertex, Pixel };

// A constant of the shader: its registers, cN to cN+count-1.
struct Constant {
    std::string name;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
};

// Where one scalar, vector or matrix value of a constant lies: its first
// float in the register file (4 * register + component) and its layout. A
// matrix takes a register per column (per row when rowMajor).
struct ConstantLeaf {
    std::string path;   // "World", "Bones[3]", "light.dir"
    uint32_t offset = 0;
    uint32_t rows = 1;
    uint32_t columns = 1;
    bool rowMajor = false;
};

struct Sampler {
    std::string name;   // as the source names it
    std::string glslName;
    uint32_t index = 0;   // register sN
};

// A vertex input: the declaration usage and index it reads, and where.
struct Attribute {
    uint8_t usage = 0;   // D3DDECLUSAGE_*
    uint8_t usageIndex = 0;
    uint32_t location = 0;
};

struct Compiled {
    Stage stage = Stage::Vertex;
    std::string profile;
    std::string entry;
    std::string glsl;
    uint32_t registers = 0;   // N of the constants array
    std::vector<Constant> constants;   // in register order
    std::vector<ConstantLeaf> leaves;
    std::vector<Sampler> samplers;
    std::vector<Attribute> attributes;
    // The function CreateVertexShader / CreatePixelShader take for it: the
    // profile's version token, a comment naming this result, the end token.
    std::vector<uint32_t> function;
};

// Compiles `source` for `entry` and `profile` ("vs_2_0", "ps_3_0", ...). A
// source, entry and profile among the few hundred last used give the earlier
// result at once; older ones are compiled again.
// Text nested past the bounds of shader/depth.h is refused before compiling;
// the compile itself runs on a thread of its own, so the caller's stack does
// not matter. On failure: null, and `messages` holds "file(line): error:
// text" lines.
std::shared_ptr<Compiled const> compile(std::string const & source, std::string const & entry,
                                        std::string const & profile, std::string & messages);

// The result a function from `Compiled::function` names; null for any other
// token stream (a real shader's byte code, a forged comment).
std::shared_ptr<Compiled const> fromFunction(std::vector<uint32_t> const & tokens);

// The vertex input location of a declaration usage and index; -1 when it has
// no fixed one.
int attributeLocation(uint8_t usage, uint8_t usageIndex);

// How many compiles ran, and how many were answered from the cache.
struct CacheCounts {
    uint64_t compiled = 0;
    uint64_t cached = 0;
};
CacheCounts cacheCounts();

}  // namespace shader
}  // namespace platform
