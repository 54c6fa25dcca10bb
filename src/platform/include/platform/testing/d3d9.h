#pragma once
// Test control of the Direct3D 9 device: the adapter description
// behind Direct3DCreate9, the frame log of calls and draws, scripted failures
// and lost devices, and a look at resource memory.
#include "platform/testing/under_test.h"
#include <d3d9.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace d3d9 {
class StateHistory;
}

namespace testing {
namespace d3d9 {

// ---------------------------------------------------------------- adapters

// A multisample type beyond D3DMULTISAMPLE_NONE and the surface formats that
// support it (empty: every back-buffer, render-target and depth format).
struct MultiSampleSupport {
    D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
    DWORD qualityLevels = 1;
    std::vector<D3DFORMAT> formats;
};

// One device type on an adapter. DeviceType and AdapterOrdinal of the caps
// are filled in when they are reported.
struct DeviceDescription {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
};

struct AdapterDescription {
    std::string driver;
    std::string description;
    std::string deviceName;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    DWORD subSysId = 0;
    DWORD revision = 0;
    DWORD whqlLevel = 1;
    LARGE_INTEGER driverVersion{};
    GUID deviceIdentifier{};
    HMONITOR monitor = nullptr;
    // The mode of the desktop, reported while no fullscreen device owns the adapter.
    D3DDISPLAYMODE desktopMode{};
    // Every display mode, all formats together.
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<DeviceDescription> devices;
    // Formats usable as back buffers (a back buffer also needs a display
    // format of the same colour layout, alpha aside).
    std::vector<D3DFORMAT> backBufferFormats;
    std::vector<D3DFORMAT> depthStencilFormats;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    // Render-target formats that blend after the pixel shader.
    std::vector<D3DFORMAT> blendableFormats;
    std::vector<MultiSampleSupport> multiSampleTypes;
    bool windowedRendering = true;
    // Enough for the swap chain of a large monitor (7680x4320 with its depth
    // buffer takes some 265 MiB) and the game's resources beside it.
    UINT64 videoMemoryBytes = 1ull << 30;
    // The largest width and height of a surface the device renders to or
    // keeps in video memory: back buffers, render targets, depth stencils and
    // plain surfaces of the default pool. A device on OpenGL also keeps to
    // what its context renders to.
    UINT maxSurfaceSize = 16384;
};

// Hardware caps of a common card with vertex and pixel shaders 2.0.
D3DCAPS9 defaultCaps();
// One hardware adapter: modes 640x480 to 1920x1080 at 60 Hz in X8R8G8B8 and
// R5G6B5, D24S8/D24X8/D16 depth, a X8R8G8B8 1024x768 desktop.
AdapterDescription defaultAdapter();
// Direct3D objects created from now on see these adapters.
void setAdapters(std::vector<AdapterDescription> adapters);
std::vector<AdapterDescription> const & adapters();
// Back to the built-in default adapter.
void resetAdapters();

// The client size of a window: a windowed back buffer of size 0 takes it.
// An empty function restores the default: the window's client rectangle
// (640 x 480 for a handle that is no window).
void setClientSizeSource(std::function<SIZE(HWND)> source);
SIZE clientSizeOf(HWND window);

// ---------------------------------------------------------------- backends

// What renders a device's calls: memory only (the reference backend, what
// tests get unless they ask), or OpenGL 3.3 core through EGL on Mesa.
enum class BackendKind { Reference, OpenGL };
// Automatic: PLATFORM_D3D9_BACKEND=gl|reference if set, else the reference
// backend under test and OpenGL elsewhere when EGL can give a context.
enum class BackendChoice { Automatic, Reference, OpenGL };
// For devices created (or reset) from now on; resetAll goes back to Automatic.
// OpenGL that cannot be had falls back to the reference backend with a
// console line saying why.
void setBackendChoice(BackendChoice choice);
BackendKind backendOf(IDirect3DDevice9 * device);
// Empty when EGL gives an OpenGL 3.3 core context here; otherwise why not.
std::string openGLUnavailableReason();

// ---------------------------------------------------------------- operations

// The device calls the frame log records and the calls a test can make fail,
// named once here for the enum and for opName.
#define PLATFORM_TESTING_D3D9_OPS(X)                                                                              \
    /* Scriptable (failCall); of these, Reset and Present are also recorded. */                                \
    X(Direct3DCreate9) X(CreateDevice) X(TestCooperativeLevel) X(Reset) X(Present) X(CreateTexture)                \
    X(CreateCubeTexture) X(CreateVertexBuffer) X(CreateIndexBuffer) X(CreateRenderTarget)                          \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(CreateVertexDeclaration) X(CreateStateBlock)    \
    /* Recorded. */                                                                                                \
    X(SetCursorProperties) X(SetCursorPosition) X(ShowCursor) X(SetRenderTarget) X(SetDepthStencilSurface)        \
    X(BeginScene) X(EndScene) X(Clear) X(StretchRect) X(SetTransform) X(MultiplyTransform) X(SetViewport)         \
    X(SetMaterial) X(SetRenderState) X(SetTexture) X(SetTextureStageState) X(SetSamplerState) X(SetScissorRect)   \
    X(BeginStateBlock) X(EndStateBlock) X(ApplyStateBlock) X(SetVertexDeclaration) X(SetFVF) X(SetStreamSource)   \
    X(SetStreamSourceFreq) X(SetIndices) X(SetVertexShader) X(SetVertexShaderConstantF) X(SetPixelShader)         \
    X(SetPixelShaderConstantF) X(DrawPrimitive) X(DrawIndexedPrimitive) X(DrawPrimitiveUP)                       \
    X(DrawIndexedPrimitiveUP)                                                                                      \
    /* ID3DXFont::DrawText, recorded in the log of the font's device. */                                          \
    X(DrawText)

enum class Op : uint8_t {
#define PLATFORM_TESTING_D3D9_OP(name) name,
    PLATFORM_TESTING_D3D9_OPS(PLATFORM_TESTING_D3D9_OP)
#undef PLATFORM_TESTING_D3D9_OP
};

// "SetRenderState", "DrawIndexedPrimitive", ...
char const * opName(Op op);
std::ostream & operator<<(std::ostream & out, Op op);
// DrawPrimitive, DrawIndexedPrimitive and their user-pointer forms.
bool isDraw(Op op);

// ---------------------------------------------------------------- frame log

// The log of calls and draws that tests read to see what a renderer did.
// It is off unless a test turns it on (ScopedFrameLog, setFrameLogEnabled)
// or the environment variable PLATFORM_FRAME_LOG is set to anything but "0"
// when the process starts; while off, the device copies nothing for it.
//
//     t::ScopedFrameLog frameLog;                       // a member of the fixture
//     renderer.render();
//     for (t::DrawData const * draw : t::currentFrame().draws()) {
//         EXPECT_EQ(draw->renderState(D3DRS_ZENABLE), D3DZB_TRUE);
//         EXPECT_EQ(draw->texture(0), grass);
//         Vertex first = draw->vertexAs<Vertex>(0);   // the test's own vertex struct
//         EXPECT_EQ(draw->effect->find("fade")->as<float>(), 0.5f);
//     }
//     EXPECT_EQ(t::currentFrame().count(t::Op::SetTransform), 3u);
//
// Present closes the current frame. Closed frames live in a ring of up to
// kKeptFrames frames and frameLogBudget() bytes: the oldest drop first. What
// a call counts against the budget: its record, arguments, values and bytes;
// for a draw also its layout, the vertices and indices it copied, the state
// changes since the previous draw (and the state snapshot its frame started
// with) and an effect snapshot the first time a draw of the frame uses it.
// A single frame that outgrows the budget alone keeps its first calls and
// counts the others in droppedCalls.

// The copied vertices of one stream of a draw. At stride 0 every vertex is
// the stream's first: bytes holds that one vertex.
struct StreamData {
    UINT stream = 0;
    UINT stride = 0;
    // Vertex number (within the stream's vertices) of the first copied vertex.
    INT firstVertex = 0;
    std::vector<BYTE> bytes;

    UINT vertexCount() const { return stride ? static_cast<UINT>(bytes.size() / stride) : 0; }
    // Bytes of one copied vertex.
    UINT vertexBytes() const { return stride ? stride : static_cast<UINT>(bytes.size()); }
    // The vertex with this number, or null when it was not part of the draw.
    BYTE const * vertex(INT vertexNumber) const;
    // A float of a vertex at a byte offset (a position, a texture coordinate).
    float floatAt(INT vertexNumber, UINT byteOffset) const;
    DWORD dwordAt(INT vertexNumber, UINT byteOffset) const;
};

// An effect parameter value at the time of a draw, as the effect stores it.
struct EffectParameterValue {
    std::string name;
    std::string semantic;
    std::vector<BYTE> bytes;

    // The value read as a T (a float, a D3DXMATRIX, ...); zero when it is shorter.
    template <class T>
    T as() const {
        T value{};
        if (bytes.size() >= sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
};

// The effect pass that was open during a draw.
struct EffectSnapshot {
    void const * effect = nullptr;
    std::string technique;
    UINT pass = 0;
    std::vector<EffectParameterValue> parameters;

    EffectParameterValue const * find(std::string const & name) const;
};

struct DrawData {
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;   // vertices the primitives use (indices for indexed draws)
    bool indexed = false;
    bool userPointer = false;
    UINT startVertex = 0;   // DrawPrimitive
    INT baseVertexIndex = 0;   // DrawIndexedPrimitive
    UINT minVertexIndex = 0;
    UINT numVertices = 0;
    UINT startIndex = 0;
    DWORD fvf = 0;   // 0 when a vertex declaration was used
    std::vector<D3DVERTEXELEMENT9> elements;   // the layout drawn, without the end marker
    std::vector<StreamData> streams;
    D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
    std::vector<UINT> indices;   // the indices drawn, widened
    std::shared_ptr<EffectSnapshot const> effect;   // null outside an effect pass

    StreamData const * stream(UINT number) const;
    // The vertex that the n-th vertex of the primitives refers to in a
    // stream (through the index for indexed draws); null if not copied.
    BYTE const * vertexOf(UINT n, UINT streamNumber = 0) const;
    // That vertex read as the test's own vertex struct; zero when it was
    // not copied or the stream's stride is smaller than a T.
    template <class T>
    T vertexAs(UINT n, UINT streamNumber = 0) const {
        T value{};
        StreamData const * s = stream(streamNumber);
        BYTE const * v = vertexOf(n, streamNumber);
        if (v && s->vertexBytes() >= sizeof(T)) std::memcpy(&value, v, sizeof(T));
        return value;
    }

    // The device's state at the draw. Objects are identities only: the log
    // holds no reference on them. Out-of-range arguments read 0 (null).
    DWORD renderState(D3DRENDERSTATETYPE state) const;
    DWORD textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    // sampler: 0-15, D3DDMAPSAMPLER or D3DVERTEXTEXTURESAMPLER0-3, as SetSamplerState takes it.
    DWORD samplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const;
    IDirect3DBaseTexture9 * texture(DWORD sampler) const;
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE state) const;   // the identity when never set
    D3DVIEWPORT9 viewport() const;
    RECT scissorRect() const;
    IDirect3DVertexShader9 * vertexShader() const;
    IDirect3DPixelShader9 * pixelShader() const;

    // Where the answers above come from: the state history of the draw's
    // frame and how many of its changes came before the draw.
    std::shared_ptr<platform::d3d9::StateHistory const> history;
    size_t changesBefore = 0;
};

struct CallRecord {
    Op op = Op::Present;
    IDirect3DDevice9 * device = nullptr;
    HRESULT result = S_OK;
    // Integer arguments in call order: states, values, counts, flags, and
    // objects as their addresses (see objectArg).
    std::vector<int64_t> args;
    // Float arguments: matrices (16 floats), viewport depth range, clear depth, constants.
    std::vector<float> values;
    std::shared_ptr<DrawData const> draw;   // successful draws only
    // Pixel data where a call carries an image (SetCursorProperties); the
    // UTF-8 text of a D3DX font's DrawText.
    std::vector<BYTE> bytes;
};

struct Frame {
    UINT64 number = 0;   // which Present closed it (1: the first since the log was cleared); 0 while open
    std::vector<CallRecord> calls;
    size_t droppedCalls = 0;   // calls not kept: the frame alone went over the budget
    size_t bytes = 0;   // what the frame counts against the budget

    std::vector<CallRecord const *> find(Op op) const;
    size_t count(Op op) const;
    // The data of every successful draw, whatever its op, in call order.
    std::vector<DrawData const *> draws() const;
};

inline int64_t objectArg(void const * object) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

constexpr size_t kKeptFrames = 256;
constexpr size_t kDefaultFrameLogBudget = size_t(64) << 20;

// The closed frames, oldest first; valid until the next Present or clear.
class FrameList {
public:
    class const_iterator {
    public:
        const_iterator(FrameList const * list, size_t index) : list_(list), index_(index) {}
        Frame const & operator*() const { return (*list_)[index_]; }
        Frame const * operator->() const { return &(*list_)[index_]; }
        const_iterator & operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const_iterator const & other) const { return index_ == other.index_; }
        bool operator!=(const_iterator const & other) const { return index_ != other.index_; }

    private:
        FrameList const * list_;
        size_t index_;
    };

    FrameList(Frame const * slots, size_t capacity, size_t first, size_t count)
        : slots_(slots), capacity_(capacity), first_(first), count_(count) {}
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Frame const & operator[](size_t i) const { return slots_[(first_ + i) % capacity_]; }
    Frame const & front() const { return (*this)[0]; }
    Frame const & back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    Frame const * slots_;
    size_t capacity_;
    size_t first_;
    size_t count_;
};

FrameList frames();
// Calls since the last Present.
Frame const & currentFrame();
// The frame closed by the last Present (an empty frame when there is none).
Frame const & lastFrame();
// Frames presented since the log was last cleared, recorded or not.
UINT64 presentedFrames();
void clearFrameLog();

// The switch (off after resetAll, unless PLATFORM_FRAME_LOG turns it on).
void setFrameLogEnabled(bool enabled);
// Whether calls are being recorded: the switch, or a live ScopedFrameLog.
bool frameLogEnabled();

// Records while it lives, whatever the switch says: a fixture member or a
// local at the top of a test. resetAll leaves it recording.
class ScopedFrameLog {
public:
    ScopedFrameLog();
    ~ScopedFrameLog();
    ScopedFrameLog(ScopedFrameLog const &) = delete;
    ScopedFrameLog & operator=(ScopedFrameLog const &) = delete;
};

// Bytes the log may hold (kDefaultFrameLogBudget until resetAll or a new
// budget); a smaller budget drops old frames at once.
void setFrameLogBudget(size_t bytes);
size_t frameLogBudget();
// Bytes the log holds now, the open frame included.
size_t frameLogBytes();

// ---------------------------------------------------------------- discards

// While on, a D3DLOCK_DISCARD lock of a whole dynamic buffer or surface fills
// it with 0xCD bytes first, so that a test sees code that reads what the
// discard left undefined. Off by default and after resetAll: the fill costs a
// write of the whole buffer on every discard.
void setDiscardFill(bool enabled);
bool discardFillEnabled();

// ---------------------------------------------------------------- shader code

// Given the GLSL of each compiled shader created from now on (pixel: a pixel
// shader's), it returns the GLSL the device keeps for it instead: a test's
// way to code that OpenGL refuses, or a pair that does not link. An empty
// function (the default, and after resetAll) keeps the GLSL as compiled.
typedef std::function<std::string(std::string const & glsl, bool pixel)> ShaderGlslEdit;
void setShaderGlslEdit(ShaderGlslEdit edit);

// ---------------------------------------------------------------- scripting

// The call (one of the scriptable ops) fails with `result` `times` times,
// after `after` further calls went through; other ops throw
// std::invalid_argument. A failed creation returns no object.
// D3DERR_DEVICELOST from Present or TestCooperativeLevel also loses the
// device; D3DERR_DEVICENOTRESET leaves it waiting for Reset. A failed Reset
// leaves it waiting for Reset too.
void failCall(Op op, HRESULT result, int times = 1, int after = 0);
void clearFailures();

// Loses the device: Present and TestCooperativeLevel report D3DERR_DEVICELOST
// and Reset fails with it, until the device is made resettable.
void loseDevice(IDirect3DDevice9 * device);
// A lost device can now be reset: TestCooperativeLevel reports
// D3DERR_DEVICENOTRESET until Reset succeeds.
void makeDeviceResettable(IDirect3DDevice9 * device);

// Objects of the device that the application still holds a reference to.
size_t liveObjectCount(IDirect3DDevice9 * device);
// Of those, the ones that keep Reset from succeeding (default-pool
// resources, render targets, depth stencils, state blocks).
size_t resetBlockingObjectCount(IDirect3DDevice9 * device);
// The video memory the device's managed resources hold now: what the default
// pool leaves them, least recently used giving way first; a resource without
// its share comes back when a draw reads it, if there is room.
UINT64 managedVideoBytes(IDirect3DDevice9 * device);

// The memory behind a surface, lockable or not.
struct SurfaceMemory {
    BYTE * bits = nullptr;
    INT pitch = 0;
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;

    DWORD pixel32(UINT x, UINT y) const;
    WORD pixel16(UINT x, UINT y) const;
};
SurfaceMemory surfaceMemory(IDirect3DSurface9 * surface);

struct CursorState {
    bool visible = false;
    int x = 0;
    int y = 0;
    UINT hotSpotX = 0;
    UINT hotSpotY = 0;
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;   // A8R8G8B8, row by row
};
CursorState cursorState(IDirect3DDevice9 * device);

// Adapters, frame log (switch, budget, contents), failures and the
// client-size source back to their defaults.
void resetAll();

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
