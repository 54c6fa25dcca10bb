#pragma once
// The settable state of a device, and the state blocks that save it.
#include "d3d9/counted.h"

#include <bitset>
#include <map>
#include <vector>

namespace platform {
namespace d3d9 {

constexpr UINT kRenderStates = 210;
constexpr UINT kStages = 8;
constexpr UINT kStageStates = 33;
constexpr UINT kSamplers = 21;   // 16 pixel samplers, the displacement map, 4 vertex samplers
constexpr UINT kSamplerStates = 14;
constexpr UINT kStreams = 16;
constexpr UINT kVertexShaderConstants = 256;
constexpr UINT kPixelShaderConstants = 224;

// The slot of a sampler number (0-15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0-3); -1 if none.
int samplerSlot(DWORD sampler);
bool isValidTransform(DWORD state);

struct StreamBinding {
    IDirect3DVertexBuffer9 * buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

// The pointers in a state are bound: whoever holds the state holds a
// device-side reference on each object (see assignBound).
struct DeviceState {
    DWORD renderStates[kRenderStates] = {};
    DWORD stageStates[kStages][kStageStates] = {};
    DWORD samplerStates[kSamplers][kSamplerStates] = {};
    IDirect3DBaseTexture9 * textures[kSamplers] = {};
    std::map<DWORD, D3DMATRIX> transforms;   // a missing transform is the identity
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    D3DMATERIAL9 material{};
    DWORD fvf = 0;
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    StreamBinding streams[kStreams];
    IDirect3DIndexBuffer9 * indices = nullptr;
    IDirect3DVertexShader9 * vertexShader = nullptr;
    IDirect3DPixelShader9 * pixelShader = nullptr;
    std::vector<float> vertexConstants = std::vector<float>(kVertexShaderConstants * 4, 0.0f);
    std::vector<float> pixelConstants = std::vector<float>(kPixelShaderConstants * 4, 0.0f);

    // Default values of every state; zBufferOn: a depth buffer was created with the device.
    void setDefaults(bool zBufferOn);
    D3DMATRIX transform(DWORD state) const;
};

// Which parts of a state a block holds.
struct StateMask {
    std::bitset<kRenderStates> renderStates;
    std::bitset<kStages * kStageStates> stageStates;
    std::bitset<kSamplers * kSamplerStates> samplerStates;
    std::bitset<kSamplers> textures;
    bool allTransforms = false;
    std::bitset<512> transforms;
    bool viewport = false;
    bool scissor = false;
    bool material = false;
    bool vertexFormat = false;   // FVF and declaration together: each replaces the other
    std::bitset<kStreams> streams;
    std::bitset<kStreams> streamFrequencies;
    bool indices = false;
    bool vertexShader = false;
    bool pixelShader = false;
    std::bitset<kVertexShaderConstants> vertexConstants;
    std::bitset<kPixelShaderConstants> pixelConstants;

    static StateMask forType(D3DSTATEBLOCKTYPE type);
};

// Replaces a bound pointer, moving the device-side reference.
template <class T>
void assignBound(T *& slot, T * value) {
    if (slot == value) return;
    if (value) countedOf(value)->bind();
    T * old = slot;
    slot = value;
    if (old) countedOf(old)->unbind();
}

// Copies the masked parts of one state into another, moving references.
void copyState(DeviceState & to, DeviceState const & from, StateMask const & mask);
// Drops every reference a state holds.
void unbindAll(DeviceState & state);

class StateBlock final : public IDirect3DStateBlock9, public Counted {
public:
    StateBlock(Device * device, StateMask const & mask);
    ~StateBlock() override;

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    bool blocksReset() const override { return true; }
    DeviceState & state() { return state_; }
    StateMask & mask() { return mask_; }

private:
    StateMask mask_;
    DeviceState state_;
};

}  // namespace d3d9
}  // namespace platform
