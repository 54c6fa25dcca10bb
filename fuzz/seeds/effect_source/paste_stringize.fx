// # and ## with empty arguments, and a ## that is no operator.
#define CAT(x, y) x ## y
#define STR(s) #s
#define XSTR(s) STR(s)
#define hash_hash # ## #
#define VAR(n) float CAT(v, n) = CAT(1, n);
VAR(2)
VAR()
float CAT(, w) = CAT(0x1, F);
string name = STR( a  +  "b\n" );
string joined = XSTR(x hash_hash y);
string group < string UIName = XSTR(CAT(gr, oup)); >;
float4 PS() : COLOR { return v2 * w; }
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
