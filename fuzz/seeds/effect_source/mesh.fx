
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
