#pragma once
// A device for effect tests, and effects made from source text.
#include "support/device_fixture.h"

#include <d3dx9.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace fxtest {

namespace t = platform::testing::d3d9;
namespace fx = platform::testing::d3dx9;

// A mesh effect as the engine's data has them: a drawing pass and a pass
// that puts the device state back.
inline char const * const kMeshEffect = R"fx(
// Shared between the effects of one pool.
shared float4x4 mViewProj : VIEWPROJECTION;
float4x4 mWorldViewProj : WORLDVIEWPROJECTION < string UIName = "WVP"; int order = 2; >;
float4x4 mWorldMatrixArray[4] : WORLDMATRIXARRAY;
int boneCount = 2;
bool bAlphaBlend = true;
float fade = 0.5f;
float3 tint = 0.25;
float4 fillColor = float4(1, 0.5, 0.25, 1);
texture tBase < string ResourceName = "default.dds"; >;
sampler sBase = sampler_state { Texture = <tBase>; MinFilter = Linear; AddressU = Clamp; };
static const float kScale = 2.0;
float scaled = kScale * 3;

struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VS_OUT VS(float4 p : POSITION, uniform int bones)
{
    VS_OUT o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = 0;
    if (bones > 1) { o.uv = float2(1, 1); }
    return o;
}

float4 PS(VS_OUT i) : COLOR { return tex2D(sBase, i.uv) * fillColor; }

technique Main < string group = "opaque"; >
{
    pass Draw < int layer = 1; >
    {
        VertexShader = compile vs_2_0 VS(2);
        PixelShader = compile ps_2_0 PS();
        AlphaBlendEnable = <bAlphaBlend>;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
    }
    pass Restore
    {
        AlphaBlendEnable = false;
        ZWriteEnable = true;
        VertexShader = null;
        PixelShader = null;
    }
}
)fx";

class EffectTest : public d3dtest::DeviceTest {
protected:
    void TearDown() override {
        fx::clearEffectFailures();
        d3dtest::DeviceTest::TearDown();
    }

    // The effect, or null with the message in `errors`.
    ID3DXEffect * create(std::string const & source, D3DXMACRO const * defines = nullptr,
                         ID3DXEffectPool * pool = nullptr) {
        ID3DXEffect * effect = nullptr;
        ID3DXBuffer * buffer = nullptr;
        lastResult = D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), defines, nullptr, 0,
                                      pool, &effect, &buffer);
        errors = buffer ? static_cast<char const *>(buffer->GetBufferPointer()) : "";
        if (buffer) buffer->Release();
        return effect;
    }

    HRESULT lastResult = S_OK;
    std::string errors;
};

// Releases an interface at the end of a scope.
template <typename T>
struct Released {
    T * object;
    ~Released() {
        if (object) object->Release();
    }
    T * operator->() const { return object; }
    T * get() const { return object; }
};

// Runs `work` on a thread with a 256 KiB stack: a game may load effects on a
// thread of its own, whose stack is smaller than the main thread's.
inline void onSmallStack(std::function<void()> const & work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(256) << 10), 0);
    pthread_t thread;
    auto run = [](void * w) -> void * {
        (*static_cast<std::function<void()> const *>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace fxtest
