#if NV3X
float nvidiaOnly;
#elif defined(ATI)
float atiOnly;
#else
float generic;
#endif
#define DECLARE(name, value) float name = value;
DECLARE(alpha, 1.5)
struct Light { float3 color : COLOR; float range; };
Light lights[2];
float4 PS() : COLOR { return 0; }
technique T { pass P { PixelShader = compile PS_2_X PS(); ColorWriteEnable = Red | Alpha; } pass { } }
