// The frame log of calls and draws, and scripted failures.
#include "d3d9/device_state.h"
#include "d3d9/hooks.h"
#include "platform/statistics.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <ostream>
#include <stdexcept>

namespace platform {
namespace d3d9 {

bool frameLogRecording = false;
unsigned drawCallsInOpenFrame = 0;

namespace {
unsigned drawCallsInLastFrame = 0;
}  // namespace

}  // namespace d3d9

namespace testing {
namespace d3d9 {

namespace {

using platform::d3d9::StateHistory;

// A debug switch for running a game with the log on from the start.
bool switchedOnByEnvironment() {
    char const * value = std::getenv("PLATFORM_FRAME_LOG");
    return value && *value && std::string(value) != "0";
}

struct Log {
    bool switchedOn = switchedOnByEnvironment();
    int scopes = 0;
    size_t budget = kDefaultFrameLogBudget;
    // Closed frames: a ring of kKeptFrames slots, made when the first frame closes.
    std::vector<Frame> ring;
    size_t first = 0;
    size_t count = 0;
    Frame current;
    // The call list of a dropped frame, kept for the next open frame: frames
    // of a steady game are alike, and reusing it spares growing a new one.
    std::vector<CallRecord> spareCalls;
    size_t bytes = 0;   // closed frames and the open one
    UINT64 presented = 0;
    UINT64 serial = 1;   // the open frame's number, never reused

    Log() { update(); }
    void update() { platform::d3d9::frameLogRecording = switchedOn || scopes > 0; }

    void dropOldest() {
        Frame & oldest = ring[first];
        bytes -= oldest.bytes;
        oldest.calls.clear();
        if (oldest.calls.capacity() > spareCalls.capacity()) spareCalls.swap(oldest.calls);
        oldest = Frame();
        first = (first + 1) % kKeptFrames;
        --count;
    }

    void trim(size_t incoming) {
        while (bytes + incoming > budget && count > 0) dropOldest();
    }
};

Log & theLog() {
    static Log * instance = new Log;
    return *instance;
}

// Read once at start-up, so that a game run under the switch records from its first call.
[[maybe_unused]] Log const & startLog = theLog();

struct Failure {
    HRESULT result;
    int times;
    int after;
};

std::map<Op, std::deque<Failure>> & failures() {
    static auto * instance = new std::map<Op, std::deque<Failure>>;
    return *instance;
}

bool scriptable(Op op) {
    switch (op) {
    case Op::Direct3DCreate9: case Op::CreateDevice: case Op::TestCooperativeLevel: case Op::Reset:
    case Op::Present: case Op::CreateTexture: case Op::CreateCubeTexture: case Op::CreateVertexBuffer:
    case Op::CreateIndexBuffer: case Op::CreateRenderTarget: case Op::CreateDepthStencilSurface:
    case Op::CreateOffscreenPlainSurface: case Op::CreateVertexDeclaration: case Op::CreateStateBlock:
        return true;
    default:
        return false;
    }
}

size_t recordBytes(CallRecord const & call) {
    size_t n = sizeof(CallRecord) + call.args.capacity() * sizeof(int64_t) + call.values.capacity() * sizeof(float) +
               call.bytes.capacity();
    if (DrawData const * d = call.draw.get()) {
        n += sizeof(DrawData) + d->elements.capacity() * sizeof(D3DVERTEXELEMENT9) +
             d->indices.capacity() * sizeof(UINT) + d->streams.capacity() * sizeof(StreamData);
        for (auto const & s : d->streams) n += s.bytes.capacity();
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------- operations

char const * opName(Op op) {
    static char const * const names[] = {
#define PLATFORM_TESTING_D3D9_OP(name) #name,
        PLATFORM_TESTING_D3D9_OPS(PLATFORM_TESTING_D3D9_OP)
#undef PLATFORM_TESTING_D3D9_OP
    };
    auto index = static_cast<size_t>(op);
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : "unknown operation";
}

std::ostream & operator<<(std::ostream & out, Op op) { return out << opName(op); }

bool isDraw(Op op) {
    return op == Op::DrawPrimitive || op == Op::DrawIndexedPrimitive || op == Op::DrawPrimitiveUP ||
           op == Op::DrawIndexedPrimitiveUP;
}

// ---------------------------------------------------------------- records

BYTE const * StreamData::vertex(INT vertexNumber) const {
    if (stride == 0) return bytes.empty() ? nullptr : bytes.data();
    if (vertexNumber < firstVertex) return nullptr;
    size_t offset = static_cast<size_t>(vertexNumber - firstVertex) * stride;
    if (offset + stride > bytes.size()) return nullptr;
    return bytes.data() + offset;
}

float StreamData::floatAt(INT vertexNumber, UINT byteOffset) const {
    float value = 0.0f;
    BYTE const * v = vertex(vertexNumber);
    if (v && byteOffset + sizeof(float) <= vertexBytes()) std::memcpy(&value, v + byteOffset, sizeof(value));
    return value;
}

DWORD StreamData::dwordAt(INT vertexNumber, UINT byteOffset) const {
    DWORD value = 0;
    BYTE const * v = vertex(vertexNumber);
    if (v && byteOffset + sizeof(DWORD) <= vertexBytes()) std::memcpy(&value, v + byteOffset, sizeof(value));
    return value;
}

EffectParameterValue const * EffectSnapshot::find(std::string const & name) const {
    for (auto const & parameter : parameters)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

StreamData const * DrawData::stream(UINT number) const {
    for (auto const & s : streams)
        if (s.stream == number) return &s;
    return nullptr;
}

BYTE const * DrawData::vertexOf(UINT n, UINT streamNumber) const {
    StreamData const * s = stream(streamNumber);
    if (!s || n >= vertexCount) return nullptr;
    if (!indexed) return s->vertex(static_cast<INT>((userPointer ? 0 : startVertex) + n));
    if (n >= indices.size()) return nullptr;
    return s->vertex((userPointer ? 0 : baseVertexIndex) + static_cast<INT>(indices[n]));
}

DWORD DrawData::renderState(D3DRENDERSTATETYPE state) const {
    if (!history || static_cast<UINT>(state) >= platform::d3d9::kRenderStates) return 0;
    return history->renderState(changesBefore, state);
}

DWORD DrawData::textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    if (!history || stage >= platform::d3d9::kStages || static_cast<UINT>(type) >= platform::d3d9::kStageStates)
        return 0;
    return history->stageState(changesBefore, stage, type);
}

DWORD DrawData::samplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const {
    int slot = platform::d3d9::samplerSlot(sampler);
    if (!history || slot < 0 || static_cast<UINT>(type) >= platform::d3d9::kSamplerStates) return 0;
    return history->samplerState(changesBefore, static_cast<UINT>(slot), type);
}

IDirect3DBaseTexture9 * DrawData::texture(DWORD sampler) const {
    int slot = platform::d3d9::samplerSlot(sampler);
    if (!history || slot < 0) return nullptr;
    return history->texture(changesBefore, static_cast<UINT>(slot));
}

D3DMATRIX DrawData::transform(D3DTRANSFORMSTATETYPE state) const {
    if (!history || !platform::d3d9::isValidTransform(state)) return D3DMATRIX{};
    return history->transform(changesBefore, state);
}

D3DVIEWPORT9 DrawData::viewport() const { return history ? history->viewport(changesBefore) : D3DVIEWPORT9{}; }

RECT DrawData::scissorRect() const { return history ? history->scissor(changesBefore) : RECT{}; }

IDirect3DVertexShader9 * DrawData::vertexShader() const {
    return history ? history->vertexShader(changesBefore) : nullptr;
}

IDirect3DPixelShader9 * DrawData::pixelShader() const {
    return history ? history->pixelShader(changesBefore) : nullptr;
}

std::vector<CallRecord const *> Frame::find(Op op) const {
    std::vector<CallRecord const *> found;
    for (auto const & record : calls)
        if (record.op == op) found.push_back(&record);
    return found;
}

size_t Frame::count(Op op) const {
    size_t n = 0;
    for (auto const & record : calls)
        if (record.op == op) ++n;
    return n;
}

std::vector<DrawData const *> Frame::draws() const {
    std::vector<DrawData const *> found;
    for (auto const & record : calls)
        if (record.draw) found.push_back(record.draw.get());
    return found;
}

// ---------------------------------------------------------------- the log

FrameList frames() {
    Log const & log = theLog();
    if (log.ring.empty()) return FrameList(nullptr, 1, 0, 0);
    return FrameList(log.ring.data(), kKeptFrames, log.first, log.count);
}

Frame const & currentFrame() { return theLog().current; }

Frame const & lastFrame() {
    static const Frame empty;
    FrameList closed = frames();
    return closed.empty() ? empty : closed.back();
}

UINT64 presentedFrames() { return theLog().presented; }

void clearFrameLog() {
    Log & log = theLog();
    while (log.count > 0) log.dropOldest();
    log.first = 0;
    log.current = Frame();
    log.bytes = 0;
    log.presented = 0;
    ++log.serial;
}

void setFrameLogEnabled(bool enabled) {
    theLog().switchedOn = enabled;
    theLog().update();
}

bool frameLogEnabled() { return platform::d3d9::logging(); }

ScopedFrameLog::ScopedFrameLog() {
    ++theLog().scopes;
    theLog().update();
}

ScopedFrameLog::~ScopedFrameLog() {
    --theLog().scopes;
    theLog().update();
}

void setFrameLogBudget(size_t bytes) {
    theLog().budget = bytes;
    theLog().trim(0);
}

size_t frameLogBudget() { return theLog().budget; }

size_t frameLogBytes() { return theLog().bytes; }

void failCall(Op op, HRESULT result, int times, int after) {
    if (!scriptable(op)) throw std::invalid_argument(std::string("failCall: ") + opName(op) + " cannot be scripted");
    if (times <= 0) return;
    failures()[op].push_back({result, times, after < 0 ? 0 : after});
}

void clearFailures() { failures().clear(); }

}  // namespace d3d9
}  // namespace testing

namespace d3d9 {

namespace {
EffectSnapshotSource & effectSource() {
    static auto * instance = new EffectSnapshotSource;
    return *instance;
}
}  // namespace

void setEffectSnapshotSource(EffectSnapshotSource source) { effectSource() = std::move(source); }

std::shared_ptr<testing::d3d9::EffectSnapshot const> currentEffectSnapshot() {
    return effectSource() ? effectSource()() : nullptr;
}

UINT64 openFrame() { return testing::d3d9::theLog().serial; }

void record(testing::d3d9::CallRecord && call, size_t sharedBytes) {
    if (!logging()) return;
    auto & log = testing::d3d9::theLog();
    size_t cost = testing::d3d9::recordBytes(call) + sharedBytes;
    log.trim(cost);
    if (log.bytes + cost > log.budget) {
        ++log.current.droppedCalls;
        return;
    }
    log.current.calls.push_back(std::move(call));
    log.current.bytes += cost;
    log.bytes += cost;
}

void closeFrame() {
    drawCallsInLastFrame = drawCallsInOpenFrame;
    drawCallsInOpenFrame = 0;
    auto & log = testing::d3d9::theLog();
    ++log.presented;
    ++log.serial;
    if (!logging()) return;
    if (log.ring.empty()) log.ring.resize(testing::d3d9::kKeptFrames);
    if (log.count == testing::d3d9::kKeptFrames) log.dropOldest();
    log.current.number = log.presented;
    size_t calls = log.current.calls.size();
    log.ring[(log.first + log.count) % testing::d3d9::kKeptFrames] = std::move(log.current);
    ++log.count;
    log.current = testing::d3d9::Frame();
    log.current.calls.swap(log.spareCalls);
    log.current.calls.reserve(calls);
}

void resetFrameLog() {
    testing::d3d9::clearFrameLog();
    auto & log = testing::d3d9::theLog();
    log.spareCalls = std::vector<testing::d3d9::CallRecord>();
    log.switchedOn = testing::d3d9::switchedOnByEnvironment();
    log.budget = testing::d3d9::kDefaultFrameLogBudget;
    log.update();
}

HRESULT scriptedResult(testing::d3d9::Op op) {
    auto & all = testing::d3d9::failures();
    auto it = all.find(op);
    if (it == all.end() || it->second.empty()) return S_OK;
    testing::d3d9::Failure & next = it->second.front();
    if (next.after > 0) {
        --next.after;
        return S_OK;
    }
    HRESULT result = next.result;
    if (--next.times == 0) it->second.pop_front();
    return result;
}

}  // namespace d3d9
}  // namespace platform

namespace platform {
namespace statistics {

unsigned drawCallsThisFrame() { return d3d9::drawCallsInOpenFrame; }
unsigned drawCallsLastFrame() { return d3d9::drawCallsInLastFrame; }

}  // namespace statistics
}  // namespace platform
