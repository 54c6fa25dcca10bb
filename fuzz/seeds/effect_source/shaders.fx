float4x3 Bones[4] : WORLDMATRIXARRAY;
row_major float4x4 ViewProj;
struct Light { float3 dir; float4 color; };
Light light;
texture tBase;
sampler2D sBase : register(s1) = sampler_state { Texture = <tBase>; MinFilter = Linear; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 c : COLOR0; };
VS_OUT VS(float4 p : POSITION, float4 i : BLENDINDICES, float2 uv : TEXCOORD0, uniform int bones)
{
    VS_OUT o;
    o.pos = mul(float4(mul(p, Bones[(int)i.x]), 1), ViewProj);
    o.uv = uv * bones;
    o.c = light.color * dot(light.dir, float3(0, 1, 0));
    return o;
}
float4 PS(VS_OUT i) : COLOR { clip(i.c.a - 0.5); return tex2D(sBase, i.uv) * i.c; }
technique T { pass P { VertexShader = compile vs_2_0 VS(2); PixelShader = compile ps_2_0 PS(); } }
