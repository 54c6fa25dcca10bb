#pragma once
// The layer's effect and effect pool.
#include "com/ref_counted.h"
#include "d3dx9/effect/effect_model.h"
#include "d3dx9/effect/effect_shaders.h"
#include "d3dx9/effect/effect_states.h"
#include "platform/testing/d3dx9.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

class EffectPool final : public com::RefCounted<ID3DXEffectPool, IID_ID3DXEffectPool> {
public:
    // The pool's parameter of p's name, p itself when it is the first; null
    // when the pool's parameter of that name has another type.
    std::shared_ptr<Parameter> share(std::shared_ptr<Parameter> const & p);

private:
    ~EffectPool() = default;
    std::map<std::string, std::shared_ptr<Parameter>> shared_;
};

EffectPool * poolOf(ID3DXEffectPool * pool);

class Effect final : public com::RefCounted<ID3DXEffect, IID_ID3DXEffect> {
public:
    Effect(IDirect3DDevice9 * device, Model model, EffectPool * pool);

    HRESULT GetDesc(D3DXEFFECT_DESC * desc) override;
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC * desc) override;
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC * desc) override;
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC * desc) override;
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override;
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override;
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override;
    D3DXHANDLE GetTechnique(UINT index) override;
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override;
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override;
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, LPCSTR name) override;

    HRESULT SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) override;
    HRESULT GetValue(D3DXHANDLE parameter, LPVOID data, UINT bytes) override;
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override;
    HRESULT GetBool(D3DXHANDLE parameter, BOOL * value) override;
    HRESULT SetInt(D3DXHANDLE parameter, INT value) override;
    HRESULT GetInt(D3DXHANDLE parameter, INT * value) override;
    HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) override;
    HRESULT GetFloat(D3DXHANDLE parameter, FLOAT * value) override;
    HRESULT SetFloatArray(D3DXHANDLE parameter, const FLOAT * values, UINT count) override;
    HRESULT GetFloatArray(D3DXHANDLE parameter, FLOAT * values, UINT count) override;
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4 * vector) override;
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4 * vector) override;
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4 * vectors, UINT count) override;
    HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4 * vectors, UINT count) override;
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX * matrix) override;
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX * matrix) override;
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX * matrices, UINT count) override;
    HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX * matrices, UINT count) override;
    HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX * matrix) override;
    HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX * matrix) override;
    HRESULT SetString(D3DXHANDLE parameter, LPCSTR string) override;
    HRESULT GetString(D3DXHANDLE parameter, LPCSTR * string) override;
    HRESULT SetTexture(D3DXHANDLE parameter, LPDIRECT3DBASETEXTURE9 texture) override;
    HRESULT GetTexture(D3DXHANDLE parameter, LPDIRECT3DBASETEXTURE9 * texture) override;

    HRESULT GetPool(LPD3DXEFFECTPOOL * pool) override;
    HRESULT SetTechnique(D3DXHANDLE technique) override;
    D3DXHANDLE GetCurrentTechnique() override;
    HRESULT ValidateTechnique(D3DXHANDLE technique) override;
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE * next) override;

    HRESULT Begin(UINT * passes, DWORD flags) override;
    HRESULT BeginPass(UINT pass) override;
    HRESULT CommitChanges() override;
    HRESULT EndPass() override;
    HRESULT End() override;

    HRESULT GetDevice(LPDIRECT3DDEVICE9 * device) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    // Compiles the shaders of every pass from the effect's tokens; false with
    // the compiler's messages when one does not compile.
    bool compileShaders(TokenList const & tokens, std::string & messages);
    // Makes the table of the handles the effect gives out, which it needs
    // before any call takes one. A large effect's table is large: made once
    // the tokens are let go, the two are not held at once.
    void indexHandles();

    // For the tests' control header.
    std::vector<testing::d3dx9::StateAssignment> describe(std::vector<Assignment> const & assignments);
    Pass * findPass(D3DXHANDLE pass);
    Parameter * findParameter(D3DXHANDLE handle) { return parameter(handle); }

private:
    enum class Kind { Parameter, Technique, Pass };

    // A device state that Begin saved, to be put back by End.
    struct StateKey {
        StateKind kind;
        DWORD stage;
        DWORD type;
        bool operator<(StateKey const & o) const {
            if (kind != o.kind) return kind < o.kind;
            if (stage != o.stage) return stage < o.stage;
            return type < o.type;
        }
    };
    struct SavedState {
        DWORD value = 0;
        D3DMATRIX matrix{};
        IUnknown * object = nullptr;   // texture or shader, one reference held
    };

    // The objects the effect gives out as handles, by address: one for each
    // node of every parameter, so a large effect has millions. Open
    // addressing over the address with the kind in its low bits; the
    // table is sized once, when the effect is made.
    class Handles {
    public:
        void reserve(size_t count);
        void add(void const * object, Kind kind);
        // False when the handle is none of the effect's objects.
        bool find(void const * object, Kind & kind) const;

    private:
        size_t slotOf(void const * object) const;
        std::vector<std::uintptr_t> slots_;   // address | kind; 0: empty
    };

    ~Effect();
    void registerHandles(Parameter & p);
    static size_t countHandles(Parameter const & p);
    Parameter * parameter(D3DXHANDLE handle);
    Parameter * parameterByPath(std::string const & path);
    Technique * technique(D3DXHANDLE handle);
    std::vector<std::unique_ptr<Parameter>> const * annotationsOf(D3DXHANDLE object);
    Parameter * topLevel(std::string_view name);
    bool valid(Technique const & technique);

    // What an assignment's state name, parameter path and constant value
    // stand for, looked up once: passes begin on every draw, and the names
    // are compared as text. Parameters stay where they are for the effect's life.
    struct KnownState {
        bool described = false;
        StateInfo info;
        Parameter * parameter = nullptr;   // the path's parameter, before any element
        bool constant = false;   // a.names give the value
        DWORD value = 0;
    };
    KnownState lookUpState(Assignment const & a, UINT index);
    KnownState const & knownState(Assignment const & a, UINT index);

    // State of passes on the device.
    bool resolve(Assignment const & a, KnownState const & state, DWORD & value);
    // The element of p an assignment names (`p[2]`, `p[Index]`), p itself
    // when it names no element; null when there is no such element.
    Parameter * chosen(Assignment const & a, Parameter * p);
    // Which of `count` elements an index that names parameters picks now:
    // one past either end picks the end.
    size_t choiceIndex(Assignment const & a, size_t count);
    void choose(Pass::Choice const & choice, std::shared_ptr<EffectShader> & shader);
    void apply(Assignment const & a, bool onlyParameterValues);
    void collectKeys(Assignment const & a, DWORD flags, std::vector<StateKey> & keys);
    void collectShaderKeys(EffectShader const * shader, DWORD flags, std::vector<StateKey> & keys);
    void saveStates(DWORD flags);
    void restoreStates();
    void applyShader(EffectShader const & shader);
    void applySampler(Parameter const & sampler, DWORD stage);
    void publishSnapshot();
    void withdrawSnapshot();

    IDirect3DDevice9 * device_;
    EffectPool * pool_;
    Model model_;
    Handles handles_;
    Technique * current_ = nullptr;
    bool begun_ = false;
    bool passOpen_ = false;
    UINT pass_ = 0;
    // Saved by Begin in key order; both lists keep their storage between
    // Begin and End pairs, which come once a draw.
    std::vector<std::pair<StateKey, SavedState>> saved_;
    std::vector<StateKey> keys_;
    std::unordered_map<Assignment const *, KnownState> known_;
};

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
