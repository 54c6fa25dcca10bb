// Names of the device states that passes assign, and of their values.
#include "d3dx9/effect/effect_states.h"

#include <cctype>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// One named value of a value set. stateValueFromNames matches set with strcmp, so a set string
// here must equal exactly the values field of a NamedState row.
struct NamedValue {
    // The set this name belongs to. Rows in the "bool" set are searched for every state, whatever
    // set the state names.
    char const * set;
    char const * name;
    // The device value; stateValueFromNames ORs together the values of all names given, so flag
    // sets such as colorwrite combine.
    DWORD value;
};

// Value names by set. "bool" serves every on/off state.
const NamedValue kValues[] = {
    {"bool", "True", 1}, {"bool", "False", 0},
    {"zb", "True", D3DZB_TRUE}, {"zb", "False", D3DZB_FALSE}, {"zb", "UseW", D3DZB_USEW},
    {"fill", "Point", D3DFILL_POINT}, {"fill", "Wireframe", D3DFILL_WIREFRAME}, {"fill", "Solid", D3DFILL_SOLID},
    {"shade", "Flat", D3DSHADE_FLAT}, {"shade", "Gouraud", D3DSHADE_GOURAUD}, {"shade", "Phong", D3DSHADE_PHONG},
    {"cull", "None", D3DCULL_NONE}, {"cull", "CW", D3DCULL_CW}, {"cull", "CCW", D3DCULL_CCW},
    {"cmp", "Never", D3DCMP_NEVER}, {"cmp", "Less", D3DCMP_LESS}, {"cmp", "Equal", D3DCMP_EQUAL},
    {"cmp", "LessEqual", D3DCMP_LESSEQUAL}, {"cmp", "Greater", D3DCMP_GREATER},
    {"cmp", "NotEqual", D3DCMP_NOTEQUAL}, {"cmp", "GreaterEqual", D3DCMP_GREATEREQUAL},
    {"cmp", "Always", D3DCMP_ALWAYS},
    {"blend", "Zero", D3DBLEND_ZERO}, {"blend", "One", D3DBLEND_ONE}, {"blend", "SrcColor", D3DBLEND_SRCCOLOR},
    {"blend", "InvSrcColor", D3DBLEND_INVSRCCOLOR}, {"blend", "SrcAlpha", D3DBLEND_SRCALPHA},
    {"blend", "InvSrcAlpha", D3DBLEND_INVSRCALPHA}, {"blend", "DestAlpha", D3DBLEND_DESTALPHA},
    {"blend", "InvDestAlpha", D3DBLEND_INVDESTALPHA}, {"blend", "DestColor", D3DBLEND_DESTCOLOR},
    {"blend", "InvDestColor", D3DBLEND_INVDESTCOLOR}, {"blend", "SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {"blend", "BothSrcAlpha", D3DBLEND_BOTHSRCALPHA}, {"blend", "BothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA},
    {"blend", "BlendFactor", D3DBLEND_BLENDFACTOR}, {"blend", "InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
    {"blendop", "Add", D3DBLENDOP_ADD}, {"blendop", "Subtract", D3DBLENDOP_SUBTRACT},
    {"blendop", "RevSubtract", D3DBLENDOP_REVSUBTRACT}, {"blendop", "Min", D3DBLENDOP_MIN},
    {"blendop", "Max", D3DBLENDOP_MAX},
    {"stencilop", "Keep", D3DSTENCILOP_KEEP}, {"stencilop", "Zero", D3DSTENCILOP_ZERO},
    {"stencilop", "Replace", D3DSTENCILOP_REPLACE}, {"stencilop", "IncrSat", D3DSTENCILOP_INCRSAT},
    {"stencilop", "DecrSat", D3DSTENCILOP_DECRSAT}, {"stencilop", "Invert", D3DSTENCILOP_INVERT},
    {"stencilop", "Incr", D3DSTENCILOP_INCR}, {"stencilop", "Decr", D3DSTENCILOP_DECR},
    {"fog", "None", D3DFOG_NONE}, {"fog", "Exp", D3DFOG_EXP}, {"fog", "Exp2", D3DFOG_EXP2},
    {"fog", "Linear", D3DFOG_LINEAR},
    {"mcs", "Material", D3DMCS_MATERIAL}, {"mcs", "Color1", D3DMCS_COLOR1}, {"mcs", "Color2", D3DMCS_COLOR2},
    {"colorwrite", "Red", D3DCOLORWRITEENABLE_RED}, {"colorwrite", "Green", D3DCOLORWRITEENABLE_GREEN},
    {"colorwrite", "Blue", D3DCOLORWRITEENABLE_BLUE}, {"colorwrite", "Alpha", D3DCOLORWRITEENABLE_ALPHA},
    {"texop", "Disable", D3DTOP_DISABLE}, {"texop", "SelectArg1", D3DTOP_SELECTARG1},
    {"texop", "SelectArg2", D3DTOP_SELECTARG2}, {"texop", "Modulate", D3DTOP_MODULATE},
    {"texop", "Modulate2x", D3DTOP_MODULATE2X}, {"texop", "Modulate4x", D3DTOP_MODULATE4X},
    {"texop", "Add", D3DTOP_ADD}, {"texop", "AddSigned", D3DTOP_ADDSIGNED},
    {"texop", "AddSigned2x", D3DTOP_ADDSIGNED2X}, {"texop", "Subtract", D3DTOP_SUBTRACT},
    {"texop", "AddSmooth", D3DTOP_ADDSMOOTH}, {"texop", "BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA},
    {"texop", "BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA}, {"texop", "BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA},
    {"texop", "BlendTextureAlphaPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {"texop", "BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA}, {"texop", "PreModulate", D3DTOP_PREMODULATE},
    {"texop", "ModulateAlpha_AddColor", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"texop", "ModulateColor_AddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"texop", "ModulateInvAlpha_AddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"texop", "ModulateInvColor_AddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    {"texop", "BumpEnvMap", D3DTOP_BUMPENVMAP}, {"texop", "BumpEnvMapLuminance", D3DTOP_BUMPENVMAPLUMINANCE},
    {"texop", "DotProduct3", D3DTOP_DOTPRODUCT3}, {"texop", "MultiplyAdd", D3DTOP_MULTIPLYADD},
    {"texop", "Lerp", D3DTOP_LERP},
    {"texarg", "Diffuse", D3DTA_DIFFUSE}, {"texarg", "Current", D3DTA_CURRENT}, {"texarg", "Texture", D3DTA_TEXTURE},
    {"texarg", "TFactor", D3DTA_TFACTOR}, {"texarg", "Specular", D3DTA_SPECULAR}, {"texarg", "Temp", D3DTA_TEMP},
    {"texarg", "Constant", D3DTA_CONSTANT}, {"texarg", "Complement", D3DTA_COMPLEMENT},
    {"texarg", "AlphaReplicate", D3DTA_ALPHAREPLICATE},
    {"tci", "PassThru", D3DTSS_TCI_PASSTHRU}, {"tci", "CameraSpaceNormal", D3DTSS_TCI_CAMERASPACENORMAL},
    {"tci", "CameraSpacePosition", D3DTSS_TCI_CAMERASPACEPOSITION},
    {"tci", "CameraSpaceReflectionVector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
    {"tci", "SphereMap", D3DTSS_TCI_SPHEREMAP},
    {"ttff", "Disable", D3DTTFF_DISABLE}, {"ttff", "Count1", D3DTTFF_COUNT1}, {"ttff", "Count2", D3DTTFF_COUNT2},
    {"ttff", "Count3", D3DTTFF_COUNT3}, {"ttff", "Count4", D3DTTFF_COUNT4}, {"ttff", "Projected", D3DTTFF_PROJECTED},
    {"address", "Wrap", D3DTADDRESS_WRAP}, {"address", "Mirror", D3DTADDRESS_MIRROR},
    {"address", "Clamp", D3DTADDRESS_CLAMP}, {"address", "Border", D3DTADDRESS_BORDER},
    {"address", "MirrorOnce", D3DTADDRESS_MIRRORONCE},
    {"filter", "None", D3DTEXF_NONE}, {"filter", "Point", D3DTEXF_POINT}, {"filter", "Linear", D3DTEXF_LINEAR},
    {"filter", "Anisotropic", D3DTEXF_ANISOTROPIC}, {"filter", "PyramidalQuad", D3DTEXF_PYRAMIDALQUAD},
    {"filter", "GaussianQuad", D3DTEXF_GAUSSIANQUAD},
};

// One assignable state: its name as written in a pass, which device setting it drives and how its
// value is read.
struct NamedState {
    char const * name;
    // Which kind of device setting the name drives. describeState and stateNameKnown branch on it.
    StateKind kind;
    // For render, texture-stage and sampler states, the device's state enum. For transforms, the
    // first matrix, to which describeState adds the index for world and texture transforms.
    // Shader, texture and sampler objects carry 0.
    DWORD type;
    // The set name is looked up in kValues. Even when it is null, stateValueFromNames still
    // accepts the "bool" names, so FogColor = True reads as 1.
    char const * values;   // null: numbers only
    // Set when the state's value is given as a floating-point number rather than a DWORD.
    bool isFloat;
};

// Searched linearly in table order by describeState; the first row whose name matches ignoring
// case is taken. Rows run render states, texture-stage states, sampler states, then objects and
// transforms.
const NamedState kStates[] = {
    {"ZEnable", StateKind::Render, D3DRS_ZENABLE, "zb", false},
    {"FillMode", StateKind::Render, D3DRS_FILLMODE, "fill", false},
    {"ShadeMode", StateKind::Render, D3DRS_SHADEMODE, "shade", false},
    {"ZWriteEnable", StateKind::Render, D3DRS_ZWRITEENABLE, "bool", false},
    {"AlphaTestEnable", StateKind::Render, D3DRS_ALPHATESTENABLE, "bool", false},
    {"LastPixel", StateKind::Render, D3DRS_LASTPIXEL, "bool", false},
    {"SrcBlend", StateKind::Render, D3DRS_SRCBLEND, "blend", false},
    {"DestBlend", StateKind::Render, D3DRS_DESTBLEND, "blend", false},
    {"CullMode", StateKind::Render, D3DRS_CULLMODE, "cull", false},
    {"ZFunc", StateKind::Render, D3DRS_ZFUNC, "cmp", false},
    {"AlphaRef", StateKind::Render, D3DRS_ALPHAREF, nullptr, false},
    {"AlphaFunc", StateKind::Render, D3DRS_ALPHAFUNC, "cmp", false},
    {"DitherEnable", StateKind::Render, D3DRS_DITHERENABLE, "bool", false},
    {"AlphaBlendEnable", StateKind::Render, D3DRS_ALPHABLENDENABLE, "bool", false},
    {"FogEnable", StateKind::Render, D3DRS_FOGENABLE, "bool", false},
    {"SpecularEnable", StateKind::Render, D3DRS_SPECULARENABLE, "bool", false},
    {"FogColor", StateKind::Render, D3DRS_FOGCOLOR, nullptr, false},
    {"FogTableMode", StateKind::Render, D3DRS_FOGTABLEMODE, "fog", false},
    {"FogStart", StateKind::Render, D3DRS_FOGSTART, nullptr, true},
    {"FogEnd", StateKind::Render, D3DRS_FOGEND, nullptr, true},
    {"FogDensity", StateKind::Render, D3DRS_FOGDENSITY, nullptr, true},
    {"RangeFogEnable", StateKind::Render, D3DRS_RANGEFOGENABLE, "bool", false},
    {"StencilEnable", StateKind::Render, D3DRS_STENCILENABLE, "bool", false},
    {"StencilFail", StateKind::Render, D3DRS_STENCILFAIL, "stencilop", false},
    {"StencilZFail", StateKind::Render, D3DRS_STENCILZFAIL, "stencilop", false},
    {"StencilPass", StateKind::Render, D3DRS_STENCILPASS, "stencilop", false},
    {"StencilFunc", StateKind::Render, D3DRS_STENCILFUNC, "cmp", false},
    {"StencilRef", StateKind::Render, D3DRS_STENCILREF, nullptr, false},
    {"StencilMask", StateKind::Render, D3DRS_STENCILMASK, nullptr, false},
    {"StencilWriteMask", StateKind::Render, D3DRS_STENCILWRITEMASK, nullptr, false},
    {"TextureFactor", StateKind::Render, D3DRS_TEXTUREFACTOR, nullptr, false},
    {"Wrap0", StateKind::Render, D3DRS_WRAP0, nullptr, false},
    {"Wrap1", StateKind::Render, D3DRS_WRAP1, nullptr, false},
    {"Wrap2", StateKind::Render, D3DRS_WRAP2, nullptr, false},
    {"Wrap3", StateKind::Render, D3DRS_WRAP3, nullptr, false},
    {"Clipping", StateKind::Render, D3DRS_CLIPPING, "bool", false},
    {"Lighting", StateKind::Render, D3DRS_LIGHTING, "bool", false},
    {"Ambient", StateKind::Render, D3DRS_AMBIENT, nullptr, false},
    {"FogVertexMode", StateKind::Render, D3DRS_FOGVERTEXMODE, "fog", false},
    {"ColorVertex", StateKind::Render, D3DRS_COLORVERTEX, "bool", false},
    {"LocalViewer", StateKind::Render, D3DRS_LOCALVIEWER, "bool", false},
    {"NormalizeNormals", StateKind::Render, D3DRS_NORMALIZENORMALS, "bool", false},
    {"DiffuseMaterialSource", StateKind::Render, D3DRS_DIFFUSEMATERIALSOURCE, "mcs", false},
    {"SpecularMaterialSource", StateKind::Render, D3DRS_SPECULARMATERIALSOURCE, "mcs", false},
    {"AmbientMaterialSource", StateKind::Render, D3DRS_AMBIENTMATERIALSOURCE, "mcs", false},
    {"EmissiveMaterialSource", StateKind::Render, D3DRS_EMISSIVEMATERIALSOURCE, "mcs", false},
    {"VertexBlend", StateKind::Render, D3DRS_VERTEXBLEND, nullptr, false},
    {"ClipPlaneEnable", StateKind::Render, D3DRS_CLIPPLANEENABLE, nullptr, false},
    {"PointSize", StateKind::Render, D3DRS_POINTSIZE, nullptr, true},
    {"PointSize_Min", StateKind::Render, D3DRS_POINTSIZE_MIN, nullptr, true},
    {"PointSpriteEnable", StateKind::Render, D3DRS_POINTSPRITEENABLE, "bool", false},
    {"PointScaleEnable", StateKind::Render, D3DRS_POINTSCALEENABLE, "bool", false},
    {"PointScale_A", StateKind::Render, D3DRS_POINTSCALE_A, nullptr, true},
    {"PointScale_B", StateKind::Render, D3DRS_POINTSCALE_B, nullptr, true},
    {"PointScale_C", StateKind::Render, D3DRS_POINTSCALE_C, nullptr, true},
    {"MultiSampleAntialias", StateKind::Render, D3DRS_MULTISAMPLEANTIALIAS, "bool", false},
    {"MultiSampleMask", StateKind::Render, D3DRS_MULTISAMPLEMASK, nullptr, false},
    {"PointSize_Max", StateKind::Render, D3DRS_POINTSIZE_MAX, nullptr, true},
    {"IndexedVertexBlendEnable", StateKind::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, "bool", false},
    {"ColorWriteEnable", StateKind::Render, D3DRS_COLORWRITEENABLE, "colorwrite", false},
    {"TweenFactor", StateKind::Render, D3DRS_TWEENFACTOR, nullptr, true},
    {"BlendOp", StateKind::Render, D3DRS_BLENDOP, "blendop", false},
    {"ScissorTestEnable", StateKind::Render, D3DRS_SCISSORTESTENABLE, "bool", false},
    {"SlopeScaleDepthBias", StateKind::Render, D3DRS_SLOPESCALEDEPTHBIAS, nullptr, true},
    {"AntialiasedLineEnable", StateKind::Render, D3DRS_ANTIALIASEDLINEENABLE, "bool", false},
    {"TwoSidedStencilMode", StateKind::Render, D3DRS_TWOSIDEDSTENCILMODE, "bool", false},
    {"CCW_StencilFail", StateKind::Render, D3DRS_CCW_STENCILFAIL, "stencilop", false},
    {"CCW_StencilZFail", StateKind::Render, D3DRS_CCW_STENCILZFAIL, "stencilop", false},
    {"CCW_StencilPass", StateKind::Render, D3DRS_CCW_STENCILPASS, "stencilop", false},
    {"CCW_StencilFunc", StateKind::Render, D3DRS_CCW_STENCILFUNC, "cmp", false},
    {"ColorWriteEnable1", StateKind::Render, D3DRS_COLORWRITEENABLE1, "colorwrite", false},
    {"ColorWriteEnable2", StateKind::Render, D3DRS_COLORWRITEENABLE2, "colorwrite", false},
    {"ColorWriteEnable3", StateKind::Render, D3DRS_COLORWRITEENABLE3, "colorwrite", false},
    {"BlendFactor", StateKind::Render, D3DRS_BLENDFACTOR, nullptr, false},
    {"SRGBWriteEnable", StateKind::Render, D3DRS_SRGBWRITEENABLE, "bool", false},
    {"DepthBias", StateKind::Render, D3DRS_DEPTHBIAS, nullptr, true},
    {"SeparateAlphaBlendEnable", StateKind::Render, D3DRS_SEPARATEALPHABLENDENABLE, "bool", false},
    {"SrcBlendAlpha", StateKind::Render, D3DRS_SRCBLENDALPHA, "blend", false},
    {"DestBlendAlpha", StateKind::Render, D3DRS_DESTBLENDALPHA, "blend", false},
    {"BlendOpAlpha", StateKind::Render, D3DRS_BLENDOPALPHA, "blendop", false},

    {"ColorOp", StateKind::TextureStage, D3DTSS_COLOROP, "texop", false},
    {"ColorArg0", StateKind::TextureStage, D3DTSS_COLORARG0, "texarg", false},
    {"ColorArg1", StateKind::TextureStage, D3DTSS_COLORARG1, "texarg", false},
    {"ColorArg2", StateKind::TextureStage, D3DTSS_COLORARG2, "texarg", false},
    {"AlphaOp", StateKind::TextureStage, D3DTSS_ALPHAOP, "texop", false},
    {"AlphaArg0", StateKind::TextureStage, D3DTSS_ALPHAARG0, "texarg", false},
    {"AlphaArg1", StateKind::TextureStage, D3DTSS_ALPHAARG1, "texarg", false},
    {"AlphaArg2", StateKind::TextureStage, D3DTSS_ALPHAARG2, "texarg", false},
    {"ResultArg", StateKind::TextureStage, D3DTSS_RESULTARG, "texarg", false},
    {"BumpEnvMat00", StateKind::TextureStage, D3DTSS_BUMPENVMAT00, nullptr, true},
    {"BumpEnvMat01", StateKind::TextureStage, D3DTSS_BUMPENVMAT01, nullptr, true},
    {"BumpEnvMat10", StateKind::TextureStage, D3DTSS_BUMPENVMAT10, nullptr, true},
    {"BumpEnvMat11", StateKind::TextureStage, D3DTSS_BUMPENVMAT11, nullptr, true},
    {"BumpEnvLScale", StateKind::TextureStage, D3DTSS_BUMPENVLSCALE, nullptr, true},
    {"BumpEnvLOffset", StateKind::TextureStage, D3DTSS_BUMPENVLOFFSET, nullptr, true},
    {"TexCoordIndex", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, "tci", false},
    {"TextureTransformFlags", StateKind::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, "ttff", false},

    {"AddressU", StateKind::Sampler, D3DSAMP_ADDRESSU, "address", false},
    {"AddressV", StateKind::Sampler, D3DSAMP_ADDRESSV, "address", false},
    {"AddressW", StateKind::Sampler, D3DSAMP_ADDRESSW, "address", false},
    {"BorderColor", StateKind::Sampler, D3DSAMP_BORDERCOLOR, nullptr, false},
    {"MagFilter", StateKind::Sampler, D3DSAMP_MAGFILTER, "filter", false},
    {"MinFilter", StateKind::Sampler, D3DSAMP_MINFILTER, "filter", false},
    {"MipFilter", StateKind::Sampler, D3DSAMP_MIPFILTER, "filter", false},
    {"MipMapLodBias", StateKind::Sampler, D3DSAMP_MIPMAPLODBIAS, nullptr, true},
    {"MaxMipLevel", StateKind::Sampler, D3DSAMP_MAXMIPLEVEL, nullptr, false},
    {"MaxAnisotropy", StateKind::Sampler, D3DSAMP_MAXANISOTROPY, nullptr, false},
    {"SRGBTexture", StateKind::Sampler, D3DSAMP_SRGBTEXTURE, "bool", false},
    {"ElementIndex", StateKind::Sampler, D3DSAMP_ELEMENTINDEX, nullptr, false},
    {"DMapOffset", StateKind::Sampler, D3DSAMP_DMAPOFFSET, nullptr, false},

    {"Texture", StateKind::Texture, 0, nullptr, false},
    {"Sampler", StateKind::SamplerObject, 0, nullptr, false},
    {"VertexShader", StateKind::VertexShader, 0, nullptr, false},
    {"PixelShader", StateKind::PixelShader, 0, nullptr, false},
    {"WorldTransform", StateKind::Transform, 256, nullptr, false},
    {"ViewTransform", StateKind::Transform, D3DTS_VIEW, nullptr, false},
    {"ProjectionTransform", StateKind::Transform, D3DTS_PROJECTION, nullptr, false},
    {"TextureTransform", StateKind::Transform, D3DTS_TEXTURE0, nullptr, false},
};

// States an effect may assign that the layer keeps in the pass but does not
// set: lights, materials, shader constants, tessellation and the like.
char const * const kKeptStates[] = {
    "LightType", "LightDiffuse", "LightSpecular", "LightAmbient", "LightPosition", "LightDirection", "LightRange",
    "LightFalloff", "LightAttenuation0", "LightAttenuation1", "LightAttenuation2", "LightTheta", "LightPhi",
    "LightEnable", "MaterialDiffuse", "MaterialAmbient", "MaterialSpecular", "MaterialEmissive", "MaterialPower",
    "VertexShaderConstant", "VertexShaderConstantF", "VertexShaderConstantB", "VertexShaderConstantI",
    "VertexShaderConstant1", "VertexShaderConstant2", "VertexShaderConstant3", "VertexShaderConstant4",
    "PixelShaderConstant", "PixelShaderConstantF", "PixelShaderConstantB", "PixelShaderConstantI",
    "PixelShaderConstant1", "PixelShaderConstant2", "PixelShaderConstant3", "PixelShaderConstant4", "ClipPlane",
    "FVF", "PatchEdgeStyle", "PositionDegree", "NormalDegree", "MinTessellationLevel", "MaxTessellationLevel",
    "AdaptiveTess_X", "AdaptiveTess_Y", "AdaptiveTess_Z", "AdaptiveTess_W", "EnableAdaptiveTessellation",
    "Wrap4", "Wrap5", "Wrap6", "Wrap7", "Wrap8", "Wrap9", "Wrap10", "Wrap11", "Wrap12", "Wrap13", "Wrap14",
    "Wrap15",
};

// Compares ASCII letters case-insensitively: "srcblend" equals "SrcBlend". Each char is cast to
// unsigned char before tolower, because passing a negative char value to tolower is undefined.
bool sameNoCase(std::string const & a, char const * b) {
    size_t n = std::strlen(b);
    // A length mismatch returns false before any character is compared.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Fills out from the first kStates row whose name matches ignoring case, and returns false when no
// row matches. The index affects only the world and texture transforms; every other state ignores
// it.
bool describeState(std::string const & name, UINT index, StateInfo & out) {
    for (NamedState const & s : kStates) {
        if (!sameNoCase(name, s.name)) continue;
        out.kind = s.kind;
        out.type = s.type;
        out.isFloat = s.isFloat;
        out.valueNames = s.values;
        // Indexed transforms count from their first matrix.
        if (s.kind == StateKind::Transform && (s.type == 256 || s.type == D3DTS_TEXTURE0)) out.type += index;
        // Texture transforms exist for indexes 0 to 7 only; index 8 or more makes the name
        // unknown.
        if (s.kind == StateKind::Transform && s.type == D3DTS_TEXTURE0 && index > 7) return false;
        return true;
    }
    return false;
}

// Decides whether a state name may appear where it stands. Inside a sampler block, only sampler
// states and Texture are accepted. Elsewhere, any described state or any kept-state name is
// accepted.
bool stateNameKnown(std::string const & name, bool inSampler) {
    StateInfo state;
    // Index 0 is used, so the texture-transform range check in describeState always passes here.
    if (describeState(name, 0, state))
        return !inSampler || state.kind == StateKind::Sampler || state.kind == StateKind::Texture;
    // Kept states belong to passes, so inside a sampler block they are refused.
    if (inSampler) return false;
    // Matched ignoring case, as for kStates.
    for (char const * kept : kKeptStates)
        if (sameNoCase(name, kept)) return true;
    return false;
}

// Turns the value names given for a state into one DWORD by ORing the value of each name; every
// name must resolve, and an empty list fails. For example, {"Red", "Blue"} for ColorWriteEnable
// gives D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE.
bool stateValueFromNames(StateInfo const & state, std::vector<std::string> const & names, DWORD & out) {
    if (names.empty()) return false;
    DWORD value = 0;
    // Each name is copied so it can be trimmed without changing the caller's vector.
    for (std::string name : names) {
        // Full constant names: D3DBLEND_SRCALPHA is SrcAlpha.
        if (name.size() > 4 && name.compare(0, 3, "D3D") == 0) {
            size_t underscore = name.find('_');
            // A "D3D" name with no underscore is looked up as it stands.
            if (underscore != std::string::npos) name = name.substr(underscore + 1);
        }
        bool found = false;
        for (NamedValue const & v : kValues) {
            // A row qualifies when it is in the state's own set or in "bool". The first qualifying
            // row in kValues order wins, and the "bool" rows come first in the table.
            bool inSet = (state.valueNames && std::strcmp(v.set, state.valueNames) == 0) ||
                         std::strcmp(v.set, "bool") == 0;
            if (inSet && sameNoCase(name, v.name)) {
                // ORing also applies when several names are given for a state whose set is not a
                // flag set; their values simply combine.
                value |= v.value;
                found = true;
                break;
            }
        }
        // One unknown name fails the whole list, and out is left unchanged.
        if (!found) return false;
    }
    // out is written only after every name has resolved.
    out = value;
    return true;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
