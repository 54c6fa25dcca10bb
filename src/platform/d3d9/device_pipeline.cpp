// The settable pipeline of the device front: fixed-function state, state
// blocks, vertex input and shaders. Every change goes through apply().
#include "d3d9/device.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

using testing::d3d9::objectArg;
using testing::d3d9::Op;
// Shorthand for the change kinds passed to set.
typedef StateChange::Kind Kind;

// While a state block records, a change goes only to the recording state and its mask, and the
// device's own state is untouched. Otherwise it goes to the device and its observers.
void Device::apply(StateChange const & change) {
    if (!recording_) {
        applyToDevice(change);
        return;
    }
    applyChange(recordState_, change);
    markChange(recordMask_, change);
}

void Device::applyToDevice(StateChange const & change) {
    // Observers see each change after it is in the device state.
    applyChange(state_, change);
    if (observed()) tellObservers([&](Observer & o) { o.changed(*this, change); });
}

namespace {

// A matrix as the sixteen floats the log keeps.
Span<float> floatsOf(D3DMATRIX const & m) { return {&m.m[0][0], 16}; }

}  // namespace

// ---------------------------------------------------------------- fixed-function state

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) {
    // A null matrix or an unknown transform is reported with the transform type only.
    if (!matrix || !isValidTransform(state)) return reported({Op::SetTransform, D3DERR_INVALIDCALL, {state}});
    // The log entry carries the sixteen matrix floats.
    return set({Kind::Transform, 0, static_cast<UINT>(state), matrix},
               {Op::SetTransform, D3D_OK, {state}, floatsOf(*matrix)});
}

// Reads the device state, so while a block records it returns the device's value, not the recorded
// one.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX * matrix) {
    if (!matrix || !isValidTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = state_.transform(state);
    return D3D_OK;
}

// Builds the product in a local matrix and sends it to the device.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) {
    if (!matrix || !isValidTransform(state)) return reported({Op::MultiplyTransform, D3DERR_INVALIDCALL, {state}});
    // The given matrix comes first: row vectors go through it, then through the current one.
    D3DMATRIX current = state_.transform(state);
    D3DMATRIX product{};
    // The product is matrix times current. For example, when the current transform is the identity
    // the product equals the given matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) product.m[r][c] += matrix->m[r][k] * current.m[k][c];
    // It changes the device's transform, even while a state block records.
    applyToDevice({Kind::Transform, 0, static_cast<UINT>(state), &product});
    // The log keeps the matrix given, not the product.
    report({Op::MultiplyTransform, D3D_OK, {state}, floatsOf(*matrix)});
    return D3D_OK;
}

// Checks the viewport against the first render target when one is bound.
HRESULT Device::SetViewport(const D3DVIEWPORT9 * viewport) {
    if (!viewport) return reported({Op::SetViewport, D3DERR_INVALIDCALL, {}});
    Surface * first = renderTargets_[0];
    // Edges are summed in 64 bits. For example X=600 and Width=300 on an 800-wide target give 900,
    // which is refused.
    UINT64 right = static_cast<UINT64>(viewport->X) + viewport->Width;
    UINT64 bottom = static_cast<UINT64>(viewport->Y) + viewport->Height;
    // Zero width or height is refused, and the negated range test also refuses NaN depths.
    if (viewport->Width == 0 || viewport->Height == 0 || (first && (right > first->desc().Width ||
                                                                    bottom > first->desc().Height)) ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return reported(
            {Op::SetViewport, D3DERR_INVALIDCALL, {viewport->X, viewport->Y, viewport->Width, viewport->Height}});
    return set({Kind::Viewport, 0, 0, viewport}, {Op::SetViewport, D3D_OK,
                                                  {viewport->X, viewport->Y, viewport->Width, viewport->Height},
                                                  {viewport->MinZ, viewport->MaxZ}});
}

HRESULT Device::GetViewport(D3DVIEWPORT9 * viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9 * material) {
    if (!material) return reported({Op::SetMaterial, D3DERR_INVALIDCALL, {}});
    // Diffuse, ambient, specular and emissive colours, then the power: seventeen floats in a row.
    static_assert(sizeof(D3DMATERIAL9) == 17 * sizeof(float), "a material is seventeen floats");
    return set({Kind::Material, 0, 0, material},
               {Op::SetMaterial, D3D_OK, {}, {reinterpret_cast<float const *>(material), 17}});
}

HRESULT Device::GetMaterial(D3DMATERIAL9 * material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Only the upper bound is checked, since the state type is unsigned here.
    if (state >= kRenderStates) return reported({Op::SetRenderState, D3DERR_INVALIDCALL, {state, value}});
    return set({Kind::Render, 0, static_cast<UINT>(state), &value}, {Op::SetRenderState, D3D_OK, {state, value}});
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD * value) {
    if (!value || state >= kRenderStates) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

// The output is nulled first, so a bad stage still leaves it null.
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9 ** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A negative slot means the stage has no sampler.
    int slot = samplerSlot(stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    // handOut fills the caller's pointer from the bound texture.
    handOut(state_.textures[slot], texture);
    return D3D_OK;
}

// A null texture on a valid stage is accepted and unbinds that stage.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9 * texture) {
    int slot = samplerSlot(stage);
    bool valid = slot >= 0;
    if (valid && texture) {
        // countedOf is checked before textureOf is used; textures from elsewhere fail the owner
        // test.
        Counted * counted = countedOf(texture);
        D3DPOOL pool = counted ? textureOf(texture)->pool() : D3DPOOL_DEFAULT;
        // System-memory and scratch textures cannot be sampled.
        valid = counted && counted->owner() == this && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    }
    if (!valid) return reported({Op::SetTexture, D3DERR_INVALIDCALL, {stage, objectArg(texture)}});
    return set({Kind::Texture, static_cast<UINT>(slot), 0, &texture},
               {Op::SetTexture, D3D_OK, {stage, objectArg(texture)}});
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD * value) {
    // Type 0 is refused along with out-of-range stages and types.
    if (!value || stage >= kStages || type == 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStages || type == 0 || type >= kStageStates)
        return reported({Op::SetTextureStageState, D3DERR_INVALIDCALL, {stage, type, value}});
    return set({Kind::Stage, stage, static_cast<UINT>(type), &value},
               {Op::SetTextureStageState, D3D_OK, {stage, type, value}});
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD * value) {
    int slot = samplerSlot(sampler);
    if (!value || slot < 0 || type == 0 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[slot][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    int slot = samplerSlot(sampler);
    // Sampler numbers go through samplerSlot, as they do for textures.
    if (slot < 0 || type == 0 || type >= kSamplerStates)
        return reported({Op::SetSamplerState, D3DERR_INVALIDCALL, {sampler, type, value}});
    return set({Kind::Sampler, static_cast<UINT>(slot), static_cast<UINT>(type), &value},
               {Op::SetSamplerState, D3D_OK, {sampler, type, value}});
}

HRESULT Device::SetScissorRect(const RECT * rect) {
    // Only null is refused; the rectangle's contents are stored as given.
    if (!rect) return reported({Op::SetScissorRect, D3DERR_INVALIDCALL, {}});
    return set({Kind::Scissor, 0, 0, rect}, {Op::SetScissorRect, D3D_OK, {rect->left, rect->top, rect->right, rect->bottom}});
}

HRESULT Device::GetScissorRect(RECT * rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = state_.scissor;
    return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9 ** stateBlock) {
    // Refused calls leave the output null.
    if (!stateBlock) return D3DERR_INVALIDCALL;
    *stateBlock = nullptr;
    // Only the types from all-state to vertex-state are accepted, and no block is created while
    // one records.
    if (type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE || recording_) return D3DERR_INVALIDCALL;
    // A failing scriptedResult ends the call before any block exists.
    HRESULT scripted = scriptedResult(Op::CreateStateBlock);
    if (FAILED(scripted)) return scripted;
    // The block is created with the mask for its type and handed to the caller.
    auto * block = new StateBlock(this, StateMask::forType(type));
    // Only the parts in the block's mask are copied from the device state.
    copyState(block->state(), state_, block->mask());
    *stateBlock = block;
    return D3D_OK;
}

HRESULT Device::BeginStateBlock() {
    // A second begin while recording is refused.
    if (recording_) return reported({Op::BeginStateBlock, D3DERR_INVALIDCALL, {}});
    report({Op::BeginStateBlock, D3D_OK, {}});
    // Until EndStateBlock, Set calls go to the block and leave the device alone.
    recording_ = true;
    // The mask is cleared, so the block holds only what is set from now on.
    recordMask_ = StateMask();
    return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9 ** stateBlock) {
    if (!stateBlock) return D3DERR_INVALIDCALL;
    *stateBlock = nullptr;
    if (!recording_) return reported({Op::EndStateBlock, D3DERR_INVALIDCALL, {}});
    // Uses the same scripted result as CreateStateBlock, so both ways of making a block fail
    // together.
    HRESULT scripted = scriptedResult(Op::CreateStateBlock);
    StateBlock * block = nullptr;
    if (SUCCEEDED(scripted)) {
        block = new StateBlock(this, recordMask_);
        copyState(block->state(), recordState_, recordMask_);
    }
    // The recording state releases its bindings, and recording ends even when no block was made.
    unbindAll(recordState_);
    recording_ = false;
    if (FAILED(scripted)) return reported({Op::EndStateBlock, scripted, {}});
    *stateBlock = block;
    return reported({Op::EndStateBlock, D3D_OK, {objectArg(static_cast<IDirect3DStateBlock9 *>(block))}});
}

HRESULT Device::captureInto(StateBlock & block) {
    // Refused while recording; otherwise only the block's mask is captured.
    if (recording_) return D3DERR_INVALIDCALL;
    copyState(block.state(), state_, block.mask());
    return D3D_OK;
}

HRESULT Device::applyFrom(StateBlock & block) {
    if (recording_) return D3DERR_INVALIDCALL;
    // Writes the device state directly rather than through apply, so observers get replaced() and
    // not one changed() per state.
    copyState(state_, block.state(), block.mask());
    replaced();
    return reported({Op::ApplyStateBlock, D3D_OK, {objectArg(static_cast<IDirect3DStateBlock9 *>(&block))}});
}

// ---------------------------------------------------------------- vertex input

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 * declaration) {
    // Null is allowed and unbinds; a declaration from another device is refused.
    auto * decl = static_cast<VertexDeclaration *>(declaration);
    if (decl && decl->owner() != this)
        return reported({Op::SetVertexDeclaration, D3DERR_INVALIDCALL, {objectArg(declaration)}});
    // A declaration is bound with its fvf, or 0 when null.
    VertexFormat format{declaration, decl ? decl->fvf() : 0};
    return set({Kind::VertexFormat, 0, 0, &format}, {Op::SetVertexDeclaration, D3D_OK, {objectArg(declaration)}});
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9 ** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    handOut(state_.declaration, declaration);
    return D3D_OK;
}

// Any value is accepted; the declaration comes from declarationForFvf.
HRESULT Device::SetFVF(DWORD fvf) {
    // The format stands for a declaration of its own, as the runtime makes one.
    VertexFormat format{declarationForFvf(fvf), fvf};
    return set({Kind::VertexFormat, 0, 0, &format}, {Op::SetFVF, D3D_OK, {fvf}});
}

HRESULT Device::GetFVF(DWORD * fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9 * shader) {
    Counted * counted = countedOf(shader);
    // Null unbinds; a shader not created by this device is refused.
    if (shader && (!counted || counted->owner() != this))
        return reported({Op::SetVertexShader, D3DERR_INVALIDCALL, {objectArg(shader)}});
    return set({Kind::VertexShader, 0, 0, &shader}, {Op::SetVertexShader, D3D_OK, {objectArg(shader)}});
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    handOut(state_.vertexShader, shader);
    return D3D_OK;
}

namespace {

// Whether registers [start, start + count) lie within constants of four floats each.
bool registersWithin(std::vector<float> const & constants, UINT start, UINT count) {
    // Each register holds four floats. start is tested before the subtraction so it cannot wrap.
    // For example with 256 registers, start 250 and count 10 fail, since 10 > 6.
    size_t registers = constants.size() / 4;
    return start <= registers && count <= registers - start;
}

}  // namespace

// Shared by the vertex and pixel setters; the op decides which constant array is checked and
// changed.
HRESULT Device::setConstants(Op op, UINT startRegister, const float * data, UINT count) {
    bool vertex = op == Op::SetVertexShaderConstantF;
    if (!data || !registersWithin(vertex ? state_.vertexConstants : state_.pixelConstants, startRegister, count))
        return reported({op, D3DERR_INVALIDCALL, {startRegister, count}});
    // The log keeps count*4 floats.
    return set({vertex ? Kind::VertexConstants : Kind::PixelConstants, startRegister, count, data},
               {op, D3D_OK, {startRegister, count}, {data, static_cast<size_t>(count) * 4}});
}

HRESULT Device::getConstants(std::vector<float> const & constants, UINT startRegister, float * data, UINT count) {
    // Reads the device state, which is not the recording state while a block records.
    if (!data || !registersWithin(constants, startRegister, count)) return D3DERR_INVALIDCALL;
    // Fits in UINT, since the registers were checked to lie within the array.
    std::memcpy(data, &constants[startRegister * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float * data, UINT count) {
    return setConstants(Op::SetVertexShaderConstantF, startRegister, data, count);
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float * data, UINT count) {
    return getConstants(state_.vertexConstants, startRegister, data, count);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9 * shader) {
    Counted * counted = countedOf(shader);
    // Checked the same way as vertex shaders.
    if (shader && (!counted || counted->owner() != this))
        return reported({Op::SetPixelShader, D3DERR_INVALIDCALL, {objectArg(shader)}});
    return set({Kind::PixelShader, 0, 0, &shader}, {Op::SetPixelShader, D3D_OK, {objectArg(shader)}});
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    handOut(state_.pixelShader, shader);
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float * data, UINT count) {
    return setConstants(Op::SetPixelShaderConstantF, startRegister, data, count);
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float * data, UINT count) {
    return getConstants(state_.pixelConstants, startRegister, data, count);
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 * streamData, UINT offsetInBytes,
                                UINT stride) {
    Counted * counted = countedOf(streamData);
    // The stream must be below both the caps' stream count and the device's own count. A non-zero
    // offset needs the stream-offset cap, and the buffer, when given, must be this device's.
    if (streamNumber >= std::min<UINT>(caps_.MaxStreams, kStreams) || stride > caps_.MaxStreamStride ||
        (offsetInBytes && !(caps_.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) ||
        (streamData && (!counted || counted->owner() != this)))
        return reported(
            {Op::SetStreamSource, D3DERR_INVALIDCALL, {streamNumber, objectArg(streamData), offsetInBytes, stride}});
    StreamSource source{streamData, offsetInBytes, stride};
    return set({Kind::Stream, streamNumber, 0, &source},
               {Op::SetStreamSource, D3D_OK, {streamNumber, objectArg(streamData), offsetInBytes, stride}});
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 ** streamData, UINT * offsetInBytes,
                                UINT * stride) {
    // Checked against the device's stream count only, not the caps.
    if (!streamData || !offsetInBytes || !stride || streamNumber >= kStreams) return D3DERR_INVALIDCALL;
    StreamBinding const & binding = state_.streams[streamNumber];
    handOut(binding.buffer, streamData);
    *offsetInBytes = binding.offset;
    *stride = binding.stride;
    return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT streamNumber, UINT setting) {
    // The setting is stored unchecked; draw checks stream 0's frequency.
    if (streamNumber >= kStreams)
        return reported({Op::SetStreamSourceFreq, D3DERR_INVALIDCALL, {streamNumber, setting}});
    return set({Kind::StreamFrequency, streamNumber, 0, &setting},
               {Op::SetStreamSourceFreq, D3D_OK, {streamNumber, setting}});
}

HRESULT Device::GetStreamSourceFreq(UINT streamNumber, UINT * setting) {
    if (!setting || streamNumber >= kStreams) return D3DERR_INVALIDCALL;
    *setting = state_.streams[streamNumber].frequency;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9 * indexData) {
    Counted * counted = countedOf(indexData);
    // Null unbinds the index buffer; a buffer from another device is refused.
    if (indexData && (!counted || counted->owner() != this))
        return reported({Op::SetIndices, D3DERR_INVALIDCALL, {objectArg(indexData)}});
    return set({Kind::Indices, 0, 0, &indexData}, {Op::SetIndices, D3D_OK, {objectArg(indexData)}});
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9 ** indexData) {
    if (!indexData) return D3DERR_INVALIDCALL;
    // handOut fills the caller's pointer from the bound index buffer.
    handOut(state_.indices, indexData);
    return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
