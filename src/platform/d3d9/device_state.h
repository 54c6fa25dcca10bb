#pragma once
// The settable state of a device, and the state blocks that save it.
#include "d3d9/counted.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <utility>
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

// One change of the settable state as a setter makes it: what is written
// into the device's state (or into a state block being recorded) and what
// observers of the device are told.
struct StateChange {
    enum class Kind : uint8_t {
        // The first nine are those the frame log's state history answers questions about.
        Render, Stage, Sampler, Texture, Transform, Viewport, Scissor, VertexShader, PixelShader,
        Material, VertexFormat, Stream, StreamFrequency, Indices, VertexConstants, PixelConstants
    };
    Kind kind;
    UINT slot;   // the stage, sampler slot or stream; the first register of constants
    UINT key;    // the state type or transform; the register count of constants
    // Points at the value: a DWORD, an object pointer, a D3DMATRIX, D3DVIEWPORT9,
    // RECT, D3DMATERIAL9, VertexFormat, StreamSource, or key x 4 floats.
    void const * value;
};

struct VertexFormat {
    IDirect3DVertexDeclaration9 * declaration;
    DWORD fvf;
};

struct StreamSource {
    IDirect3DVertexBuffer9 * buffer;
    UINT offset;
    UINT stride;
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

// Writes a change into a state, moving references.
void applyChange(DeviceState & state, StateChange const & change);
// Marks the part of a state a change wrote.
void markChange(StateMask & mask, StateChange const & change);

// Copies the masked parts of one state into another, moving references.
void copyState(DeviceState & to, DeviceState const & from, StateMask const & mask);
// Drops every reference a state holds.
void unbindAll(DeviceState & state);

// The drawing state the frame log answers questions about: a copy of the
// device's state taken for the first draw of a frame, then each change in
// order. A draw keeps the history and how many changes came before it, so
// recording a draw copies no state.
class StateHistory {
public:
    StateHistory(DeviceState const & state, UINT64 frame);

    // The log's frame the history belongs to; a new frame starts a new one.
    UINT64 frame() const { return frame_; }
    size_t changeCount() const { return changes_.size(); }
    // Heap and object bytes.
    size_t bytes() const;
    // The bytes added since the last call: what the log's budget has not counted yet.
    size_t takeUncountedBytes();

    // Notes a change of the kinds it answers for; others are ignored.
    void record(StateChange const & change);

    // The state after the first `changes` changes; arguments already checked.
    DWORD renderState(size_t changes, UINT state) const;
    DWORD stageState(size_t changes, UINT stage, UINT type) const;
    DWORD samplerState(size_t changes, UINT slot, UINT type) const;
    IDirect3DBaseTexture9 * texture(size_t changes, UINT slot) const;
    D3DMATRIX transform(size_t changes, UINT state) const;
    D3DVIEWPORT9 viewport(size_t changes) const;
    RECT scissor(size_t changes) const;
    IDirect3DVertexShader9 * vertexShader(size_t changes) const;
    IDirect3DPixelShader9 * pixelShader(size_t changes) const;

private:
    typedef StateChange::Kind Kind;
    struct Change {
        Kind kind;
        uint8_t slot;
        uint16_t key;
        uint32_t at;   // offset of the value in values_
    };

    void add(Kind kind, UINT slot, UINT key, void const * value, size_t size);
    // The value of the last matching change among the first `changes`, or null.
    BYTE const * latest(size_t changes, Kind kind, UINT slot, UINT key) const;
    template <class T>
    T read(BYTE const * at, T fallback) const;

    UINT64 frame_;
    size_t countedBytes_ = 0;
    DWORD renderStates_[kRenderStates];
    DWORD stageStates_[kStages][kStageStates];
    DWORD samplerStates_[kSamplers][kSamplerStates];
    IDirect3DBaseTexture9 * textures_[kSamplers];
    std::vector<std::pair<DWORD, D3DMATRIX>> transforms_;   // sorted by state
    D3DVIEWPORT9 viewport_;
    RECT scissor_;
    IDirect3DVertexShader9 * vertexShader_;
    IDirect3DPixelShader9 * pixelShader_;
    std::vector<Change> changes_;
    std::vector<BYTE> values_;
};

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
