// Creating effects and effect pools; the tests' control of effects.
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_failures.h"
#include "d3dx9/effect/effect_parser.h"
#include "d3d9/scripted_failures.h"

#include <cstring>
#include <new>
#include <utility>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// The registry is allocated once and never destroyed, so it stays usable from any later call,
// including calls made while other statics are being torn down.
ScriptedFailures<testing::d3dx9::EffectCall> & failures() {
    static auto * instance = new ScriptedFailures<testing::d3dx9::EffectCall>;
    return *instance;
}

// Holds a reference to an effect being made.
struct Released {
    Effect * effect;
    // Whatever pointer is still held when the scope ends is released; setting effect to null first
    // hands that reference to someone else instead.
    ~Released() {
        if (effect) effect->Release();
    }
    Effect * operator->() const { return effect; }
};

// The message is copied with its terminating zero, so "a: error\n" (9 chars) makes a 10-byte
// buffer. With no errors pointer, or when the buffer cannot be made, the message is dropped and
// the caller's HRESULT stands alone.
void errorBuffer(std::string const & text, LPD3DXBUFFER * errors) {
    if (!errors) return;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), errors))) return;
    std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
}

// Where a message about the whole effect points: its file, or "memory".
std::string placeOf(std::string const & file) { return file.empty() ? std::string("memory") : file; }

HRESULT makeEffect(IDirect3DDevice9 * device, std::string text, std::string const & file, D3DXMACRO const * defines,
                   EffectPool * effectPool, ID3DXEffect ** effect, LPD3DXBUFFER * errors) {
    // These are declared outside the try so the tokens are still there for compileShaders after
    // parsing.
    Model model;
    TokenList tokens;
    try {
        tokens = preprocess(std::move(text), file, defines);
        model = parseEffect(tokens);
    } catch (SourceError const & e) {
        // A SourceError from preprocessing or parsing becomes E_FAIL, with its text and a newline
        // as the message.
        errorBuffer(std::string(e.what()) + "\n", errors);
        return E_FAIL;
    }
    if (effectPool) {
        for (auto & p : model.parameters) {
            if (!(p->flags & D3DX_PARAMETER_SHARED)) continue;
            // A null from share is reported as a type mismatch with another effect of the pool,
            // and the effect is not made.
            auto shared = effectPool->share(p);
            if (!shared) {
                errorBuffer(placeOf(file) + ": error: shared parameter '" + p->name +
                                "' does not match its type in another effect of the pool\n",
                            errors);
                return E_FAIL;
            }
            // Only the pointer at the same position in the list changes, so the name index needs
            // no update.
            p = shared;
        }
    }
    // Released on every way out, the effect's own reference once it is given.
    Released made{new Effect(device, std::move(model), effectPool)};
    std::string messages;
    if (!made->compileShaders(tokens, messages)) {
        // When compileShaders fails without writing any text, a generic message naming the file
        // (or "memory") is given instead.
        if (messages.empty()) messages = placeOf(file) + ": error: a shader of the effect did not compile\n";
        errorBuffer(messages, errors);
        return E_FAIL;
    }
    // The token list is emptied once the shaders are compiled, so its memory goes before handles
    // are indexed.
    tokens = TokenList();
    made->indexHandles();
    *effect = made.effect;
    // Nulling the held pointer hands the reference to the caller; Released's destructor then
    // releases nothing.
    made.effect = nullptr;
    return D3D_OK;
}

HRESULT createEffect(IDirect3DDevice9 * device, std::string text, std::string const & file,
                     D3DXMACRO const * defines, ID3DXEffectPool * pool, ID3DXEffect ** effect,
                     LPD3DXBUFFER * errors) {
    EffectPool * effectPool = pool ? poolOf(pool) : nullptr;
    // A pool that poolOf does not recognise is refused before any scripted failure is consumed.
    if (pool && !effectPool) return D3DERR_INVALIDCALL;
    HRESULT scripted = scriptedResult(testing::d3dx9::EffectCall::CreateEffect);
    // A scripted failure returns before any parsing, so no error message is written.
    if (FAILED(scripted)) return scripted;
    return makeEffect(device, std::move(text), file, defines, effectPool, effect, errors);
}

// Running out of memory anywhere in making an effect, its text read
// included, gives E_OUTOFMEMORY with a message, never an exception.
template <typename Make>
HRESULT guardMemory(char const * file, LPD3DXBUFFER * errors, Make const & make) {
    try {
        return make();
    } catch (std::bad_alloc const &) {
        // What was made is freed by now, which leaves room for the message.
        try {
            // placeOf turns a null file into "memory". A second bad_alloc while building the
            // message is swallowed: the result is E_OUTOFMEMORY either way, and errors may then
            // stay null.
            errorBuffer(placeOf(file ? file : "") + ": error: out of memory\n", errors);
        } catch (std::bad_alloc const &) {
        }
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT scriptedResult(testing::d3dx9::EffectCall call) { return failures().next(call); }

}  // namespace effect
}  // namespace d3dx9

namespace testing {
namespace d3dx9 {

void failEffectCall(EffectCall call, HRESULT result, int times, int after) {
    platform::d3dx9::effect::failures().add(call, result, times, after);
}

void clearEffectFailures() { platform::d3dx9::effect::failures().clear(); }

// An effect that is not an Effect, or a handle that names no pass, gives an empty list rather than
// an error.
std::vector<StateAssignment> passAssignments(ID3DXEffect * effect, D3DXHANDLE pass) {
    auto * e = dynamic_cast<platform::d3dx9::effect::Effect *>(effect);
    if (!e) return {};
    auto * p = e->findPass(pass);
    return p ? e->describe(p->assignments) : std::vector<StateAssignment>();
}

std::vector<StateAssignment> samplerAssignments(ID3DXEffect * effect, D3DXHANDLE sampler) {
    auto * e = dynamic_cast<platform::d3dx9::effect::Effect *>(effect);
    if (!e) return {};
    auto * p = e->findParameter(sampler);
    // A handle naming a parameter that is not a sampler gives the same empty list as an unknown
    // handle.
    return (p && p->isSampler()) ? e->describe(p->samplerStates()) : std::vector<StateAssignment>();
}

namespace {

CompiledShader describeShader(platform::d3dx9::effect::EffectShader const * shader) {
    CompiledShader out;
    // A null shader returns the default-constructed description. Otherwise onDevice tells whether
    // a device object exists, and each sampler counts as one register.
    if (!shader) return out;
    out.present = true;
    out.onDevice = shader->object != nullptr;
    out.profile = shader->compiled->profile;
    out.glsl = shader->compiled->glsl;
    out.registers = shader->compiled->registers;
    for (auto const & c : shader->compiled->constants)
        out.constants.push_back({c.name, c.registerIndex, c.registerCount});
    for (auto const & s : shader->compiled->samplers) out.samplers.push_back({s.name, s.index, 1});
    return out;
}

}  // namespace

PassShaders passShaders(ID3DXEffect * effect, D3DXHANDLE pass) {
    PassShaders out;
    auto * e = dynamic_cast<platform::d3dx9::effect::Effect *>(effect);
    // A foreign effect and an unknown pass both yield empty PassShaders; each stage is described
    // on its own.
    auto * p = e ? e->findPass(pass) : nullptr;
    if (!p) return out;
    out.vertex = describeShader(p->vertexShader.get());
    out.pixel = describeShader(p->pixelShader.get());
    return out;
}

ShaderCompiles shaderCompiles() {
    auto counts = platform::shader::cacheCounts();
    return {counts.compiled, counts.cached};
}

PreprocessedSource preprocessEffectSource(std::string const & text, D3DXMACRO const * defines,
                                          std::string const & file, bool keepTokens) {
    PreprocessedSource out;
    try {
        platform::d3dx9::effect::TokenList const list = platform::d3dx9::effect::preprocess(text, file, defines);
        // The last entry of the token list is left out of both the count and the spellings: a list
        // of 5 entries reports 4 tokens.
        out.count = list.size() - 1;
        if (keepTokens) {
            out.tokens.reserve(out.count);
            for (size_t i = 0; i < out.count; ++i) out.tokens.push_back(list.spelling(i));
        }
    } catch (std::exception const & e) {
        // Any std::exception from preprocessing is handed back as error text rather than thrown.
        out.error = e.what();
    }
    return out;
}

}  // namespace d3dx9
}  // namespace testing
}  // namespace platform

using platform::d3dx9::effect::createEffect;

HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL * pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = nullptr;
    HRESULT scripted = platform::d3dx9::effect::scriptedResult(platform::testing::d3dx9::EffectCall::CreateEffectPool);
    if (FAILED(scripted)) return scripted;
    *pool = new platform::d3dx9::effect::EffectPool();
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 device, LPCVOID data, UINT length, const D3DXMACRO * defines,
                                LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT * effect,
                                LPD3DXBUFFER * errors) {
    // errors is cleared before anything is checked, while *effect is cleared only once the
    // arguments pass. A null errors stays null throughout.
    if (errors) *errors = nullptr;
    // Null data with a length of 0 is accepted and compiles empty text.
    if (!device || !effect || (!data && length)) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    return platform::d3dx9::effect::guardMemory(nullptr, errors, [&] {
        std::string text(static_cast<char const *>(data), length);
        // Text from memory may carry its terminating zero.
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return createEffect(device, std::move(text), "", defines, pool, effect, errors);
    });
}

HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR file, const D3DXMACRO * defines,
                                         LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT * effect,
                                         LPD3DXBUFFER * errors) {
    if (errors) *errors = nullptr;
    if (!device || !file || !effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    return platform::d3dx9::effect::guardMemory(file, errors, [&] {
        std::string text;
        if (!platform::d3dx9::effect::readSourceFile(file, text, platform::d3dx9::effect::kMaxEffectSourceBytes)) {
            // The error code is read before the message is built, so later calls cannot change it.
            DWORD const error = GetLastError();
            platform::d3dx9::effect::errorBuffer(std::string(file) + ": error: cannot open the file" +
                                                     platform::d3dx9::effect::sourceFileFailure() + "\n",
                                                 errors);
            // Every failure except ERROR_CANT_ACCESS_FILE is reported as ERROR_FILE_NOT_FOUND.
            return HRESULT_FROM_WIN32(error == ERROR_CANT_ACCESS_FILE ? error : ERROR_FILE_NOT_FOUND);
        }
        return createEffect(device, std::move(text), file, defines, pool, effect, errors);
    });
}
