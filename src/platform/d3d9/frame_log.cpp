// The frame log of calls and draws: its frames, switch and budget.
#include "d3d9/frame_log.h"
#include "d3d9/hooks.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace d3d9 {

bool frameLogRecording = false;

}  // namespace d3d9

namespace testing {
namespace d3d9 {

namespace {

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
    UINT64 presentedBefore = 0;   // presents counted before the last clear
    UINT64 serial = 1;   // the open frame's number, never reused

    Log() { update(); }
    // While recording the log watches every device; while not, nothing of it runs.
    void update() {
        bool recording = switchedOn || scopes > 0;
        if (recording == platform::d3d9::frameLogRecording) return;
        platform::d3d9::frameLogRecording = recording;
        if (recording) {
            // What happened while it was off belongs to no frame it keeps.
            ++serial;
            platform::d3d9::forgetDevices();
            platform::d3d9::attachObserver(platform::d3d9::frameLogObserver());
        } else {
            platform::d3d9::detachObserver(platform::d3d9::frameLogObserver());
        }
    }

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

UINT64 presentedFrames() { return platform::d3d9::presentCount() - theLog().presentedBefore; }

void clearFrameLog() {
    Log & log = theLog();
    while (log.count > 0) log.dropOldest();
    log.first = 0;
    log.current = Frame();
    log.bytes = 0;
    log.presentedBefore = platform::d3d9::presentCount();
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

}  // namespace d3d9
}  // namespace testing

namespace d3d9 {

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
    auto & log = testing::d3d9::theLog();
    ++log.serial;
    if (log.ring.empty()) log.ring.resize(testing::d3d9::kKeptFrames);
    if (log.count == testing::d3d9::kKeptFrames) log.dropOldest();
    log.current.number = testing::d3d9::presentedFrames();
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

}  // namespace d3d9
}  // namespace platform

