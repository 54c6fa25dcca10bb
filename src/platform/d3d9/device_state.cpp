/*
 * Holds the complete Direct3D 9 state of a device as plain arrays and values, and provides the
 * operations that move it around. setDefaults fills the state, and applyChange writes one
 * StateChange into it. markChange records in a StateMask which fields that change touched, and
 * copyState copies only the masked fields from one state to another. StateMask::forType builds the
 * masks for the three state-block types, and StateBlock hands itself to its owning device through
 * Capture and Apply. StateHistory keeps a snapshot of part of the state plus an append-only log of
 * later changes, so a value can be read as it stood after any prefix of that log.
 */
#include "d3d9/device_state.h"
#include "com/ref_counted.h"
#include "d3d9/device.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

// Render states are DWORD slots, so float-valued states such as fog range, point size and
// tessellation levels are stored as their raw float bit pattern; memcpy does the reinterpretation
// without aliasing problems.
DWORD floatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Render states that belong to the pixel and to the vertex part of the pipeline.
const D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_DITHERENABLE,
    D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_ALPHABLENDENABLE, D3DRS_DEPTHBIAS, D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF,
    D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2,
    D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_WRAP8, D3DRS_WRAP9, D3DRS_WRAP10,
    D3DRS_WRAP11, D3DRS_WRAP12, D3DRS_WRAP13, D3DRS_WRAP14, D3DRS_WRAP15, D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP, D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_ANTIALIASEDLINEENABLE,
    D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA};

// Fog start, end and density appear in both this list and the pixel list, so a pixel-only block
// and a vertex-only block each capture them.
const D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND,
    D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_LOCALVIEWER, D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE, D3DRS_POINTSIZE_MAX, D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR,
    D3DRS_POSITIONDEGREE, D3DRS_NORMALDEGREE, D3DRS_MINTESSELLATIONLEVEL, D3DRS_MAXTESSELLATIONLEVEL,
    D3DRS_ADAPTIVETESS_X, D3DRS_ADAPTIVETESS_Y, D3DRS_ADAPTIVETESS_Z, D3DRS_ADAPTIVETESS_W,
    D3DRS_ENABLEADAPTIVETESSELLATION, D3DRS_NORMALIZENORMALS, D3DRS_SPECULARENABLE};

// Only these two texture stage state types count as vertex state in forType; every other stage
// state type goes with the pixel group.
bool isVertexStageState(UINT type) {
    return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS;
}

}  // namespace

// Maps a sampler number to an array index. Numbers 0 to 15 map to themselves, and the
// displacement-map sampler and the four vertex-texture samplers follow at 16 to 20; for example,
// D3DVERTEXTEXTURESAMPLER1 gives 16 + 2 = 18. Any other number returns -1, so callers must check
// for a negative result before indexing.
int samplerSlot(DWORD sampler) {
    if (sampler < 16) return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(16 + sampler - D3DDMAPSAMPLER);
    return -1;
}

// Accepts view, projection, the eight texture matrices and the world matrices at 256 to 511, which
// is why copyState scans exactly 512 transform keys.
bool isValidTransform(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

// The memset leaves every state not named below at zero, so only non-zero defaults need a line.
// zBufferOn chooses whether depth testing starts enabled.
void DeviceState::setDefaults(bool zBufferOn) {
    std::memset(renderStates, 0, sizeof(renderStates));
    DWORD * rs = renderStates;
    rs[D3DRS_ZENABLE] = zBufferOn ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = floatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = floatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = floatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = floatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = floatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_POINTSIZE_MAX] = floatBits(64.0f);
    // 0x0F enables writes to all four color channels; the three extra render targets below get the
    // same value.
    rs[D3DRS_COLORWRITEENABLE] = 0x0F;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONDEGREE] = D3DDEGREE_CUBIC;
    rs[D3DRS_NORMALDEGREE] = D3DDEGREE_LINEAR;
    rs[D3DRS_MINTESSELLATIONLEVEL] = floatBits(1.0f);
    rs[D3DRS_MAXTESSELLATIONLEVEL] = floatBits(1.0f);
    rs[D3DRS_ADAPTIVETESS_Z] = floatBits(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_COLORWRITEENABLE1] = 0x0F;
    rs[D3DRS_COLORWRITEENABLE2] = 0x0F;
    rs[D3DRS_COLORWRITEENABLE3] = 0x0F;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    std::memset(stageStates, 0, sizeof(stageStates));
    // Only stage 0 starts active, modulating texture with current color and taking alpha from the
    // texture. Stages 1 and up start disabled, which ends the blend cascade after stage 0. Each
    // stage reads the texture coordinate set with its own index.
    for (UINT stage = 0; stage < kStages; ++stage) {
        DWORD * ts = stageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    std::memset(samplerStates, 0, sizeof(samplerStates));
    // Every sampler starts with wrap addressing on all three axes, point min and mag filtering, no
    // mip filtering and anisotropy 1.
    for (UINT sampler = 0; sampler < kSamplers; ++sampler) {
        DWORD * ss = samplerStates[sampler];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }

    // An empty map makes every matrix read back as identity through transform().
    transforms.clear();
    material = D3DMATERIAL9{};
    fvf = 0;
    // Frequency 1 is the non-instanced default. Offset and stride are zeroed but the bound buffer
    // is left as it is; unbindAll is what clears buffers.
    for (auto & stream : streams) stream.offset = stream.stride = 0, stream.frequency = 1;
    std::fill(vertexConstants.begin(), vertexConstants.end(), 0.0f);
    std::fill(pixelConstants.begin(), pixelConstants.end(), 0.0f);
}

// Transforms that were never set are not stored, so looking one up returns identity and an absent
// matrix reads the same as an identity one.
D3DMATRIX DeviceState::transform(DWORD state) const {
    auto it = transforms.find(state);
    if (it != transforms.end()) return it->second;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    return identity;
}

// D3DSBT_ALL sets both the pixel and vertex groups, plus the bindings, transforms, viewport,
// scissor, material, streams and indices that only ALL covers. PIXELSTATE and VERTEXSTATE set only
// their own group, and any other type yields an empty mask.
StateMask StateMask::forType(D3DSTATEBLOCKTYPE type) {
    StateMask mask;
    bool all = type == D3DSBT_ALL;
    bool pixel = all || type == D3DSBT_PIXELSTATE;
    bool vertex = all || type == D3DSBT_VERTEXSTATE;
    if (pixel)
        for (auto state : kPixelRenderStates) mask.renderStates.set(state);
    if (vertex)
        for (auto state : kVertexRenderStates) mask.renderStates.set(state);
    for (UINT stage = 0; stage < kStages; ++stage) {
        // Type 0 is not a stage state, so the loop starts at 1. Bits are laid out stage-major:
        // stage 2, type 5 is bit 2 * kStageStates + 5.
        for (UINT type = 1; type < kStageStates; ++type) {
            if (isVertexStageState(type) ? vertex : pixel) mask.stageStates.set(stage * kStageStates + type);
        }
    }
    for (UINT sampler = 0; sampler < kSamplers; ++sampler) {
        for (UINT type = 1; type < kSamplerStates; ++type) {
            // D3DSAMP_DMAPOFFSET is the only sampler state treated as vertex state.
            if (type == D3DSAMP_DMAPOFFSET ? vertex : pixel) mask.samplerStates.set(sampler * kSamplerStates + type);
        }
    }
    if (pixel) {
        mask.pixelShader = true;
        mask.pixelConstants.set();
    }
    // Vertex blocks also cover the vertex format and the per-stream frequencies, but not the
    // stream buffers themselves.
    if (vertex) {
        mask.vertexShader = true;
        mask.vertexConstants.set();
        mask.vertexFormat = true;
        mask.streamFrequencies.set();
    }
    if (all) {
        mask.textures.set();
        mask.allTransforms = true;
        mask.viewport = mask.scissor = mask.material = true;
        mask.streams.set();
        mask.indices = true;
    }
    return mask;
}

namespace {

// Reads a T from the change's raw payload bytes with memcpy, so the payload need not be aligned
// for T; the change's Kind decides which T the caller asks for.
template <class T>
T valueOf(StateChange const & change) {
    T value;
    std::memcpy(&value, change.value, sizeof(value));
    return value;
}

}  // namespace

// Slot selects the stage, sampler, texture slot or stream, and key selects the state type or
// transform. Both are used as indices exactly as given, so callers must pass in-range values.
void applyChange(DeviceState & state, StateChange const & change) {
    typedef StateChange::Kind Kind;
    UINT slot = change.slot, key = change.key;
    switch (change.kind) {
    case Kind::Render: state.renderStates[key] = valueOf<DWORD>(change); break;
    case Kind::Stage: state.stageStates[slot][key] = valueOf<DWORD>(change); break;
    case Kind::Sampler: state.samplerStates[slot][key] = valueOf<DWORD>(change); break;
    // Object kinds carry a pointer in their payload and are bound through assignBound rather than
    // stored directly.
    case Kind::Texture: assignBound(state.textures[slot], valueOf<IDirect3DBaseTexture9 *>(change)); break;
    case Kind::Transform: state.transforms[key] = valueOf<D3DMATRIX>(change); break;
    case Kind::Viewport: state.viewport = valueOf<D3DVIEWPORT9>(change); break;
    case Kind::Scissor: state.scissor = valueOf<RECT>(change); break;
    case Kind::VertexShader: assignBound(state.vertexShader, valueOf<IDirect3DVertexShader9 *>(change)); break;
    case Kind::PixelShader: assignBound(state.pixelShader, valueOf<IDirect3DPixelShader9 *>(change)); break;
    case Kind::Material: state.material = valueOf<D3DMATERIAL9>(change); break;
    // Declaration and FVF are both written from one payload, so a format change always sets the
    // two together.
    case Kind::VertexFormat: {
        VertexFormat format = valueOf<VertexFormat>(change);
        assignBound(state.declaration, format.declaration);
        state.fvf = format.fvf;
        break;
    }
    case Kind::Stream: {
        StreamSource source = valueOf<StreamSource>(change);
        StreamBinding & binding = state.streams[slot];
        assignBound(binding.buffer, source.buffer);
        binding.offset = source.offset;
        binding.stride = source.stride;
        break;
    }
    // Frequency lives on the stream binding but changes on its own, leaving buffer, offset and
    // stride untouched.
    case Kind::StreamFrequency: state.streams[slot].frequency = valueOf<UINT>(change); break;
    case Kind::Indices: assignBound(state.indices, valueOf<IDirect3DIndexBuffer9 *>(change)); break;
    // For constants, slot is the first 4-float register and key is the register count. For
    // example, slot 2 with key 3 copies 12 floats (48 bytes) into elements 8 to 19.
    case Kind::VertexConstants:
        std::memcpy(&state.vertexConstants[slot * 4], change.value, key * 4 * sizeof(float));
        break;
    case Kind::PixelConstants:
        std::memcpy(&state.pixelConstants[slot * 4], change.value, key * 4 * sizeof(float));
        break;
    }
}

// Sets the bits for the fields applyChange would touch for the same change. It uses the same bit
// layout as forType, so copyState later copies exactly those fields.
void markChange(StateMask & mask, StateChange const & change) {
    typedef StateChange::Kind Kind;
    UINT slot = change.slot, key = change.key;
    switch (change.kind) {
    case Kind::Render: mask.renderStates.set(key); break;
    case Kind::Stage: mask.stageStates.set(slot * kStageStates + key); break;
    case Kind::Sampler: mask.samplerStates.set(slot * kSamplerStates + key); break;
    case Kind::Texture: mask.textures.set(slot); break;
    // Only the per-key bit is set and allTransforms stays false, so copyState copies just these
    // matrices.
    case Kind::Transform: mask.transforms.set(key); break;
    case Kind::Viewport: mask.viewport = true; break;
    case Kind::Scissor: mask.scissor = true; break;
    case Kind::VertexShader: mask.vertexShader = true; break;
    case Kind::PixelShader: mask.pixelShader = true; break;
    case Kind::Material: mask.material = true; break;
    case Kind::VertexFormat: mask.vertexFormat = true; break;
    case Kind::Stream: mask.streams.set(slot); break;
    case Kind::StreamFrequency: mask.streamFrequencies.set(slot); break;
    case Kind::Indices: mask.indices = true; break;
    // Sets one bit per register, from slot through slot + key - 1.
    case Kind::VertexConstants:
        for (UINT r = 0; r < key; ++r) mask.vertexConstants.set(slot + r);
        break;
    case Kind::PixelConstants:
        for (UINT r = 0; r < key; ++r) mask.pixelConstants.set(slot + r);
        break;
    }
}

// Fields whose bit is clear keep their current value in to; object bindings are copied through
// assignBound.
void copyState(DeviceState & to, DeviceState const & from, StateMask const & mask) {
    for (UINT i = 0; i < kRenderStates; ++i)
        if (mask.renderStates.test(i)) to.renderStates[i] = from.renderStates[i];
    for (UINT stage = 0; stage < kStages; ++stage)
        for (UINT type = 0; type < kStageStates; ++type)
            if (mask.stageStates.test(stage * kStageStates + type))
                to.stageStates[stage][type] = from.stageStates[stage][type];
    for (UINT sampler = 0; sampler < kSamplers; ++sampler) {
        for (UINT type = 0; type < kSamplerStates; ++type)
            if (mask.samplerStates.test(sampler * kSamplerStates + type))
                to.samplerStates[sampler][type] = from.samplerStates[sampler][type];
        // Textures are indexed by the same sampler number, so their bits are checked inside the
        // sampler loop.
        if (mask.textures.test(sampler)) assignBound(to.textures[sampler], from.textures[sampler]);
    }
    // allTransforms, set only for D3DSBT_ALL, replaces the whole map, which also drops matrices
    // that from does not hold.
    if (mask.allTransforms) {
        to.transforms = from.transforms;
    } else {
        for (UINT state = 0; state < 512; ++state) {
            if (!mask.transforms.test(state)) continue;
            auto it = from.transforms.find(state);
            // A masked transform that from lacks is erased rather than skipped, so to reads
            // identity for it afterwards too.
            if (it == from.transforms.end())
                to.transforms.erase(state);
            else
                to.transforms[state] = it->second;
        }
    }
    if (mask.viewport) to.viewport = from.viewport;
    if (mask.scissor) to.scissor = from.scissor;
    if (mask.material) to.material = from.material;
    if (mask.vertexFormat) {
        to.fvf = from.fvf;
        assignBound(to.declaration, from.declaration);
    }
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (mask.streams.test(stream)) {
            assignBound(to.streams[stream].buffer, from.streams[stream].buffer);
            to.streams[stream].offset = from.streams[stream].offset;
            to.streams[stream].stride = from.streams[stream].stride;
        }
        // Frequencies are tested independently of the stream bits, matching vertex-only masks that
        // set frequencies without streams.
        if (mask.streamFrequencies.test(stream)) to.streams[stream].frequency = from.streams[stream].frequency;
    }
    if (mask.indices) assignBound(to.indices, from.indices);
    if (mask.vertexShader) assignBound(to.vertexShader, from.vertexShader);
    if (mask.pixelShader) assignBound(to.pixelShader, from.pixelShader);
    // Each register is 4 floats and is copied only if its bit is set.
    for (UINT r = 0; r < kVertexShaderConstants; ++r)
        if (mask.vertexConstants.test(r))
            std::memcpy(&to.vertexConstants[r * 4], &from.vertexConstants[r * 4], 4 * sizeof(float));
    for (UINT r = 0; r < kPixelShaderConstants; ++r)
        if (mask.pixelConstants.test(r))
            std::memcpy(&to.pixelConstants[r * 4], &from.pixelConstants[r * 4], 4 * sizeof(float));
}

// Sets every object binding to null through assignBound, while plain values such as render states
// and constants are left as they are. StateBlock's destructor calls this on its stored state.
void unbindAll(DeviceState & state) {
    for (auto & texture : state.textures) assignBound(texture, static_cast<IDirect3DBaseTexture9 *>(nullptr));
    assignBound(state.declaration, static_cast<IDirect3DVertexDeclaration9 *>(nullptr));
    for (auto & stream : state.streams) assignBound(stream.buffer, static_cast<IDirect3DVertexBuffer9 *>(nullptr));
    assignBound(state.indices, static_cast<IDirect3DIndexBuffer9 *>(nullptr));
    assignBound(state.vertexShader, static_cast<IDirect3DVertexShader9 *>(nullptr));
    assignBound(state.pixelShader, static_cast<IDirect3DPixelShader9 *>(nullptr));
}

// ---------------------------------------------------------------- history

StateHistory::StateHistory(DeviceState const & state, UINT64 frame)
    : frame_(frame),
      transforms_(state.transforms.begin(), state.transforms.end()),
      viewport_(state.viewport),
      scissor_(state.scissor),
      vertexShader_(state.vertexShader),
      pixelShader_(state.pixelShader) {
    // The fixed-size tables are copied byte for byte; textures_ receives the raw pointer values,
    // not copies made through assignBound.
    std::memcpy(renderStates_, state.renderStates, sizeof(renderStates_));
    std::memcpy(stageStates_, state.stageStates, sizeof(stageStates_));
    std::memcpy(samplerStates_, state.samplerStates, sizeof(samplerStates_));
    std::memcpy(textures_, state.textures, sizeof(textures_));
}

// Estimates the memory held: the object itself plus the reserved capacity, not the size, of the
// transform copy, the change log and the payload bytes.
size_t StateHistory::bytes() const {
    return sizeof(*this) + transforms_.capacity() * sizeof(transforms_[0]) + changes_.capacity() * sizeof(Change) +
           values_.capacity();
}

// Returns how much bytes() has grown since the previous call and remembers the new total,
// returning 0 if it shrank. For example, counted 1000 and now 1200 gives 200, and an immediate
// second call gives 0.
size_t StateHistory::takeUncountedBytes() {
    size_t now = bytes();
    size_t added = now > countedBytes_ ? now - countedBytes_ : 0;
    countedBytes_ = now;
    return added;
}

// Logs only render, stage and sampler states, texture and shader bindings, transforms, viewport
// and scissor. Every other kind returns without being recorded, so the history can answer only for
// these. size is the number of payload bytes taken from change.value.
void StateHistory::record(StateChange const & change) {
    size_t size = 0;
    switch (change.kind) {
    case Kind::Render: case Kind::Stage: case Kind::Sampler: size = sizeof(DWORD); break;
    // Bindings are logged as the raw pointer value.
    case Kind::Texture: case Kind::VertexShader: case Kind::PixelShader: size = sizeof(void *); break;
    case Kind::Transform: size = sizeof(D3DMATRIX); break;
    case Kind::Viewport: size = sizeof(D3DVIEWPORT9); break;
    case Kind::Scissor: size = sizeof(RECT); break;
    default: return;
    }
    add(change.kind, change.slot, change.key, change.value, size);
}

// Appends a log entry holding the offset where its payload will start in values_, then appends the
// payload, so entries and payloads stay in the same order. The slot is kept in 8 bits, the key in
// 16 and the offset in 32.
void StateHistory::add(Kind kind, UINT slot, UINT key, void const * value, size_t size) {
    changes_.push_back(
        {kind, static_cast<uint8_t>(slot), static_cast<uint16_t>(key), static_cast<uint32_t>(values_.size())});
    auto const * bytes = static_cast<BYTE const *>(value);
    values_.insert(values_.end(), bytes, bytes + size);
}

// Searches backward over the first changes entries, clamped to the log length, for the newest
// entry matching kind, slot and key. It returns a pointer into values_, or null when none matches.
// Passing 0 always gives null, so every reader falls back to the snapshot.
BYTE const * StateHistory::latest(size_t changes, Kind kind, UINT slot, UINT key) const {
    for (size_t i = std::min(changes, changes_.size()); i-- > 0;) {
        Change const & c = changes_[i];
        if (c.kind == kind && c.slot == slot && c.key == key) return values_.data() + c.at;
    }
    return nullptr;
}

// Turns a position found by latest into a value, or returns fallback when latest found nothing.
template <class T>
T StateHistory::read(BYTE const * at, T fallback) const {
    if (!at) return fallback;
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Returns the value after the first changes log entries: the newest matching logged value, or else
// the snapshot. With changes = 5 and ZENABLE logged at entries 3 and 7, entry 3's value is
// returned.
DWORD StateHistory::renderState(size_t changes, UINT state) const {
    return read(latest(changes, Kind::Render, 0, state), renderStates_[state]);
}

DWORD StateHistory::stageState(size_t changes, UINT stage, UINT type) const {
    return read(latest(changes, Kind::Stage, stage, type), stageStates_[stage][type]);
}

DWORD StateHistory::samplerState(size_t changes, UINT slot, UINT type) const {
    return read(latest(changes, Kind::Sampler, slot, type), samplerStates_[slot][type]);
}

IDirect3DBaseTexture9 * StateHistory::texture(size_t changes, UINT slot) const {
    return read(latest(changes, Kind::Texture, slot, 0), textures_[slot]);
}

// Falls back in order: the logged value, then the snapshot copy, then identity.
D3DMATRIX StateHistory::transform(size_t changes, UINT state) const {
    if (BYTE const * at = latest(changes, Kind::Transform, 0, state)) return read(at, D3DMATRIX{});
    // The binary search needs transforms_ sorted by state key; it was filled from state.transforms
    // in that map's iteration order.
    auto it = std::lower_bound(transforms_.begin(), transforms_.end(), state,
                               [](std::pair<DWORD, D3DMATRIX> const & entry, UINT s) { return entry.first < s; });
    if (it != transforms_.end() && it->first == state) return it->second;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    return identity;
}

D3DVIEWPORT9 StateHistory::viewport(size_t changes) const {
    return read(latest(changes, Kind::Viewport, 0, 0), viewport_);
}

RECT StateHistory::scissor(size_t changes) const { return read(latest(changes, Kind::Scissor, 0, 0), scissor_); }

IDirect3DVertexShader9 * StateHistory::vertexShader(size_t changes) const {
    return read(latest(changes, Kind::VertexShader, 0, 0), vertexShader_);
}

IDirect3DPixelShader9 * StateHistory::pixelShader(size_t changes) const {
    return read(latest(changes, Kind::PixelShader, 0, 0), pixelShader_);
}

// ---------------------------------------------------------------- state blocks

StateBlock::StateBlock(Device * device, StateMask const & mask) : Counted(device, nullptr, true), mask_(mask) {}

// Clears the bindings held in the block's own state when the block is destroyed.
StateBlock::~StateBlock() { unbindAll(state_); }

HRESULT StateBlock::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DStateBlock9, IID_IDirect3DStateBlock9>(this, this, riid, object);
}

// A null output pointer is rejected with D3DERR_INVALIDCALL; otherwise the owning device is handed
// out through getDevice.
HRESULT StateBlock::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

// Capture and Apply do no copying here: the owning device receives the whole block, mask included,
// and does the work.
HRESULT StateBlock::Capture() {
    return owner()->captureInto(*this);
}

HRESULT StateBlock::Apply() {
    return owner()->applyFrom(*this);
}

}  // namespace d3d9
}  // namespace platform
