// The fixed pipeline as generated GLSL 330: transforms (or pre-transformed
// positions), material colours with the global ambient, vertex fog, texture
// coordinate generation and transforms, the texture stages and the alpha test.
#include "d3d9/gl_fixed_function.h"
#include "d3d9/resources.h"

#include <sstream>

namespace platform {
namespace d3d9 {

// Locations are fixed per usage so that generated and compiled shaders bind the same slots:
// position 0, blend weight 1, blend indices 2, normal 3, colours 4 and 5, tangent 6, binormal 7,
// and texture coordinates 8 to 15 (TEXCOORD3 gives 11). POSITION and POSITIONT share location 0. A
// usage index outside these ranges, or an unlisted usage, gives -1.
int attributeLocation(BYTE usage, BYTE usageIndex) {
    switch (usage) {
    case D3DDECLUSAGE_POSITION: case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 4 + usageIndex : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 6 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 7 : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? 8 + usageIndex : -1;
    default: return -1;
    }
}

namespace {

// These flags fill the low bits of the key's first word. Bits 8 and 9 of that word hold the halves
// value, which is written at the end of fixedFunctionKey and read back in fixedFunctionSource.
enum Flag : uint32_t {
    kRhw = 1u << 0,
    kNormal = 1u << 1,
    kDiffuse = 1u << 2,
    kSpecular = 1u << 3,
    kLighting = 1u << 4,
    kColorVertex = 1u << 5,
    kSpecularEnable = 1u << 6,
    kRangeFog = 1u << 7,
};

// Fog factor sources.
enum Fog : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3, kFogSpecularAlpha = 4 };

// The epilogue's fog: by the interpolated vertex factor, past the table modes.
constexpr uint32_t kFogVertexFactor = 5;

// The comparison of an enabled alpha test, 0 when every pixel passes.
uint32_t alphaTestFunc(DWORD const * rs) {
    // Only values from NEVER up to one below ALWAYS are kept. ALWAYS, out-of-range values and a
    // disabled test all give 0, so the result fits the four bits the key gives it.
    DWORD func = rs[D3DRS_ALPHAFUNC];
    return rs[D3DRS_ALPHATESTENABLE] && func >= D3DCMP_NEVER && func < D3DCMP_ALWAYS ? func : 0;
}

// A fog factor computed from distance d (a GLSL expression).
std::string fogFormula(uint32_t mode, std::string const & d) {
    // uFog packs start in x, end in y and density in z, and a factor of 1 leaves the colour
    // unfogged. Example: with start 10, end 110 and d 60, linear gives (110 - 60) / 100 = 0.5. Any
    // other mode gives the constant 1.0.
    switch (mode) {
    case kFogLinear: return "clamp((uFog.y - " + d + ") / (uFog.y - uFog.x), 0.0, 1.0)";
    case kFogExp: return "clamp(exp(-uFog.z * " + d + "), 0.0, 1.0)";
    case kFogExp2: return "clamp(exp(-(uFog.z * " + d + ") * (uFog.z * " + d + ")), 0.0, 1.0)";
    default: return "1.0";
    }
}

// The end of the pixel pipeline on colour (a vec4 variable), for the stages
// and after a pixel shader alike: fog by factor (none when empty), then the
// alpha test, compared in 8-bit steps as the reference value is.
std::string fogAndAlphaTest(std::string const & colour, std::string const & factor, uint32_t alphaFunc) {
    std::string out;
    // The fog colour is blended in by one minus the factor.
    if (!factor.empty()) out += "    " + colour + ".rgb = mix(uFogColor.rgb, " + colour + ".rgb, " + factor + ");\n";
    if (alphaFunc) {
        // The table is indexed by the comparison value, so NEVER (1) never passes and LESS (2) is
        // alpha < reference. Entry 0 only catches values of ALWAYS and above.
        static char const * const passes[] = {"true",           "false",          "fxAlpha < uAlphaRef",
                                              "fxAlpha == uAlphaRef", "fxAlpha <= uAlphaRef", "fxAlpha > uAlphaRef",
                                              "fxAlpha != uAlphaRef", "fxAlpha >= uAlphaRef"};
        // Alpha is rounded to a 0 to 255 step before it is compared. For example, 0.5 gives
        // floor(127.5 + 0.5) = 128.
        out += "    float fxAlpha = floor(clamp(" + colour + ".a, 0.0, 1.0) * 255.0 + 0.5);\n";
        out += std::string("    if (!(") + passes[alphaFunc < D3DCMP_ALWAYS ? alphaFunc : 0] + ")) discard;\n";
    }
    return out;
}

// The result is stored as count minus one in two key bits per coordinate set. Every type not
// listed, such as FLOAT4 or D3DCOLOR, counts as four.
UINT components(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_SHORT2: case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2: return 2;
    case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N: return 3;
    default: return 4;
    }
}

}  // namespace

// The FNV-1a offset basis and prime are applied per 32-bit word rather than per byte. Only the
// first count words are mixed in, which matches operator==, so the unused tail of the array has no
// effect.
size_t FixedFunctionKeyHash::operator()(FixedFunctionKey const & key) const {
    size_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < key.count; ++i) h = (h ^ key.words[i]) * 1099511628211ull;
    return h;
}

// The key is laid out as follows. Word 0 holds the flags and halves, word 1 the texture sets with
// their sizes, and word 2 fog, alpha function and material sources. Each stage then adds five
// words: ops with texture kind and temp bit, colour arguments, alpha arguments, coordinate index,
// and transform. Since count is always 3 + 5 × stages, fixedFunctionSource recovers the stage
// count from it.
void fixedFunctionKey(DeviceState const & state, VertexDeclaration const & declaration,
                      uint8_t const textureKinds[kStages], FixedFunctionKey & key, FixedHalves halves) {
    DWORD const * rs = state.renderStates;
    uint32_t flags = 0, texSets = 0, texSizes = 0;
    for (D3DVERTEXELEMENT9 const & e : declaration.elements()) {
        // A stream of 0xFF marks the declaration's end element.
        if (e.Stream == 0xFF) break;
        if (e.Usage == D3DDECLUSAGE_POSITIONT) flags |= kRhw;
        else if (e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0) flags |= kNormal;
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0) flags |= kDiffuse;
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1) flags |= kSpecular;
        else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < 8) {
            // Example: TEXCOORD2 as FLOAT2 sets bit 2 of texSets and puts the value 1 into bits 4
            // to 5 of texSizes.
            texSets |= 1u << e.UsageIndex;
            texSizes |= (components(e.Type) - 1) << (e.UsageIndex * 2);
        }
    }
    // Pre-transformed vertices are never lit.
    if (rs[D3DRS_LIGHTING] && !(flags & kRhw)) flags |= kLighting;
    if (rs[D3DRS_COLORVERTEX]) flags |= kColorVertex;
    if (rs[D3DRS_SPECULARENABLE]) flags |= kSpecularEnable;
    if (rs[D3DRS_RANGEFOGENABLE]) flags |= kRangeFog;
    uint32_t fog = kFogNone;
    if (rs[D3DRS_FOGENABLE]) {
        // The table mode takes precedence over the vertex mode. The EXP, EXP2 and LINEAR values
        // equal kFogExp, kFogExp2 and kFogLinear, so they pass through unchanged.
        DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        // When fog is enabled but both modes are NONE, the factor comes from the specular alpha.
        // Mode values past LINEAR disable fog.
        fog = mode == D3DFOG_NONE ? kFogSpecularAlpha : (mode <= D3DFOG_LINEAR ? mode : kFogNone);
    }
    uint32_t alphaFunc = alphaTestFunc(rs);
    // Each material source takes two bits: diffuse in bits 0 to 1, ambient in 2 to 3, specular in
    // 4 to 5 and emissive in 6 to 7.
    uint32_t sources = (rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3) | (rs[D3DRS_AMBIENTMATERIALSOURCE] & 3) << 2 |
                       (rs[D3DRS_SPECULARMATERIALSOURCE] & 3) << 4 | (rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3) << 6;
    bool vertexHalf = halves == FixedHalves::Vertex, pixelHalf = halves == FixedHalves::Pixel;
    if (pixelHalf) {
        // The vertex shader gives colours, coordinates and the fog factor:
        // nothing of the vertices or of lighting matters.
        flags &= kSpecularEnable;
        texSets = texSizes = sources = 0;
        // The fragment code only checks whether fog is nonzero, so every mode collapses to one
        // value. Keys that differ only in the fog formula then share a program.
        if (fog != kFogNone) fog = kFogLinear;
    }
    if (vertexHalf) {
        // The pixel shader ends the pipeline: no stages, specular sum or alpha test of ours.
        flags &= ~kSpecularEnable;
        alphaFunc = 0;
    }
    flags |= static_cast<uint32_t>(halves) << 8;

    // The caller's key is reused from draw to draw, so its count must be reset before pushing.
    key.count = 0;
    key.push(flags);
    key.push(texSets | texSizes << 8);
    key.push(fog | alphaFunc << 8 | sources << 16);
    for (UINT i = 0; i < kStages; ++i) {
        DWORD const * ss = state.stageStates[i];
        // A pixel shader may read the coordinates of any stage, enabled or not.
        bool enabled = ss[D3DTSS_COLOROP] != D3DTOP_DISABLE && ss[D3DTSS_COLOROP] != 0;
        // Stages after the first disabled one never enter the key. The vertex half is the
        // exception: it always records every stage's coordinates.
        if (!enabled && !vertexHalf) break;
        if (vertexHalf) {
            // Three zero words keep the five-word stride that stageWord depends on.
            key.push(0);
            key.push(0);
            key.push(0);
        } else {
            // The colour op sits in bits 0 to 7, the alpha op in 8 to 15, the texture kind in 16
            // to 23, and the result-to-temp flag in bit 24.
            key.push(ss[D3DTSS_COLOROP] | ss[D3DTSS_ALPHAOP] << 8 | uint32_t(textureKinds[i]) << 16 |
                     uint32_t(ss[D3DTSS_RESULTARG] == D3DTA_TEMP) << 24);
            // The arguments are packed one byte each, arg1 in byte 0, arg2 in byte 1 and arg0 in
            // byte 2. The D3DTA selector and its modifier bits fit in a byte.
            key.push(ss[D3DTSS_COLORARG1] | ss[D3DTSS_COLORARG2] << 8 | ss[D3DTSS_COLORARG0] << 16);
            key.push(ss[D3DTSS_ALPHAARG1] | ss[D3DTSS_ALPHAARG2] << 8 | ss[D3DTSS_ALPHAARG0] << 16);
        }
        // After a vertex shader stage n reads its coordinates n, and only the
        // projection is honoured: by the fourth component it wrote.
        key.push(pixelHalf ? 0 : ss[D3DTSS_TEXCOORDINDEX]);
        // A count past four is no transform at all.
        DWORD transform = ss[D3DTSS_TEXTURETRANSFORMFLAGS] & (0xFF | D3DTTFF_PROJECTED);
        // Under pre-transformed positions, or with a count above four, the transform is dropped
        // entirely, including the projected flag.
        if ((flags & kRhw) || (transform & 0xFF) > D3DTTFF_COUNT4) transform = D3DTTFF_DISABLE;
        if (pixelHalf)
            transform = (ss[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) ? D3DTTFF_PROJECTED | D3DTTFF_COUNT4 : 0;
        key.push(transform);
    }
}

namespace {

// A stage argument as a vec4 expression.
std::string argument(DWORD arg, UINT stage) {
    std::string value;
    // The selector picks the base value. For example, D3DTA_TEXTURE | D3DTA_COMPLEMENT becomes
    // "(vec4(1.0) - t)".
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "vDiffuse"; break;
    case D3DTA_CURRENT: value = "cur"; break;
    case D3DTA_TEXTURE: value = "t"; break;
    case D3DTA_TFACTOR: value = "uTFactor"; break;
    case D3DTA_SPECULAR: value = "vSpecular"; break;
    case D3DTA_TEMP: value = "tmp"; break;
    case D3DTA_CONSTANT: value = "uStageConstant[" + std::to_string(stage) + "]"; break;
    default: value = "vec4(0.0)"; break;
    }
    // Replicate is applied before complement, so the two together give one minus the alpha on all
    // four channels.
    if (arg & D3DTA_ALPHAREPLICATE) value = "(" + value + ").aaaa";
    if (arg & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
    return value;
}

// One operation on arguments already cut to .rgb or .a (swizzle), as an expression of that size.
std::string operation(DWORD op, std::string const & a0, std::string const & a1, std::string const & a2,
                      std::string const & a1Alpha, std::string const & swizzle) {
    // The constants are sized to match the swizzle, so that each expression stays a vec3 for .rgb
    // or a float for .a.
    std::string one = swizzle == ".rgb" ? "vec3(1.0)" : "1.0";
    std::string half = swizzle == ".rgb" ? "vec3(0.5)" : "0.5";
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - " + half;
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - " + half + ") * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", t.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - t.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    // These four ops only mean something for colour. On the alpha path they pass arg1 through.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return swizzle == ".rgb" ? a1 + " + " + a1Alpha + " * " + a2 : a1;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return swizzle == ".rgb" ? a1 + " * " + a2 + " + " + a1Alpha : a1;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return swizzle == ".rgb" ? "(1.0 - " + a1Alpha + ") * " + a2 + " + " + a1 : a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return swizzle == ".rgb" ? "(" + one + " - " + a1 + ") * " + a2 + " + " + a1Alpha : a1;
    case D3DTOP_DOTPRODUCT3: {
        // The swizzle is cut off to recover each vec4 expression, and .rgb is taken from it. This
        // depends on every argument ending in the swizzle. Example: two arguments of (1, 0.5, 0.5)
        // give 4 × 0.5 × 0.5 = 1.0.
        std::string dot = "clamp(4.0 * dot(" + a1.substr(0, a1.size() - swizzle.size()) + ".rgb - vec3(0.5), " +
                          a2.substr(0, a2.size() - swizzle.size()) + ".rgb - vec3(0.5)), 0.0, 1.0)";
        return swizzle == ".rgb" ? "vec3(" + dot + ")" : dot;
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    // mix(a2, a1, a0) equals a0·a1 + (1 − a0)·a2.
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;   // premodulate and bump mapping: the first argument passes
    }
}

}  // namespace

std::vector<std::string> shaderVaryings(std::string const & glsl, bool vertex) {
    std::vector<std::string> out;
    std::string const prefix = vertex ? "out vec4 fx_" : "in vec4 fx_";
    // The search resumes one character past each hit, so it can't stall on the same match.
    for (size_t at = glsl.find(prefix); at != std::string::npos; at = glsl.find(prefix, at + 1)) {
        // Matches that do not start a line are skipped, which also excludes indented declarations.
        if (at > 0 && glsl[at - 1] != '\n') continue;
        size_t begin = at + prefix.size(), end = glsl.find(';', begin);
        // A declaration without a terminating ';' ends the scan.
        if (end == std::string::npos) break;
        out.push_back(glsl.substr(begin, end - begin));
    }
    return out;
}

namespace {

// The fixed pipeline's value for a varying named by semantic, as the
// generated vertex half holds it; empty when it gives none.
std::string fixedValueOf(std::string const & semantic) {
    if (semantic == "COLOR0") return "vDiffuse";
    if (semantic == "COLOR1") return "vSpecular";
    // The fog factor goes in x, which is the component the pixel half and the epilogue read back.
    if (semantic == "FOG0") return "vec4(vFog, 0.0, 0.0, 1.0)";
    // Only TEXCOORD0 to TEXCOORD7 match. Longer or other names fall through to empty.
    if (semantic.size() == 9 && semantic.compare(0, 8, "TEXCOORD") == 0 && semantic[8] >= '0' && semantic[8] <= '7')
        return "vTex" + semantic.substr(8);
    return "";
}

bool declares(std::vector<std::string> const & varyings, char const * semantic) {
    // This is an exact string match against the semantic list.
    return std::find(varyings.begin(), varyings.end(), semantic) != varyings.end();
}

}  // namespace

FixedFunctionSource fixedFunctionSource(FixedFunctionKey const & key, std::vector<std::string> const & varyings) {
    uint32_t flags = key.words[0];
    auto halves = static_cast<FixedHalves>((flags >> 8) & 3);
    uint32_t texSets = key.words[1] & 0xFF, texSizes = key.words[1] >> 8;
    uint32_t fog = key.words[2] & 0xFF, alphaFunc = (key.words[2] >> 8) & 0xF, sources = key.words[2] >> 16;
    // The stage count is derived from the key layout: count = 3 + 5 × stages.
    UINT stages = static_cast<UINT>((key.count - 3) / 5);
    // The word index i is 0 for ops and kind, 1 for colour args, 2 for alpha args, 3 for the
    // coordinate index and 4 for the transform.
    auto stageWord = [&](UINT stage, UINT i) { return key.words[3 + stage * 5 + i]; };
    bool rhw = flags & kRhw;
    FixedFunctionSource out;
    std::ostringstream v;
    v << "#version 330 core\n"
         "layout(location = 0) in vec4 aPosition;\n";
    if (flags & kNormal) v << "layout(location = 3) in vec3 aNormal;\n";
    if (flags & kDiffuse) v << "layout(location = 4) in vec4 aColor0;\n";
    if (flags & kSpecular) v << "layout(location = 5) in vec4 aColor1;\n";
    for (UINT s = 0; s < 8; ++s)
        if (texSets & (1u << s)) v << "layout(location = " << 8 + s << ") in vec4 aTex" << s << ";\n";
    v << "uniform mat4 uWorldViewProj;\n"
         "uniform mat4 uWorldView;\n"
         "uniform vec4 uViewport;\n"   // x, y, 2 / width, 2 / height
         "uniform vec2 uHalfPixel;\n"
         "uniform mat4 uTexMatrix[8];\n"
         "uniform vec4 uAmbient;\n"
         "uniform vec4 uMaterial[4];\n"   // diffuse, ambient, specular, emissive
         "uniform vec3 uFog;\n";   // start, end, density
    // Under a pixel shader the values stay here, and the varyings it reads
    // are given from them at the end.
    char const * const kept = halves == FixedHalves::Vertex ? "" : "out ";
    // In the vertex half these are plain globals, copied into the fx_ outputs the pixel shader
    // reads.
    v << kept << "vec4 vDiffuse;\n" << kept << "vec4 vSpecular;\n" << kept << "float vFog;\n";
    for (UINT i = 0; i < stages; ++i) v << kept << "vec4 vTex" << i << ";\n";
    if (halves == FixedHalves::Vertex)
        for (std::string const & name : varyings) v << "out vec4 fx_" << name << ";\n";
    v << "void main() {\n";
    // A missing diffuse colour reads as white and a missing specular colour as zero.
    v << "    vec4 inDiffuse = " << ((flags & kDiffuse) ? "aColor0" : "vec4(1.0)") << ";\n";
    v << "    vec4 inSpecular = " << ((flags & kSpecular) ? "aColor1" : "vec4(0.0)") << ";\n";
    if (rhw) {
        // The screen position becomes NDC with a half-pixel shift. Multiplying by w, taken from
        // RHW, restores perspective-correct interpolation. Example: with viewport x at 0 and width
        // 640, pixel x 319.5 gives (319.5 + 0.5) × 2/640 − 1 = 0. Setting eye to (0, 0, w) makes
        // the fog distance w.
        v << "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = vec2((aPosition.x + 0.5 - uViewport.x) * uViewport.z - 1.0,\n"
             "                    1.0 - (aPosition.y + 0.5 - uViewport.y) * uViewport.w);\n"
             "    gl_Position = vec4(ndc * w, aPosition.z * w, w);\n"
             "    vec4 eye = vec4(0.0, 0.0, w, 1.0);\n";
    } else {
        v << "    vec4 position = vec4(aPosition.xyz, 1.0);\n"
             "    gl_Position = uWorldViewProj * position;\n"
             "    gl_Position.xy += uHalfPixel * gl_Position.w;\n"
             "    vec4 eye = uWorldView * position;\n";
    }
    // Without a normal, or for pre-transformed vertices, the normal defaults to +z.
    v << "    vec3 normal = " << ((flags & kNormal) && !rhw ? "normalize(mat3(uWorldView) * aNormal)" : "vec3(0.0, 0.0, 1.0)")
      << ";\n";
    if (flags & kLighting) {
        auto source = [&](UINT which, char const * material) {
            // A vertex colour is used only when COLORVERTEX is on, the source asks for it and the
            // declaration provides it. Otherwise the material uniform applies.
            UINT s = (sources >> (which * 2)) & 3;
            if ((flags & kColorVertex) && s == D3DMCS_COLOR1 && (flags & kDiffuse)) return std::string("aColor0");
            if ((flags & kColorVertex) && s == D3DMCS_COLOR2 && (flags & kSpecular)) return std::string("aColor1");
            return std::string(material);
        };
        v << "    vec4 md = " << source(0, "uMaterial[0]") << ";\n"
          << "    vec4 ma = " << source(1, "uMaterial[1]") << ";\n"
          << "    vec4 ms = " << source(2, "uMaterial[2]") << ";\n"
          << "    vec4 me = " << source(3, "uMaterial[3]") << ";\n"
          << "    vDiffuse = clamp(vec4(uAmbient.rgb * ma.rgb + me.rgb, md.a), 0.0, 1.0);\n"
             "    vSpecular = vec4(0.0, 0.0, 0.0, ms.a);\n";
    } else {
        v << "    vDiffuse = inDiffuse;\n    vSpecular = inSpecular;\n";
    }
    // Range fog uses the full eye distance. Otherwise the distance is the absolute eye depth.
    v << "    float d = " << ((flags & kRangeFog) && !rhw ? "length(eye.xyz)" : "abs(eye.z)") << ";\n";
    switch (fog) {
    case kFogLinear: case kFogExp: case kFogExp2: v << "    vFog = " << fogFormula(fog, "d") << ";\n"; break;
    case kFogSpecularAlpha: v << "    vFog = inSpecular.a;\n"; break;
    default: v << "    vFog = 1.0;\n"; break;
    }
    for (UINT i = 0; i < stages; ++i) {
        uint32_t index = stageWord(i, 3), transform = stageWord(i, 4);
        // The low 16 bits select the coordinate set and the high bits the generation mode.
        UINT set = index & 0xFFFF, generate = index & 0xFFFF0000u;
        std::string tc;
        // Pre-transformed vertices ignore generation and fall through to reading the set.
        if (!rhw && generate == D3DTSS_TCI_CAMERASPACENORMAL) tc = "vec4(normal, 1.0)";
        else if (!rhw && generate == D3DTSS_TCI_CAMERASPACEPOSITION) tc = "vec4(eye.xyz, 1.0)";
        else if (!rhw && generate == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR)
            tc = "vec4(reflect(normalize(eye.xyz), normal), 1.0)";
        else if (set < 8 && (texSets & (1u << set))) {
            // Missing components read as in Direct3D: the one after the last given is 1.
            UINT size = ((texSizes >> (set * 2)) & 3) + 1;
            std::string a = "aTex" + std::to_string(set);
            if (size == 1) tc = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
            else if (size == 2) tc = "vec4(" + a + ".xy, 1.0, 0.0)";
            else if (size == 3) tc = "vec4(" + a + ".xyz, 1.0)";
            else tc = a;
        } else {
            tc = "vec4(0.0)";
        }
        v << "    vTex" << i << " = " << tc << ";\n";
        // The matrix is applied only when the count byte is nonzero.
        if (transform & 0xFF) v << "    vTex" << i << " = uTexMatrix[" << i << "] * vTex" << i << ";\n";
    }
    if (halves == FixedHalves::Vertex)
        for (std::string const & name : varyings) {
            // What the pipeline has no value for reads as zero.
            std::string value = fixedValueOf(name);
            v << "    fx_" << name << " = " << (value.empty() ? "vec4(0.0)" : value) << ";\n";
        }
    v << "}\n";
    // The pixel half alone has no use for the vertex code it made on the way.
    if (halves != FixedHalves::Pixel) out.vertex = v.str();
    if (halves == FixedHalves::Vertex) return out;

    std::ostringstream f;
    f << "#version 330 core\n";
    bool afterShader = halves == FixedHalves::Pixel;
    // After a vertex shader: the varyings it writes; what it leaves out reads
    // as vertices without colours do, white diffuse and no specular, and
    // without fog or coordinates.
    std::ostringstream given;
    if (afterShader) {
        auto take = [&](char const * semantic, std::string const & name, std::string const & value,
                        std::string const & otherwise) {
            // A semantic gets an input declaration only if the vertex shader writes it. Otherwise
            // its value becomes a constant.
            bool written = declares(varyings, semantic);
            if (written) f << "in vec4 fx_" << semantic << ";\n";
            given << "    " << name << " = " << (written ? value : otherwise) << ";\n";
        };
        // Colours and fog from a vertex shader are clamped to 0 to 1. Coordinates pass through
        // unclamped.
        take("COLOR0", "vec4 vDiffuse", "clamp(fx_COLOR0, 0.0, 1.0)", "vec4(1.0)");
        take("COLOR1", "vec4 vSpecular", "clamp(fx_COLOR1, 0.0, 1.0)", "vec4(0.0)");
        take("FOG0", "float vFog", "clamp(fx_FOG0.x, 0.0, 1.0)", "1.0");
        for (UINT i = 0; i < stages; ++i) {
            std::string semantic = "TEXCOORD" + std::to_string(i);
            take(semantic.c_str(), "vec4 vTex" + std::to_string(i), "fx_" + semantic, "vec4(0.0)");
        }
    } else {
        f << "in vec4 vDiffuse;\nin vec4 vSpecular;\nin float vFog;\n";
    }
    for (UINT i = 0; i < stages; ++i) {
        if (!afterShader) f << "in vec4 vTex" << i << ";\n";
        uint32_t kind = (stageWord(i, 0) >> 16) & 0xFF;
        if (kind == 1) f << "uniform sampler2D uTex" << i << ";\n";
        if (kind == 2) f << "uniform samplerCube uTex" << i << ";\n";
    }
    f << "uniform vec4 uTFactor;\nuniform vec4 uStageConstant[8];\nuniform vec4 uFogColor;\nuniform float uAlphaRef;\n"
         "out vec4 oColor;\n"
         "void main() {\n"
      << given.str() << "    vec4 cur = vDiffuse;\n    vec4 tmp = vec4(0.0);\n    vec4 t;\n";
    for (UINT i = 0; i < stages; ++i) {
        uint32_t w0 = stageWord(i, 0), colorArgs = stageWord(i, 1), alphaArgs = stageWord(i, 2);
        uint32_t transform = stageWord(i, 4);
        DWORD colorOp = w0 & 0xFF, alphaOp = (w0 >> 8) & 0xFF, kind = (w0 >> 16) & 0xFF;
        bool temp = (w0 >> 24) & 1;
        std::string tc = "vTex" + std::to_string(i);
        // The projected divide uses the component the count names, for example .z for COUNT3. A
        // count of one is never divided.
        if ((transform & D3DTTFF_PROJECTED) && (transform & 0xFF) >= 2) {
            char last = "xyzw"[(transform & 0xFF) - 1];
            tc = "(" + tc + " / " + tc + "." + std::string(1, last) + ")";
        }
        // Without a texture, t reads as opaque white.
        if (kind == 1) f << "    t = texture(uTex" << i << ", " << tc << ".xy);\n";
        else if (kind == 2) f << "    t = texture(uTex" << i << ", " << tc << ".xyz);\n";
        else f << "    t = vec4(1.0);\n";
        // A stage without a texture that only selects it passes the current colour
        // on; other operations read the missing texture as opaque white.
        auto arg = [&](uint32_t args, UINT which) {
            DWORD a = (args >> (which * 8)) & 0xFF;
            // Only an unmodified TEXTURE selector is rewritten to CURRENT. With complement or
            // replicate it still reads white.
            return argument(kind == 0 && (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !(a & ~D3DTA_SELECTMASK)
                                ? D3DTA_CURRENT
                                : a,
                            i);
        };
        auto selectsTexture = [&](DWORD op, uint32_t args) {
            DWORD a = op == D3DTOP_SELECTARG1 ? (args & 0xFF) : op == D3DTOP_SELECTARG2 ? ((args >> 8) & 0xFF) : 0;
            return (op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2) && (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
        };
        auto plain = [&](uint32_t args, UINT which) { return argument((args >> (which * 8)) & 0xFF, i); };
        // The rewrite applies only when the op selects the texture argument. Every other op keeps
        // t as white.
        bool colorPasses = kind == 0 && selectsTexture(colorOp, colorArgs);
        bool alphaPasses = kind == 0 && selectsTexture(alphaOp, alphaArgs);
        auto colorArg = [&](UINT which) { return colorPasses ? arg(colorArgs, which) : plain(colorArgs, which); };
        auto alphaArg = [&](UINT which) { return alphaPasses ? arg(alphaArgs, which) : plain(alphaArgs, which); };
        // Byte 0 holds arg1, byte 1 arg2 and byte 2 arg0, hence this order.
        std::string c0 = colorArg(2), c1 = colorArg(0), c2 = colorArg(1);
        std::string rgb = operation(colorOp, c0 + ".rgb", c1 + ".rgb", c2 + ".rgb", c1 + ".a", ".rgb");
        std::string a0 = alphaArg(2), a1 = alphaArg(0), a2 = alphaArg(1);
        // When the alpha op is disabled or zero, the current alpha is kept.
        std::string alpha = alphaOp == D3DTOP_DISABLE || alphaOp == 0
                                ? std::string("cur.a")
                                : operation(alphaOp, a0 + ".a", a1 + ".a", a2 + ".a", a1 + ".a", ".a");
        // DOTPRODUCT3 replicates its result into alpha as well, overriding the alpha op.
        if (colorOp == D3DTOP_DOTPRODUCT3) alpha = operation(colorOp, c0 + ".a", c1 + ".a", c2 + ".a", c1 + ".a", ".a");
        // Every stage clamps its result before it goes to tmp or cur.
        f << "    " << (temp ? "tmp" : "cur") << " = clamp(vec4(" << rgb << ", " << alpha << "), 0.0, 1.0);\n";
    }
    // The specular colour is added after all stages, before fog.
    if (flags & kSpecularEnable) f << "    cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    f << fogAndAlphaTest("cur", fog != kFogNone ? "vFog" : "", alphaFunc);
    f << "    oColor = cur;\n}\n";
    out.fragment = f.str();
    return out;
}

// The returned key holds the alpha function in the low byte and the fog mode from bit 8. It is 0
// when neither applies.
uint32_t pixelEpilogueKey(DeviceState const & state, bool shaderFogs) {
    DWORD const * rs = state.renderStates;
    uint32_t fog = kFogNone;
    if (rs[D3DRS_FOGENABLE] && !shaderFogs) {
        // Table fog per pixel; otherwise the factor the vertices carry.
        DWORD table = rs[D3DRS_FOGTABLEMODE];
        // With no table mode, fog blends by the vertex factor. Table modes above LINEAR disable
        // fog.
        fog = table == D3DFOG_NONE ? kFogVertexFactor : (table <= D3DFOG_LINEAR ? table : kFogNone);
    }
    return alphaTestFunc(rs) | fog << 8;
}

bool epilogueReadsVertexFog(uint32_t key) { return (key >> 8) == kFogVertexFactor; }

std::string withPixelEpilogue(std::string glsl, uint32_t key, bool vertexFog) {
    // A key of 0 returns the text untouched.
    if (!key) return glsl;
    // The colour output (COLOR0) and the shader's own main, renamed.
    std::string const output = "layout(location = 0) out vec4 ", opening = "\nvoid main()\n";
    // Only the first colour output found and an exact "\nvoid main()\n" line are recognised.
    // Without either, the shader is returned unchanged.
    size_t at = glsl.find(output), main = glsl.find(opening);
    if (at == std::string::npos || main == std::string::npos) return glsl;
    size_t begin = at + output.size(), end = glsl.find(';', begin);
    if (end == std::string::npos) return glsl;
    std::string colour = glsl.substr(begin, end - begin);
    // Renaming main lets the appended main run the shader first and then the epilogue on its
    // output.
    glsl.replace(main, opening.size(), "\nvoid fxShaderMain()\n");
    uint32_t fog = key >> 8;
    std::string factor;
    std::ostringstream e;
    e << "uniform vec3 uFog;\nuniform vec4 uFogColor;\nuniform float uAlphaRef;\n";
    if (fog == kFogVertexFactor && vertexFog) {
        // fx_FOG0 is declared only if the shader doesn't already declare it, because declaring it
        // twice would not compile.
        if (!declares(shaderVaryings(glsl, false), "FOG0")) e << "in vec4 fx_FOG0;\n";
        factor = "clamp(fx_FOG0.x, 0.0, 1.0)";
    } else if (fog != kFogNone && fog != kFogVertexFactor) {
        // The eye distance: w, as the fixed pipeline's table fog takes it.
        factor = fogFormula(fog, "(1.0 / gl_FragCoord.w)");
    }
    e << "void main()\n{\n    fxShaderMain();\n" << fogAndAlphaTest(colour, factor, key & 0xFF) << "}\n";
    // The epilogue is appended after the shader so that fxShaderMain is already declared when main
    // calls it.
    return glsl + e.str();
}

}  // namespace d3d9
}  // namespace platform
