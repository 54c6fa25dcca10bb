// Backslash-newlines inside tokens, directives and comments, with CR LF line ends.
#def\
ine SCALE 2.\
5e+0
#define MAKE\
(n) float n = SCALE;
MA\
KE(scale)
// a comment that goes on \
#define SCALE 0
float \
bias = SCALE /* over
lines */ * 2;
string text = "con\
tinued";
float4 PS() : COLOR { return scale * bias; }
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\