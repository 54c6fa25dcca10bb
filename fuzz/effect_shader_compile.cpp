// Effect shaders compiled through the whole path (the effect's shader text,
// the HLSL front end, SPIR-V and its optimiser, the GLSL translation): the
// input is the effect's declarations and functions, around parameters of
// every kind and a technique compiling its VS and PS. Creation must fail
// with a message or succeed, never crash.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/headless_device.h"

namespace {

// Longer text only takes longer to compile; 4 KB holds every form there is.
constexpr size_t kMaxText = 4096;

char const kPreamble[] =
    "float4x4 M; row_major float4x3 R; float4 Tint; float2 Pairs[4]; float Scale; bool On; int Count;\n"
    "texture T2; texture TC; texture TV;\n"
    "sampler S = sampler_state { Texture = <T2>; };\n"
    "sampler SC = sampler_state { Texture = <TC>; };\n"
    "samplerCUBE Cube = sampler_state { Texture = <TC>; };\n"
    "sampler3D Volume = sampler_state { Texture = <TV>; };\n"
    "struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; };\n";

char const kTechnique[] =
    "\ntechnique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
    "technique U { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    if (size > kMaxText) return 0;
    std::string const source = kPreamble + std::string(reinterpret_cast<char const *>(data), size) + kTechnique;
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    if (SUCCEEDED(D3DXCreateEffect(headlessDevice(), source.data(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                   0, nullptr, &effect, &errors)))
        effect->Release();
    if (errors) errors->Release();
    return 0;
}
