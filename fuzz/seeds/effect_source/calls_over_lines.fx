// Calls whose arguments span lines, names made by expansions that take the
// brackets after them, and a macro inside its own argument.
#define DECL(t, n) t n;
#define D DECL
#define PICK(f) f
#define ID(x) x
float b = 1;
#define b b + 1
DECL(float4,
     tint)
D(float, fade)
PICK(DECL)
(float, range)
float scaled = ID(ID(b));
float4 PS() : COLOR { return tint * fade; }
technique T { pass P { PixelShader = compile PS_2_X PS(); } }
