// ID3DXEffect over a parsed effect file: the pool, the effect's life, its
// handles and its techniques.
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_failures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const IID IID_ID3DXEffect = {0x5d3d9a01u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x0a, 0x00, 0x01}};
const IID IID_ID3DXEffectPool = {0x5d3d9a02u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x0a, 0x00, 0x02}};

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// Turns an effect object into the opaque handle given out to callers; the handle is just the
// object's address, which Handles later recognises.
template <typename T>
D3DXHANDLE handleOf(T const * object) {
    return static_cast<D3DXHANDLE>(static_cast<void const *>(object));
}

// Reverses handleOf; only sound once Handles::find has shown the address is one of the effect's
// objects of the matching kind.
template <typename T>
T * objectOf(D3DXHANDLE handle) {
    return static_cast<T *>(const_cast<void *>(static_cast<void const *>(handle)));
}

// Equal sizes first, then byte by byte after tolower; the unsigned char cast keeps bytes above 127
// from reaching tolower as negative values.
bool sameNoCase(std::string const & a, std::string const & b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- pool

std::shared_ptr<Parameter> EffectPool::share(std::shared_ptr<Parameter> const & p) {
    // The first effect to share a name puts its parameter in the pool; later effects get that same
    // object back, so they all read and write one value.
    auto found = shared_.find(p->name);
    if (found == shared_.end()) {
        shared_[p->name] = p;
        return p;
    }
    // A later parameter under a taken name is given the pool's one only when their layouts match;
    // otherwise null.
    return found->second->sameLayout(*p) ? found->second : nullptr;
}

// Null when the pool is not one of this layer's EffectPool objects.
EffectPool * poolOf(ID3DXEffectPool * pool) { return dynamic_cast<EffectPool *>(pool); }

// ---------------------------------------------------------------- effect

Effect::Effect(IDirect3DDevice9 * device, Model model, EffectPool * pool)
    : device_(device), pool_(pool), model_(std::move(model)) {
    // The device and the pool each hold a reference for the effect's life; the destructor gives
    // both back.
    device_->AddRef();
    if (pool_) pool_->AddRef();
    // An effect with no techniques has no current technique until SetTechnique, which then finds
    // nothing to set.
    current_ = model_.techniques.empty() ? nullptr : model_.techniques[0].get();
}

void Effect::indexHandles() {
    // The first walk counts the same nodes the second registers, in the same order, so the table
    // is sized once and never grows while it is filled.
    size_t count = 0;
    for (auto const & p : model_.parameters) count += countHandles(*p);
    for (auto const & t : model_.techniques) {
        ++count;
        for (auto const & a : t->annotations) count += countHandles(*a);
        for (auto const & pass : t->passes) {
            ++count;
            for (auto const & a : pass->annotations) count += countHandles(*a);
        }
    }
    handles_.reserve(count);
    for (auto & p : model_.parameters) registerHandles(*p);
    for (auto & t : model_.techniques) {
        handles_.add(t.get(), Kind::Technique);
        for (auto & a : t->annotations) registerHandles(*a);
        for (auto & pass : t->passes) {
            handles_.add(pass.get(), Kind::Pass);
            for (auto & a : pass->annotations) registerHandles(*a);
        }
    }
}

Effect::~Effect() {
    // Cleared first, while every member it may read is still alive.
    withdrawSnapshot();
    // Each saved texture or shader holds one reference from Begin, released here.
    for (auto & saved : saved_)
        if (saved.second.object) saved.second.object->Release();
    // The model is destroyed while the pool and device are still referenced; they are released
    // only after it.
    model_ = Model();
    if (pool_) pool_->Release();
    device_->Release();
}

// Each parameter node, its children (members or elements) and its annotations, recursively, so any
// of them can come back as a handle.
void Effect::registerHandles(Parameter & p) {
    handles_.add(&p, Kind::Parameter);
    for (auto & child : p.children) registerHandles(*child);
    for (auto & a : p.annotations()) registerHandles(*a);
}

// One for the node itself, plus every child and annotation below it.
size_t Effect::countHandles(Parameter const & p) {
    size_t count = 1;
    for (auto const & child : p.children) count += countHandles(*child);
    for (auto const & a : p.annotations()) count += countHandles(*a);
    return count;
}

// ---------------------------------------------------------------- handles

void Effect::Handles::reserve(size_t count) {
    // At most three quarters used: a miss probes a few slots of one cache line.
    size_t size = 16;
    while (size * 3 < count * 4) size *= 2;
    // The size is a power of two, as the masks in slotOf, add and find need; 100 handles give 256
    // slots, since 128 × 3 < 400 but 256 × 3 ≥ 400. Never more than three quarters full, the table
    // always keeps an empty slot, which ends each probe loop in find.
    slots_.assign(size, 0);
}

size_t Effect::Handles::slotOf(void const * object) const {
    // Fibonacci hashing of the address: its low bits are alignment.
    std::uint64_t const hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object)) *
                               UINT64_C(0x9E3779B97F4A7C15);
    // The high half of the product is masked down to a slot index.
    return static_cast<size_t>(hash >> 32) & (slots_.size() - 1);
}

void Effect::Handles::add(void const * object, Kind kind) {
    static_assert(alignof(Parameter) >= 4 && alignof(Technique) >= 4 && alignof(Pass) >= 4,
                  "the kind takes an address's two low bits");
    auto const address = reinterpret_cast<std::uintptr_t>(object);
    size_t const mask = slots_.size() - 1;
    size_t i = slotOf(object);
    while (slots_[i] && (slots_[i] & ~std::uintptr_t(3)) != address) i = (i + 1) & mask;
    // A repeated address keeps its slot and takes the new kind.
    slots_[i] = address | static_cast<std::uintptr_t>(kind);
}

bool Effect::Handles::find(void const * object, Kind & kind) const {
    // Before indexHandles the table is empty, and no handle is known.
    if (slots_.empty()) return false;
    auto const address = reinterpret_cast<std::uintptr_t>(object);
    size_t const mask = slots_.size() - 1;
    // An empty slot ends the chain: the address was never added.
    for (size_t i = slotOf(object); slots_[i]; i = (i + 1) & mask) {
        if ((slots_[i] & ~std::uintptr_t(3)) != address) continue;
        kind = static_cast<Kind>(slots_[i] & 3);
        return true;
    }
    return false;
}

Parameter * Effect::topLevel(std::string_view name) {
    // By position: a pool's parameter may stand in a position for the
    // effect's own, under the same name.
    size_t const at =
        model_.parameterNames.find(name, [this](size_t i) -> std::string_view { return model_.parameters[i]->name; });
    // kNone when no parameter has that name.
    return at == NameIndex::kNone ? nullptr : model_.parameters[at].get();
}

// "name", "s.member", "array[2]", "s.array[1].member".
Parameter * Effect::parameterByPath(std::string const & path) {
    // Most lookups, by name on every draw, are of a plain name: no copy of it.
    if (std::none_of(path.begin(), path.end(), [](char c) { return c == '.' || c == '['; })) return topLevel(path);
    // Walks the path one name at a time: a name, then any number of [n], then '.' and the next
    // name. For "s.array[1].member": "s" at top level, "array" as s's member, element 1, then
    // "member" of that element.
    Parameter * current = nullptr;
    size_t i = 0;
    for (;;) {
        // The name runs up to the next '.' or '[', or to the end of the path.
        size_t end = path.find_first_of(".[", i);
        std::string_view const name =
            std::string_view(path).substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!current) {
            current = topLevel(name);
        } else {
            Parameter * member = nullptr;
            // Only a struct that is not an array has members by name; an array's children are its
            // elements.
            if (current->cls == D3DXPC_STRUCT && !current->elements)
                for (auto & child : current->children)
                    if (child->name == name) member = child.get();
            current = member;
        }
        if (!current) return nullptr;
        i = end;
        // Each bracket picks one element, so "m[1][2]" goes two levels down.
        while (i != std::string::npos && path[i] == '[') {
            size_t close = path.find(']', i);
            // No closing bracket, or an empty "[]", makes the path name nothing.
            if (close == std::string::npos || close == i + 1) return nullptr;
            std::string digits = path.substr(i + 1, close - i - 1);
            // Only plain digits, at most nine, so the number stays within what atol reads into a
            // long.
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                digits.size() > 9)
                return nullptr;
            size_t index = static_cast<size_t>(std::atol(digits.c_str()));
            // Indexing something that is not an array, or past its last element, fails.
            if (!current->elements || index >= current->children.size()) return nullptr;
            current = current->children[index].get();
            // An element at the end of the path leaves nothing more to read.
            i = close + 1 < path.size() ? close + 1 : std::string::npos;
        }
        if (i == std::string::npos) return current;
        // After an element only '.' may follow; "a[1]b" names nothing.
        if (path[i] != '.') return nullptr;
        ++i;
    }
}

Parameter * Effect::parameter(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    Kind kind;
    // A known object of another kind gives null rather than a lookup by name.
    if (handles_.find(handle, kind)) return kind == Kind::Parameter ? objectOf<Parameter>(handle) : nullptr;
    // A D3DXHANDLE that is none of the effect's objects is read as a parameter path string.
    return parameterByPath(handle);
}

Technique * Effect::technique(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    Kind kind;
    if (handles_.find(handle, kind)) return kind == Kind::Technique ? objectOf<Technique>(handle) : nullptr;
    // Otherwise the handle is taken as a technique name, matched exactly.
    for (auto & t : model_.techniques)
        if (t->name == handle) return t.get();
    return nullptr;
}

Pass * Effect::findPass(D3DXHANDLE handle) {
    if (!handle) return nullptr;
    Kind kind;
    if (handles_.find(handle, kind)) return kind == Kind::Pass ? objectOf<Pass>(handle) : nullptr;
    // A pass name is looked up only in the current technique's passes.
    if (current_)
        for (auto & pass : current_->passes)
            if (pass->name == handle) return pass.get();
    return nullptr;
}

std::vector<std::unique_ptr<Parameter>> const * Effect::annotationsOf(D3DXHANDLE object) {
    if (!object) return nullptr;
    Kind kind;
    // Each known kind returns its own list, so the name lookups below run only for handles that
    // are not objects.
    if (handles_.find(object, kind)) {
        switch (kind) {
        case Kind::Parameter: return &objectOf<Parameter>(object)->annotations();
        case Kind::Technique: return &objectOf<Technique>(object)->annotations;
        case Kind::Pass: return &objectOf<Pass>(object)->annotations;
        }
    }
    // A string handle is tried first as a parameter path, then as a technique name; passes are not
    // found by name here.
    if (Parameter * p = parameterByPath(object)) return &p->annotations();
    if (Technique * t = technique(object)) return &t->annotations;
    return nullptr;
}

HRESULT Effect::GetDesc(D3DXEFFECT_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    // This effect reports no creator string.
    desc->Creator = nullptr;
    desc->Parameters = static_cast<UINT>(model_.parameters.size());
    desc->Techniques = static_cast<UINT>(model_.techniques.size());
    desc->Functions = model_.functions;
    return D3D_OK;
}

HRESULT Effect::GetParameterDesc(D3DXHANDLE handle, D3DXPARAMETER_DESC * desc) {
    Parameter * p = parameter(handle);
    if (!p || !desc) return D3DERR_INVALIDCALL;
    // Empty strings are given as null; the other pointers point into the effect's own strings and
    // hold only while it lives.
    desc->Name = p->name.empty() ? nullptr : p->name.c_str();
    desc->Semantic = p->semantic().empty() ? nullptr : p->semantic().c_str();
    desc->Class = p->cls;
    desc->Type = p->type;
    desc->Rows = p->rows;
    desc->Columns = p->columns;
    desc->Elements = p->elements;
    desc->Annotations = static_cast<UINT>(p->annotations().size());
    // An array of structs reports no members, since its children are elements.
    desc->StructMembers = (p->cls == D3DXPC_STRUCT && !p->elements) ? static_cast<UINT>(p->children.size()) : 0;
    desc->Flags = p->flags;
    desc->Bytes = p->byteSize();
    return D3D_OK;
}

HRESULT Effect::GetTechniqueDesc(D3DXHANDLE handle, D3DXTECHNIQUE_DESC * desc) {
    Technique * t = technique(handle);
    if (!t || !desc) return D3DERR_INVALIDCALL;
    desc->Name = t->name.empty() ? nullptr : t->name.c_str();
    desc->Passes = static_cast<UINT>(t->passes.size());
    desc->Annotations = static_cast<UINT>(t->annotations.size());
    return D3D_OK;
}

HRESULT Effect::GetPassDesc(D3DXHANDLE handle, D3DXPASS_DESC * desc) {
    Pass * pass = findPass(handle);
    if (!pass || !desc) return D3DERR_INVALIDCALL;
    desc->Name = pass->name.empty() ? nullptr : pass->name.c_str();
    desc->Annotations = static_cast<UINT>(pass->annotations.size());
    // A compiled shader's function is the one the device takes for it.
    auto function = [](std::shared_ptr<EffectShader> const & shader, DWORD const * tokens) -> DWORD const * {
        static_assert(sizeof(DWORD) == sizeof(uint32_t), "shader tokens are 32-bit");
        // A shader compiled by the effect gives its compiled function's tokens.
        if (shader) return reinterpret_cast<DWORD const *>(shader->compiled->function.data());
        // Otherwise the pass's raw tokens, or null when the first token is zero.
        return tokens[0] ? tokens : nullptr;
    };
    desc->pVertexShaderFunction = function(pass->vertexShader, pass->vertexShaderTokens);
    desc->pPixelShaderFunction = function(pass->pixelShader, pass->pixelShaderTokens);
    return D3D_OK;
}

D3DXHANDLE Effect::GetParameter(D3DXHANDLE parent, UINT index) {
    // With no parent the index runs over the top-level parameters.
    if (!parent) return index < model_.parameters.size() ? handleOf(model_.parameters[index].get()) : nullptr;
    Parameter * p = parameter(parent);
    // Under a parent the index runs over its children: members of a struct, elements of an array.
    if (!p || index >= p->children.size()) return nullptr;
    return handleOf(p->children[index].get());
}

D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (!name) return nullptr;
    // With no parent the name may be a full path such as "s.a[1]"; with a parent it must be a
    // direct member's name.
    if (!parent) return handleOf(parameterByPath(name));
    Parameter * p = parameter(parent);
    if (!p || p->cls != D3DXPC_STRUCT || p->elements) return nullptr;
    for (auto & child : p->children)
        if (child->name == name) return handleOf(child.get());
    return nullptr;
}

D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
    if (!semantic) return nullptr;
    if (!parent) {
        for (auto & p : model_.parameters)
            if (sameNoCase(p->semantic(), semantic)) return handleOf(p.get());
        return nullptr;
    }
    Parameter * p = parameter(parent);
    if (!p || p->cls != D3DXPC_STRUCT || p->elements) return nullptr;
    for (auto & child : p->children)
        if (sameNoCase(child->semantic(), semantic)) return handleOf(child.get());
    return nullptr;
}

D3DXHANDLE Effect::GetAnnotation(D3DXHANDLE object, UINT index) {
    auto * list = annotationsOf(object);
    // An unknown object, or an index past the list, gives null.
    return (list && index < list->size()) ? handleOf((*list)[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetAnnotationByName(D3DXHANDLE object, LPCSTR name) {
    auto * list = annotationsOf(object);
    if (!list || !name) return nullptr;
    for (auto & a : *list)
        if (a->name == name) return handleOf(a.get());
    return nullptr;
}

D3DXHANDLE Effect::GetTechnique(UINT index) {
    return index < model_.techniques.size() ? handleOf(model_.techniques[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR name) {
    if (!name) return nullptr;
    for (auto & t : model_.techniques)
        if (t->name == name) return handleOf(t.get());
    return nullptr;
}

D3DXHANDLE Effect::GetPass(D3DXHANDLE handle, UINT index) {
    Technique * t = technique(handle);
    return (t && index < t->passes.size()) ? handleOf(t->passes[index].get()) : nullptr;
}

D3DXHANDLE Effect::GetPassByName(D3DXHANDLE handle, LPCSTR name) {
    Technique * t = technique(handle);
    if (!t || !name) return nullptr;
    for (auto & pass : t->passes)
        if (pass->name == name) return handleOf(pass.get());
    return nullptr;
}

// ---------------------------------------------------------------- techniques

HRESULT Effect::GetPool(LPD3DXEFFECTPOOL * pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = pool_;
    // The caller owns the reference it gets; with no pool, null is written and D3D_OK returned.
    if (pool_) pool_->AddRef();
    return D3D_OK;
}

HRESULT Effect::SetTechnique(D3DXHANDLE handle) {
    Technique * t = technique(handle);
    // The technique cannot change between Begin and End.
    if (!t || begun_) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
}

D3DXHANDLE Effect::GetCurrentTechnique() { return handleOf(current_); }

bool Effect::valid(Technique const & t) {
    // Arrays of shaders that every element of runs, each looked at once.
    std::vector<Pass::Choice::Shaders const *> running;
    for (auto const & pass : t.passes) {
        std::string vertexProfile, pixelProfile;
        for (Assignment const & a : pass->assignments) {
            StateInfo state;
            // Only vertex and pixel shader assignments bear on validity; other states are skipped.
            if (!describeState(a.state, a.index, state)) continue;
            if (state.kind != StateKind::VertexShader && state.kind != StateKind::PixelShader) continue;
            bool const vertex = state.kind == StateKind::VertexShader;
            Pass::Choice const & choice = vertex ? pass->vertexChoice : pass->pixelChoice;
            // The parameter the assignment names, if any, before any element is picked.
            Parameter * p = a.parameter.empty() ? nullptr : parameterByPath(a.parameter);
            // A shader that is not NULL runs only when it compiled to an
            // object the device took (an asm block never does).
            auto runs = [&](std::string const & profile, EffectShader const * shader) {
                // An empty profile is a NULL shader, which always runs; otherwise the device must
                // support the profile and the shader must have a device object.
                if (!profile.empty() && !profileSupported(device_, profile)) return false;
                if (!profile.empty() && (!shader || !shader->object)) return false;
                (vertex ? vertexProfile : pixelProfile) = profile;
                return true;
            };
            // This assignment picks its shader from an array by an index known only at draw time,
            // so every element is checked against its own shader, up to the shorter of the two
            // lists.
            if (choice.assignment == &a && p && choice.shaders) {
                // Any element may be chosen: each must run.
                if (std::find(running.begin(), running.end(), choice.shaders.get()) != running.end()) continue;
                for (size_t i = 0; i < p->children.size() && i < choice.shaders->size(); ++i)
                    if (!runs(p->children[i]->shaderProfile(), (*choice.shaders)[i].get())) return false;
                running.push_back(choice.shaders.get());
                continue;
            }
            // Otherwise the profile is the assignment's own, or that of the parameter element it
            // names when that element exists.
            std::string profile = a.profile;
            if (p) p = chosen(a, p);
            if (p) profile = p->shaderProfile();
            if (!runs(profile, (vertex ? pass->vertexShader : pass->pixelShader).get())) return false;
        }
        // Version 3.0 shaders run only with each other.
        auto three = [](std::string const & profile) { return profile.size() > 3 && profile[3] == '3'; };
        // Only the last vertex and last pixel profile seen in the pass count. "vs_3_0" with
        // "ps_2_0" fails: the character after "vs_" is '3' for one and not the other.
        if (!vertexProfile.empty() && !pixelProfile.empty() && three(vertexProfile) != three(pixelProfile))
            return false;
    }
    return true;
}

HRESULT Effect::ValidateTechnique(D3DXHANDLE handle) {
    Technique * t = technique(handle);
    if (!t) return D3DERR_INVALIDCALL;
    return valid(*t) ? D3D_OK : E_FAIL;
}

HRESULT Effect::FindNextValidTechnique(D3DXHANDLE handle, D3DXHANDLE * next) {
    if (!next) return D3DERR_INVALIDCALL;
    *next = nullptr;
    // A null handle starts at the first technique; any other starts just after the one it names.
    size_t start = 0;
    if (handle) {
        Technique * t = technique(handle);
        if (!t) return D3DERR_INVALIDCALL;
        while (model_.techniques[start].get() != t) ++start;
        ++start;
    }
    for (size_t i = start; i < model_.techniques.size(); ++i) {
        if (valid(*model_.techniques[i])) {
            *next = handleOf(model_.techniques[i].get());
            return D3D_OK;
        }
    }
    // No valid technique after the start leaves *next null.
    return E_FAIL;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
