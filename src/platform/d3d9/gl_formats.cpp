// Direct3D's formats and values as OpenGL's.
#include "d3d9/gl_backend.h"

#include <cstring>

namespace platform {
namespace d3d9 {

// The aggregate order is internal format, pixel format, type. X formats force alpha to one through
// the swizzle, and opaqueBits masks the unused top bits of one pixel. Formats not listed return f
// as default-constructed.
GlFormat glFormat(D3DFORMAT format) {
    GlFormat f;
    auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format) {
    // BGRA with unsigned bytes matches the B, G, R, A byte order of A8R8G8B8 in little-endian
    // memory.
    case D3DFMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_X8R8G8B8:
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xFF000000u;
        break;
    case D3DFMT_A8B8G8R8: f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_X8B8G8R8:
        f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xFF000000u;
        break;
    // GL_UNSIGNED_SHORT_5_6_5 with GL_RGB puts red in the high five bits, the same as R5G6B5.
    case D3DFMT_R5G6B5: f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case D3DFMT_A1R5G5B5: f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case D3DFMT_X1R5G5B5:
        f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0x8000;
        break;
    case D3DFMT_A4R4G4B4: f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case D3DFMT_A2R10G10B10: f = {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV}; break;
    case D3DFMT_A2B10G10R10: f = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}; break;
    case D3DFMT_X4R4G4B4:
        f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xF000;
        break;
    // Luminance and alpha formats are stored in red and green, and the swizzle spreads them to the
    // channels Direct3D reads.
    case D3DFMT_L8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_A8L8:
        f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_R32F:
        f = {GL_R32F, GL_RED, GL_FLOAT};
        // R32F reads green, blue and alpha as one.
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16F: f = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}; break;
    case D3DFMT_V8U8: f = {GL_RG8_SNORM, GL_RG, GL_BYTE}; break;
    case D3DFMT_DXT1: f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}; f.compressed = true; break;
    // The premultiplied DXT2 and DXT4 share block layouts with DXT3 and DXT5.
    case D3DFMT_DXT2: case D3DFMT_DXT3: f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}; f.compressed = true; break;
    case D3DFMT_DXT4: case D3DFMT_DXT5: f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}; f.compressed = true; break;
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: f = {GL_DEPTH_COMPONENT16, 0, 0}; f.depth = true; break;
    case D3DFMT_D32: f = {GL_DEPTH_COMPONENT32, 0, 0}; f.depth = true; break;
    case D3DFMT_D32F_LOCKABLE: f = {GL_DEPTH_COMPONENT32F, 0, 0}; f.depth = true; break;
    case D3DFMT_D24FS8: f = {GL_DEPTH32F_STENCIL8, 0, 0}; f.depth = true; break;
    // Every 24-bit and 15-bit depth-stencil variant uses GL_DEPTH24_STENCIL8.
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D15S1:
        f = {GL_DEPTH24_STENCIL8, 0, 0};
        f.depth = true;
        break;
    default: break;
    }
    return f;
}

// D3DCMP values 1 to 8 follow the same order as the consecutive GL_NEVER to GL_ALWAYS. For
// example, LESS (2) gives GL_NEVER + 1, which is GL_LESS. Anything else gives GL_ALWAYS.
GLenum compareFunction(DWORD d3d) { return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS; }

// alpha selects the factor for the alpha channel, so colour factors become their alpha
// equivalents. Unknown values give GL_ONE.
GLenum blendFactor(DWORD d3d, bool alpha) {
    switch (d3d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return alpha ? GL_DST_ALPHA : GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return alpha ? GL_ONE_MINUS_DST_ALPHA : GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return alpha ? GL_CONSTANT_ALPHA : GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return alpha ? GL_ONE_MINUS_CONSTANT_ALPHA : GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// ADD and any unknown operation map to GL_FUNC_ADD.
GLenum blendEquation(DWORD d3d) {
    switch (d3d) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Direct3D's saturating INCRSAT and DECRSAT map to GL_INCR and GL_DECR, which clamp. The plain
// INCR and DECR map to the wrapping GL forms.
GLenum stencilOperation(DWORD d3d) {
    switch (d3d) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum addressMode(DWORD d3d) {
    switch (d3d) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    // MIRRORONCE is mapped to clamp-to-edge. WRAP and unknown modes repeat.
    case D3DTADDRESS_CLAMP: case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum primitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Triangle lists and unknown types draw as GL_TRIANGLES.
    default: return GL_TRIANGLES;
    }
}

AttributeFormat attributeFormat(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // A size of GL_BGRA swaps D3DCOLOR's byte order to RGBA, and OpenGL accepts that size only
    // when normalized.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    // Types not listed, such as UDEC3 or DEC3N, return size 0.
    default: return {0, 0, GL_FALSE};
    }
}

D3DMATRIX multiply(D3DMATRIX const & a, D3DMATRIX const & b) {
    // r starts zeroed because it accumulates row-by-column products, a·b in row-major order. With
    // Direct3D's row vectors, multiply(a, b) applies a first.
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

char const * errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    // Unrecognised codes share one generic name.
    default: return "GL error";
    }
}

// ---------------------------------------------------------------- EGL

}  // namespace d3d9
}  // namespace platform
