// The frame log as an observer of the device front: calls become records,
// state changes the history each draw refers to, and draws copies of the
// vertices and indices they read.
#include "d3d9/device.h"
#include "d3d9/frame_log.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace platform {
namespace d3d9 {

namespace {

using testing::d3d9::CallRecord;
using testing::d3d9::DrawData;
using testing::d3d9::EffectSnapshot;
using testing::d3d9::StreamData;

class FrameLogObserver final : public Observer {
public:
    void called(Device & device, Call const & call) override {
        CallRecord record;
        record.device = &device;
        record.op = call.op;
        record.result = call.result;
        record.args.assign(call.args.begin(), call.args.end());
        record.values.assign(call.values.begin(), call.values.end());
        record.bytes.assign(call.bytes.begin(), call.bytes.end());
        d3d9::record(std::move(record));
    }

    void changed(Device & device, StateChange const & change) override {
        if (StateHistory * history = historyOf(device)) history->record(change);
    }

    void replaced(Device & device) override { forgetHistory(device); }
    void reset(Device & device) override { forgetHistory(device); }
    void gone(Device & device) override { devices_.erase(&device); }
    void presented(Device &) override { closeFrame(); }
    void effectPass(EffectSnapshotSource const & source) override { effect_ = source; }
    void drawn(Device & device, Draw const & draw) override;

    // A pass that closed while the log was off must not outlive it.
    void forgetAll() {
        devices_.clear();
        effect_ = nullptr;
    }

private:
    // What the log keeps of each device between its calls.
    struct Watch {
        // Changes since the first draw of the open frame; none before it.
        std::shared_ptr<StateHistory> history;
        std::shared_ptr<EffectSnapshot const> effect;   // the last one a draw of effectFrame referred to
        UINT64 effectFrame = 0;
    };

    StateHistory * historyOf(Device & device) {
        auto found = devices_.find(&device);
        if (found == devices_.end() || !found->second.history) return nullptr;
        if (found->second.history->frame() != openFrame()) {
            found->second.history.reset();
            return nullptr;
        }
        return found->second.history.get();
    }

    void forgetHistory(Device & device) {
        auto found = devices_.find(&device);
        if (found != devices_.end()) found->second.history.reset();
    }

    // The history a draw refers to, and the bytes it brings into the log.
    size_t attachHistory(Watch & watch, DeviceState const & state, DrawData & draw) {
        UINT64 frame = openFrame();
        if (!watch.history || watch.history->frame() != frame) watch.history = std::make_shared<StateHistory>(state, frame);
        draw.history = watch.history;
        draw.changesBefore = watch.history->changeCount();
        return watch.history->takeUncountedBytes();
    }

    size_t attachEffect(Watch & watch, DrawData & draw) {
        draw.effect = effect_ ? effect_() : nullptr;
        UINT64 frame = openFrame();
        if (!draw.effect || (draw.effect == watch.effect && watch.effectFrame == frame)) return 0;
        watch.effect = draw.effect;
        watch.effectFrame = frame;
        size_t bytes = sizeof(EffectSnapshot) + draw.effect->technique.capacity();
        for (auto const & p : draw.effect->parameters)
            bytes += sizeof(p) + p.name.capacity() + p.semantic.capacity() + p.bytes.capacity();
        return bytes;
    }

    std::map<Device *, Watch> devices_;
    EffectSnapshotSource effect_;   // the open effect pass
};

void FrameLogObserver::drawn(Device & device, Draw const & draw) {
    DrawCall const & c = draw.call;
    bool user = c.userVertices != nullptr;
    DrawData d;
    d.primitiveType = c.primitiveType;
    d.primitiveCount = c.primitiveCount;
    d.vertexCount = c.vertexCount;
    d.indexed = c.indexed;
    d.userPointer = user;
    if (!c.indexed && !user) d.startVertex = static_cast<UINT>(c.baseVertex);
    if (c.indexed && !user) d.baseVertexIndex = c.baseVertex;
    d.minVertexIndex = c.minVertexIndex;
    d.numVertices = c.numVertices;
    d.startIndex = c.startIndex;
    d.indexFormat = c.indexFormat;
    d.fvf = c.state.fvf;
    std::vector<D3DVERTEXELEMENT9> const & elements = c.declaration->elements();   // with the end marker
    d.elements.assign(elements.begin(), elements.end() - 1);

    // The vertices copied: those the indices reach (the front may have
    // checked a wider range), or those of the draw.
    INT64 first = c.firstVertex, last = c.endVertex;
    if (c.indexed) {
        UINT size = c.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        d.indices.resize(c.vertexCount);
        for (UINT i = 0; i < c.vertexCount; ++i) {
            if (size == 4) {
                std::memcpy(&d.indices[i], c.indices + i * 4, 4);
            } else {
                WORD value;
                std::memcpy(&value, c.indices + i * 2, 2);
                d.indices[i] = value;
            }
        }
    }
    // From user memory the front's range is already the indices' own: the
    // caller's memory may hold no more.
    if (c.indexed && !user) {
        IndexBounds const reached = scanIndices(c.indices, c.indexFormat, c.vertexCount);
        UINT64 lo = std::min<UINT64>(c.minVertexIndex, reached.lo);
        UINT64 hi = static_cast<UINT64>(c.minVertexIndex) + c.numVertices;
        if (c.vertexCount) hi = std::max<UINT64>(hi, static_cast<UINT64>(reached.hi) + 1);
        first = c.baseVertex + static_cast<INT64>(lo);
        last = c.baseVertex + static_cast<INT64>(hi);
    }
    d.streams.reserve(static_cast<size_t>(__builtin_popcount(c.declaration->streams())));
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (!(c.declaration->streams() & (1u << stream))) continue;
        StreamRead const & read = c.streams[stream];
        UINT extent = c.declaration->extent(stream);
        StreamData data;
        data.stream = stream;
        data.stride = read.stride;
        data.firstVertex = static_cast<INT>(first);
        // Whole strides, and at stride 0 the one vertex every vertex is;
        // what a last vertex's padding lacks reads 0.
        UINT64 begin = static_cast<UINT64>(first) * read.stride;
        UINT64 whole = read.stride == 0 ? extent : static_cast<UINT64>(last) * read.stride;
        UINT64 copied = std::min(whole, read.available);
        if (copied > begin) {
            data.bytes.assign(read.bytes + begin, read.bytes + copied);
            // Padding only: never more than a stride past what the stream holds.
            data.bytes.resize(static_cast<size_t>(std::min<UINT64>(whole, read.available + read.stride) - begin));
        }
        d.streams.push_back(std::move(data));
    }

    Watch & watch = devices_[&device];
    size_t shared = attachHistory(watch, c.state, d) + attachEffect(watch, d);
    CallRecord record;
    record.device = &device;
    record.op = draw.op;
    record.result = D3D_OK;
    record.args.assign(draw.args.begin(), draw.args.end());
    record.draw = std::make_shared<DrawData>(std::move(d));
    d3d9::record(std::move(record), shared);
}

FrameLogObserver & theObserver() {
    static auto * instance = new FrameLogObserver;
    return *instance;
}

}  // namespace

Observer & frameLogObserver() { return theObserver(); }

void forgetDevices() { theObserver().forgetAll(); }

}  // namespace d3d9
}  // namespace platform
