// The effect's passes: their states on the device, saved by Begin and put
// back by End, and the parameter values they name for the frame log.
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_failures.h"
#include "d3dx9/effect/effect_values.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// Turns a number into a state's DWORD. NaN gives 0, and the value is clamped to the range from
// -2^31 to 2^32-1. Negative values go through INT, so their two's-complement bits are kept. For
// example, 3.7 gives 3, -1.0 gives 0xFFFFFFFF, and 5e9 gives 4294967295.
DWORD dwordOf(double value) {
    if (std::isnan(value)) return 0;
    value = std::max(-2147483648.0, std::min(4294967295.0, value));
    return value < 0 ? static_cast<DWORD>(static_cast<INT>(value)) : static_cast<DWORD>(value);
}

// The effect whose pass names the values that draws record.
Effect const *& snapshotOwner() {
    // There is one owner for the whole process, shared by every Effect. publishSnapshot sets it,
    // and withdrawSnapshot clears it only when called by that same owner.
    static Effect const * owner = nullptr;
    return owner;
}

}  // namespace

// ---------------------------------------------------------------- passes

Effect::KnownState Effect::lookUpState(Assignment const & a, UINT index) {
    // Builds the lookup from scratch each time; knownState caches its result and describe calls it
    // directly. A constant value is derived from the assignment's names only when the state is
    // described and the assignment names neither a parameter nor a number.
    KnownState known;
    known.described = describeState(a.state, index, known.info);
    if (!a.parameter.empty()) known.parameter = parameterByPath(a.parameter);
    if (known.described && a.parameter.empty() && !a.hasNumber)
        known.constant = stateValueFromNames(known.info, a.names, known.value);
    return known;
}

// Entries are keyed by the assignment's address. The index is used only on the first lookup of an
// address, and later calls get that first result whatever index they pass.
Effect::KnownState const & Effect::knownState(Assignment const & a, UINT index) {
    auto found = known_.find(&a);
    if (found != known_.end()) return found->second;
    return known_.emplace(&a, lookUpState(a, index)).first->second;
}

// Returns p unchanged when no element is selected, meaning a negative element and no index steps.
// Otherwise p must be an array with children. A constant element past the end gives nullptr, while
// an evaluated index is already clamped into range by choiceIndex.
Parameter * Effect::chosen(Assignment const & a, Parameter * p) {
    if (!p || (a.element < 0 && a.elementSteps.empty())) return p;
    if (!p->elements || p->children.empty()) return nullptr;
    size_t const element =
        a.elementSteps.empty() ? static_cast<size_t>(a.element) : choiceIndex(a, p->children.size());
    return element < p->children.size() ? p->children[element].get() : nullptr;
}

// Evaluates the index steps, reading each named parameter as the first number of a numeric leaf. A
// missing, non-leaf or empty parameter reads as a default Value. The result is clamped to
// 0..count-1 and truncated: with count 4, a value of 2.9 gives 2, 7 gives 3, and -1 gives 0.
size_t Effect::choiceIndex(Assignment const & a, size_t count) {
    double const value = evaluateIndex(a.elementSteps, [this](std::string const & name) {
        Parameter const * p = parameterByPath(name);
        if (!p || !p->isLeaf() || p->numbers().empty()) return Value{};
        return Value{static_cast<double>(loadFloat(p->type, p->numbers()[0])), p->type != D3DXPT_FLOAT};
    }).number;
    // A negative comparison is used so that NaN, which fails every comparison, falls to index 0 as
    // well.
    if (!(value > 0) || count == 0) return 0;   // NaN too
    return value >= static_cast<double>(count - 1) ? count - 1 : static_cast<size_t>(value);
}

// Leaves the pass's shader as it was when there is no choosing assignment or the array is empty.
// Otherwise it replaces the pass's shader pointer with the chosen element.
void Effect::choose(Pass::Choice const & choice, std::shared_ptr<EffectShader> & shader) {
    if (!choice.assignment || !choice.shaders || choice.shaders->empty()) return;
    shader = (*choice.shaders)[choiceIndex(*choice.assignment, choice.shaders->size())];
}

// Tries three sources in order: the (chosen element of the) parameter, then the literal number,
// then the constant derived from names. A parameter must be a numeric leaf, and its first number
// is stored as float bits for float states or as an integer otherwise. A false result makes
// callers skip setting the state.
bool Effect::resolve(Assignment const & a, KnownState const & known, DWORD & value) {
    StateInfo const & state = known.info;
    if (!a.parameter.empty()) {
        Parameter * p = chosen(a, known.parameter);
        if (!p || !p->isLeaf() || !p->isNumeric()) return false;
        if (state.isFloat) value = floatBits(loadFloat(p->type, p->numbers()[0]));
        else value = static_cast<DWORD>(loadInt(p->type, p->numbers()[0]));
        return true;
    }
    if (a.hasNumber) {
        value = state.isFloat ? floatBits(static_cast<float>(a.number)) : dwordOf(a.number);
        return true;
    }
    if (!known.constant) return false;
    value = known.value;
    return true;
}

// With onlyParameterValues, as CommitChanges calls it, only assignments bound to a parameter are
// applied again. States that cannot be described are skipped without error.
void Effect::apply(Assignment const & a, bool onlyParameterValues) {
    if (onlyParameterValues && a.parameter.empty()) return;
    KnownState const & known = knownState(a, a.index);
    if (!known.described) return;
    StateInfo const & state = known.info;
    DWORD value = 0;
    Parameter * p = chosen(a, known.parameter);
    switch (state.kind) {
    case StateKind::Render:
        if (resolve(a, known, value)) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state.type), value);
        break;
    case StateKind::TextureStage:
        if (resolve(a, known, value))
            device_->SetTextureStageState(a.index, static_cast<D3DTEXTURESTAGESTATETYPE>(state.type), value);
        break;
    case StateKind::Sampler:
        if (resolve(a, known, value))
            device_->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(state.type), value);
        break;
    case StateKind::Texture:
        if (a.isNull) device_->SetTexture(a.index, nullptr);
        else if (p && p->isLeaf() && p->isTexture()) device_->SetTexture(a.index, p->texture());
        break;
    // Applies the chosen sampler parameter's own states at this assignment's stage, a.index,
    // looking those inner states up with index 0. Inside a sampler, only texture and sampler
    // states take effect.
    case StateKind::SamplerObject:
        if (!p || !p->isLeaf() || !p->isSampler()) break;
        for (Assignment const & s : p->samplerStates()) {
            KnownState const & inner = knownState(s, 0);
            if (!inner.described) continue;
            Parameter * t = inner.parameter;
            if (inner.info.kind == StateKind::Texture) {
                if (s.isNull) device_->SetTexture(a.index, nullptr);
                else if (t && t->isLeaf() && t->isTexture()) device_->SetTexture(a.index, t->texture());
            } else if (inner.info.kind == StateKind::Sampler && resolve(s, inner, value)) {
                device_->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(inner.info.type), value);
            }
        }
        break;
    // Fills the diagonal entries past the parameter's row or column count with 1. For example, a
    // 3x3 parameter gets m[3][3] = 1 before the transform is set.
    case StateKind::Transform:
        if (p && p->isLeaf() && p->isNumeric()) {
            D3DXMATRIX m;
            readMatrix(*p, m, false);
            for (UINT i = 0; i < 4; ++i)
                if (i >= p->rows || i >= p->columns) m.m[i][i] = 1.0f;
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state.type), &m);
        }
        break;
    // Here a shader state only unbinds on a null value; BeginPass and CommitChanges set actual
    // shaders through applyShader.
    case StateKind::VertexShader:
        if (a.isNull) device_->SetVertexShader(nullptr);
        break;
    case StateKind::PixelShader:
        if (a.isNull) device_->SetPixelShader(nullptr);
        break;
    }
}

// Lists the device states that Begin must save for one assignment. D3DXFX_DONOTSAVESAMPLERSTATE
// drops sampler, texture and sampler-object keys, and D3DXFX_DONOTSAVESHADERSTATE drops shader
// keys. Render and transform keys use stage 0, and texture keys use type 0.
void Effect::collectKeys(Assignment const & a, DWORD flags, std::vector<StateKey> & keys) {
    KnownState const & known = knownState(a, a.index);
    if (!known.described) return;
    StateInfo const & state = known.info;
    bool samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
    bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
    switch (state.kind) {
    case StateKind::Render: keys.push_back({state.kind, 0, state.type}); break;
    case StateKind::TextureStage: keys.push_back({state.kind, a.index, state.type}); break;
    case StateKind::Sampler:
        if (samplers) keys.push_back({state.kind, a.index, state.type});
        break;
    case StateKind::Texture:
        if (samplers) keys.push_back({state.kind, a.index, 0});
        break;
    case StateKind::SamplerObject: {
        Parameter * p = known.parameter;
        if (!samplers || !p) break;
        // Of an array, what any element sets: the element is chosen later.
        std::vector<Parameter *> leaves;
        p->collectLeaves(leaves);
        for (Parameter const * sampler : leaves) {
            if (!sampler->isSampler()) continue;
            for (Assignment const & s : sampler->samplerStates()) {
                KnownState const & inner = knownState(s, 0);
                if (!inner.described) continue;
                if (inner.info.kind == StateKind::Texture) keys.push_back({StateKind::Texture, a.index, 0});
                if (inner.info.kind == StateKind::Sampler)
                    keys.push_back({StateKind::Sampler, a.index, inner.info.type});
            }
        }
        break;
    }
    case StateKind::Transform: keys.push_back({state.kind, 0, state.type}); break;
    case StateKind::VertexShader:
    case StateKind::PixelShader:
        // A shader key is added only when the assignment can set something: a null value, an entry
        // point, or a named parameter.
        if (shaders && (a.isNull || !a.entry.empty() || !a.parameter.empty())) keys.push_back({state.kind, 0, 0});
        break;
    }
}

// Adds keys for the samplers that a shader uses, at the stage the shader binds each one. It
// describes the states directly rather than through the cache.
void Effect::collectShaderKeys(EffectShader const * shader, DWORD flags, std::vector<StateKey> & keys) {
    if (!shader || (flags & D3DXFX_DONOTSAVESAMPLERSTATE)) return;
    for (EffectShader::SamplerUse const & use : shader->samplers) {
        for (Assignment const & s : use.parameter->samplerStates()) {
            StateInfo inner;
            if (!describeState(s.state, 0, inner)) continue;
            if (inner.kind == StateKind::Texture) keys.push_back({StateKind::Texture, use.stage, 0});
            if (inner.kind == StateKind::Sampler) keys.push_back({StateKind::Sampler, use.stage, inner.type});
        }
    }
}

// Saves the states of every pass in the technique, because Begin runs before any pass is chosen.
// Device reads that succeed are appended to saved_, which restoreStates empties. The texture and
// shader getters return referenced objects, so each saved object is released either on failure or
// in restoreStates.
void Effect::saveStates(DWORD flags) {
    std::vector<StateKey> & keys = keys_;
    keys.clear();
    // An array many passes choose from is read once.
    std::vector<Pass::Choice::Shaders const *> arrays;
    for (auto const & pass : current_->passes) {
        for (Assignment const & a : pass->assignments) collectKeys(a, flags, keys);
        collectShaderKeys(pass->vertexShader.get(), flags, keys);
        collectShaderKeys(pass->pixelShader.get(), flags, keys);
        for (Pass::Choice const * choice : {&pass->vertexChoice, &pass->pixelChoice})
            if (choice->shaders) arrays.push_back(choice->shaders.get());
    }
    // Sorting and deduplicating by address means a shader array shared by several passes is
    // scanned only once.
    std::sort(arrays.begin(), arrays.end());
    arrays.erase(std::unique(arrays.begin(), arrays.end()), arrays.end());
    for (Pass::Choice::Shaders const * shaders : arrays)
        for (auto const & shader : *shaders) collectShaderKeys(shader.get(), flags, keys);
    // Each state once, in key order: the order End puts them back in.
    std::sort(keys.begin(), keys.end());
    // Two keys count as equal when neither orders before the other, so only operator< is needed.
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](StateKey const & x, StateKey const & y) { return !(x < y) && !(y < x); }),
               keys.end());
    for (StateKey const & key : keys) {
        SavedState saved;
        HRESULT hr = E_FAIL;
        switch (key.kind) {
        case StateKind::Render:
            hr = device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(key.type), &saved.value);
            break;
        case StateKind::TextureStage:
            hr = device_->GetTextureStageState(key.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(key.type),
                                               &saved.value);
            break;
        case StateKind::Sampler:
            hr = device_->GetSamplerState(key.stage, static_cast<D3DSAMPLERSTATETYPE>(key.type), &saved.value);
            break;
        case StateKind::Texture: {
            IDirect3DBaseTexture9 * texture = nullptr;
            hr = device_->GetTexture(key.stage, &texture);
            saved.object = texture;
            break;
        }
        case StateKind::Transform:
            hr = device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(key.type), &saved.matrix);
            break;
        case StateKind::VertexShader: {
            IDirect3DVertexShader9 * shader = nullptr;
            hr = device_->GetVertexShader(&shader);
            saved.object = shader;
            break;
        }
        case StateKind::PixelShader: {
            IDirect3DPixelShader9 * shader = nullptr;
            hr = device_->GetPixelShader(&shader);
            saved.object = shader;
            break;
        }
        // No key has this kind, because collectKeys turns sampler objects into texture and sampler
        // keys. If one did, hr would stay E_FAIL and nothing would be saved.
        case StateKind::SamplerObject: break;
        }
        if (SUCCEEDED(hr)) saved_.emplace_back(key, saved);
        else if (saved.object) saved.object->Release();
    }
}

// Puts back the saved states in key order and then empties saved_, so a later Begin starts from
// nothing.
void Effect::restoreStates() {
    for (auto & entry : saved_) {
        StateKey const & key = entry.first;
        SavedState & saved = entry.second;
        switch (key.kind) {
        case StateKind::Render:
            device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(key.type), saved.value);
            break;
        case StateKind::TextureStage:
            device_->SetTextureStageState(key.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(key.type), saved.value);
            break;
        case StateKind::Sampler:
            device_->SetSamplerState(key.stage, static_cast<D3DSAMPLERSTATETYPE>(key.type), saved.value);
            break;
        case StateKind::Texture:
            device_->SetTexture(key.stage, static_cast<IDirect3DBaseTexture9 *>(saved.object));
            break;
        case StateKind::Transform:
            device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(key.type), &saved.matrix);
            break;
        case StateKind::VertexShader:
            device_->SetVertexShader(static_cast<IDirect3DVertexShader9 *>(saved.object));
            break;
        case StateKind::PixelShader:
            device_->SetPixelShader(static_cast<IDirect3DPixelShader9 *>(saved.object));
            break;
        case StateKind::SamplerObject: break;
        }
        // Drops the reference taken by the Get call once the device has been given the object
        // again.
        if (saved.object) saved.object->Release();
    }
    saved_.clear();
}

// Copies every parameter except shaders and samplers, each with its name, semantic and serialized
// bytes. The source returns this frozen copy, so later parameter changes do not show in the log
// until the next publish from BeginPass or CommitChanges. When logging is off, it withdraws
// instead.
void Effect::publishSnapshot() {
    if (!d3d9::logging()) {
        withdrawSnapshot();
        return;
    }
    auto snapshot = std::make_shared<testing::d3d9::EffectSnapshot>();
    snapshot->effect = static_cast<ID3DXEffect const *>(this);
    snapshot->technique = current_->name;
    snapshot->pass = pass_;
    for (auto const & p : model_.parameters) {
        if (p->isShader() || p->isSampler()) continue;
        testing::d3d9::EffectParameterValue value;
        value.name = p->name;
        value.semantic = p->semantic();
        serialize(*p, value.bytes);
        snapshot->parameters.push_back(std::move(value));
    }
    std::shared_ptr<testing::d3d9::EffectSnapshot const> frozen = snapshot;
    d3d9::setEffectSnapshotSource([frozen] { return frozen; });
    snapshotOwner() = this;
}

// Acts only when this effect owns the source, so another effect's published snapshot is left in
// place.
void Effect::withdrawSnapshot() {
    if (snapshotOwner() != this) return;
    d3d9::setEffectSnapshotSource(nullptr);
    snapshotOwner() = nullptr;
}

// A scripted failure wins over every other check. Calling Begin with no current technique, or
// while already begun, is invalid. With D3DXFX_DONOTSAVESTATE nothing is saved, so End restores
// only what an earlier save left.
HRESULT Effect::Begin(UINT * passes, DWORD flags) {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::Begin);
    if (FAILED(scripted)) return scripted;
    if (!current_ || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    if (!(flags & D3DXFX_DONOTSAVESTATE)) saveStates(flags);
    if (passes) *passes = static_cast<UINT>(current_->passes.size());
    return D3D_OK;
}

// Shaders are chosen first so that applyShader sees the chosen ones. Assignments are applied
// before the shaders. A choosing assignment that yields no shader unbinds that stage.
HRESULT Effect::BeginPass(UINT pass) {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::BeginPass);
    if (FAILED(scripted)) return scripted;
    if (!begun_ || passOpen_ || pass >= current_->passes.size()) return D3DERR_INVALIDCALL;
    passOpen_ = true;
    pass_ = pass;
    Pass & p = *current_->passes[pass];
    choose(p.vertexChoice, p.vertexShader);
    choose(p.pixelChoice, p.pixelShader);
    for (Assignment const & a : p.assignments) apply(a, false);
    if (p.vertexShader) applyShader(*p.vertexShader);
    else if (p.vertexChoice.assignment) device_->SetVertexShader(nullptr);
    if (p.pixelShader) applyShader(*p.pixelShader);
    else if (p.pixelChoice.assignment) device_->SetPixelShader(nullptr);
    publishSnapshot();
    return D3D_OK;
}

// Works on the pass that BeginPass opened, through pass_, and fails when no pass is open.
HRESULT Effect::CommitChanges() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::CommitChanges);
    if (FAILED(scripted)) return scripted;
    if (!passOpen_) return D3DERR_INVALIDCALL;
    // States that take a parameter's value follow it, a shader an index
    // chooses among them.
    Pass & p = *current_->passes[pass_];
    for (Assignment const & a : p.assignments) apply(a, true);
    choose(p.vertexChoice, p.vertexShader);
    choose(p.pixelChoice, p.pixelShader);
    // Shaders take the parameters' current values: constants, textures.
    if (p.vertexShader) applyShader(*p.vertexShader);
    else if (p.vertexChoice.assignment) device_->SetVertexShader(nullptr);
    if (p.pixelShader) applyShader(*p.pixelShader);
    else if (p.pixelChoice.assignment) device_->SetPixelShader(nullptr);
    publishSnapshot();
    return D3D_OK;
}

// Only closes the pass and withdraws its snapshot; device states are put back by End.
HRESULT Effect::EndPass() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::EndPass);
    if (FAILED(scripted)) return scripted;
    if (!passOpen_) return D3DERR_INVALIDCALL;
    passOpen_ = false;
    withdrawSnapshot();
    return D3D_OK;
}

// Closes a pass left open before restoring states, so the snapshot is withdrawn even without
// EndPass.
HRESULT Effect::End() {
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::End);
    if (FAILED(scripted)) return scripted;
    if (!begun_) return D3DERR_INVALIDCALL;
    if (passOpen_) {
        passOpen_ = false;
        withdrawSnapshot();
    }
    restoreStates();
    begun_ = false;
    return D3D_OK;
}

HRESULT Effect::GetDevice(LPDIRECT3DDEVICE9 * device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller gets its own reference, as COM getters give, and must release it.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// The effect keeps nothing in the default pool.
HRESULT Effect::OnLostDevice() { return D3D_OK; }
HRESULT Effect::OnResetDevice() { return D3D_OK; }

// Reports each assignment together with whether the effect would apply it. Render, stage and
// sampler states count as applied when resolve yields a value. Textures count when they are null
// or name a parameter, and sampler objects and transforms when they name a parameter. Shaders
// count when they are null, have an entry point, or name a shader parameter that has one.
std::vector<testing::d3dx9::StateAssignment> Effect::describe(std::vector<Assignment> const & assignments) {
    std::vector<testing::d3dx9::StateAssignment> out;
    for (Assignment const & a : assignments) {
        testing::d3dx9::StateAssignment s;
        s.state = a.state;
        s.index = a.index;
        s.value = a.text;
        s.parameter = a.parameter;
        s.profile = a.profile;
        s.entry = a.entry;
        // Uses a fresh lookup rather than the cache, so describing does not add entries to known_.
        KnownState const known = lookUpState(a, a.index);
        DWORD value = 0;
        if (known.described) {
            switch (known.info.kind) {
            case StateKind::Render:
            case StateKind::TextureStage:
            case StateKind::Sampler: s.applied = resolve(a, known, value); break;
            case StateKind::Texture: s.applied = a.isNull || !a.parameter.empty(); break;
            case StateKind::SamplerObject:
            case StateKind::Transform: s.applied = !a.parameter.empty(); break;
            case StateKind::VertexShader:
            case StateKind::PixelShader: {
                Parameter * p = a.parameter.empty() ? nullptr : chosen(a, parameterByPath(a.parameter));
                s.applied = a.isNull || !a.entry.empty() || (p && p->isShader() && !p->shaderEntry().empty());
                break;
            }
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
