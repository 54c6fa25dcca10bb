// The frame log of state changes and draws, and scripted failures.
#include "d3d9/hooks.h"

#include <cstring>
#include <deque>
#include <map>

namespace platform {
namespace testing {
namespace d3d9 {

namespace {

constexpr size_t kKeptFrames = 256;

struct Log {
    bool enabled = true;
    std::vector<Frame> frames;
    Frame current;
    UINT64 presented = 0;
};

Log & theLog() {
    static Log * instance = new Log;
    return *instance;
}

struct Failure {
    HRESULT result;
    int times;
    int after;
};

std::map<Call, std::deque<Failure>> & failures() {
    static auto * instance = new std::map<Call, std::deque<Failure>>;
    return *instance;
}

}  // namespace

BYTE const * StreamData::vertex(INT vertexNumber) const {
    if (stride == 0 || vertexNumber < firstVertex) return nullptr;
    size_t offset = static_cast<size_t>(vertexNumber - firstVertex) * stride;
    if (offset + stride > bytes.size()) return nullptr;
    return bytes.data() + offset;
}

float StreamData::floatAt(INT vertexNumber, UINT byteOffset) const {
    float value = 0.0f;
    BYTE const * v = vertex(vertexNumber);
    if (v && byteOffset + sizeof(float) <= stride) std::memcpy(&value, v + byteOffset, sizeof(value));
    return value;
}

DWORD StreamData::dwordAt(INT vertexNumber, UINT byteOffset) const {
    DWORD value = 0;
    BYTE const * v = vertex(vertexNumber);
    if (v && byteOffset + sizeof(DWORD) <= stride) std::memcpy(&value, v + byteOffset, sizeof(value));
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

std::vector<CallRecord const *> Frame::find(std::string const & call) const {
    std::vector<CallRecord const *> found;
    for (auto const & record : calls)
        if (record.call == call) found.push_back(&record);
    return found;
}

size_t Frame::count(std::string const & call) const {
    size_t n = 0;
    for (auto const & record : calls)
        if (record.call == call) ++n;
    return n;
}

std::vector<Frame> const & frames() { return theLog().frames; }

Frame const & currentFrame() { return theLog().current; }

Frame const & lastFrame() {
    static const Frame empty;
    return theLog().frames.empty() ? empty : theLog().frames.back();
}

UINT64 presentedFrames() { return theLog().presented; }

void clearFrameLog() {
    theLog().frames.clear();
    theLog().current.calls.clear();
    theLog().presented = 0;
}

void setFrameLogEnabled(bool enabled) { theLog().enabled = enabled; }

bool frameLogEnabled() { return theLog().enabled; }

void failCall(Call call, HRESULT result, int times, int after) {
    if (times <= 0) return;
    failures()[call].push_back({result, times, after < 0 ? 0 : after});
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

bool logging() { return testing::d3d9::theLog().enabled; }

void record(testing::d3d9::CallRecord && call) {
    if (!logging()) return;
    testing::d3d9::theLog().current.calls.push_back(std::move(call));
}

void closeFrame() {
    auto & log = testing::d3d9::theLog();
    ++log.presented;
    if (!log.enabled) return;
    log.frames.push_back(std::move(log.current));
    log.current = testing::d3d9::Frame();
    if (log.frames.size() > testing::d3d9::kKeptFrames) log.frames.erase(log.frames.begin());
}

HRESULT scriptedResult(testing::d3d9::Call call) {
    auto & all = testing::d3d9::failures();
    auto it = all.find(call);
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
