#pragma once
// Mends of a SPIR-V module on its way from the HLSL front end to GLSL: what
// HLSL takes that the front end or the GLSL translator gets wrong, put in the
// form both handle.
#include <cstdint>
#include <vector>

namespace platform {
namespace shader {

// The front end stores an argument of a `uniform` parameter without the
// conversion HLSL implies (a float register handed to a `uniform bool` or
// `uniform int`). Each store of a scalar or vector into a variable of another
// numeric or boolean component type, of as many components or fewer, gets
// the conversion; so does each select between values of another numeric
// type than its result's (a bool literal given to a `uniform float`). Other
// mismatches are left for the validator to refuse.
void convertStores(std::vector<uint32_t> & module);

// HLSL's `%` and fmod on floats keep the sign of the dividend
// (x - y * trunc(x / y)); the front end makes them the floored modulo, which
// keeps the divisor's. Each becomes the truncated remainder.
void truncateRemainders(std::vector<uint32_t> & module);

// The GLSL translator writes a read of the constants block with a run-time
// index as `index * stride + offset` with integer literals, which GLSL
// refuses for a uint index, and cannot write a run-time index into a vector
// of the block at all. Unsigned indices of such reads become signed; a
// vector read with a run-time component index loads the whole vector and
// takes the component from it, and a matrix read with a run-time row or
// element index is copied into a local that the index reads.
void prepareUniformReads(std::vector<uint32_t> & module);

}  // namespace shader
}  // namespace platform
