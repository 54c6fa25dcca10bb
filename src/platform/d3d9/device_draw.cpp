// Clearing, drawing and surface copies of the reference device.
#include "d3d9/device.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace d3d9 {

using testing::d3d9::DrawData;
using testing::d3d9::Op;
using testing::d3d9::StreamData;

namespace {

struct Area {
    LONG left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

Area intersect(Area a, Area b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool inside(RECT const & r, D3DSURFACE_DESC const & desc) {
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top &&
           static_cast<UINT>(r.right) <= desc.Width && static_cast<UINT>(r.bottom) <= desc.Height;
}

RECT whole(D3DSURFACE_DESC const & desc) {
    return {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

bool blockAligned(RECT const & r, D3DSURFACE_DESC const & desc) {
    if (!isCompressedFormat(desc.Format)) return true;
    auto aligned = [](LONG v, UINT size) { return v % 4 == 0 || static_cast<UINT>(v) == size; };
    return aligned(r.left, desc.Width) && aligned(r.right, desc.Width) && aligned(r.top, desc.Height) &&
           aligned(r.bottom, desc.Height);
}

}  // namespace

HRESULT Device::Clear(DWORD count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    auto done = [&](HRESULT hr) {
        if (logging()) {
            testing::d3d9::CallRecord record;
            record.device = this;
            record.op = Op::Clear;
            record.result = hr;
            record.args = {count, flags, color, stencil};
            for (DWORD i = 0; rects && i < count; ++i)
                record.args.insert(record.args.end(), {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
            record.values = {z};
            d3d9::record(std::move(record));
        }
        return hr;
    };
    if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return done(D3DERR_INVALIDCALL);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return done(D3DERR_INVALIDCALL);
    if ((flags & D3DCLEAR_STENCIL) && formatInfo(depthStencil_->desc().Format).stencilBits == 0)
        return done(D3DERR_INVALIDCALL);
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return done(D3DERR_INVALIDCALL);

    // Clears stay inside the viewport, and inside the scissor rectangle while it is on.
    D3DVIEWPORT9 const & vp = state_.viewport;
    Area bounds{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                static_cast<LONG>(vp.Y + vp.Height)};
    if (state_.renderStates[D3DRS_SCISSORTESTENABLE])
        bounds = intersect(bounds, {state_.scissor.left, state_.scissor.top, state_.scissor.right,
                                    state_.scissor.bottom});
    ClearCall call{renderTargets_, kMaxRenderTargets, depthStencil_, {}, flags, color, z, stencil};
    auto add = [&](Area a) {
        if (!a.empty()) call.areas.push_back({a.left, a.top, a.right, a.bottom});
    };
    if (count == 0)
        add(bounds);
    else
        for (DWORD i = 0; i < count; ++i) add(intersect(bounds, {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
    if (call.areas.empty()) return done(D3D_OK);
    return done(backend_->clear(call));
}

HRESULT Device::draw(Op op, DrawData & d, const BYTE * userVertices, UINT userStride, const void * userIndices,
                     D3DFORMAT userIndexFormat) {
    // With the log off, the checks below read what they must and copy nothing.
    bool copy = logging();
    bool user = userVertices != nullptr;
    d.userPointer = user;
    d.vertexCount = verticesForPrimitives(d.primitiveType, d.primitiveCount);
    auto fail = [&](HRESULT hr) {
        if (copy) {
            testing::d3d9::CallRecord record;
            record.device = this;
            record.op = op;
            record.result = hr;
            record.args = {d.primitiveType, d.primitiveCount};
            d3d9::record(std::move(record));
        }
        return hr;
    };
    if (!inScene_ || d.vertexCount == 0 || d.primitiveCount > caps_.MaxPrimitiveCount) return fail(D3DERR_INVALIDCALL);
    auto * declaration = static_cast<VertexDeclaration *>(state_.declaration);
    if (!declaration) return fail(D3DERR_INVALIDCALL);

    // The indices drawn, and the range of vertex numbers they reach. Every
    // bound is 64-bit: an index of 0xFFFFFFFF or a range that wraps is refused.
    constexpr UINT64 kVertexNumbers = 0x100000000ull;
    UINT64 lo = d.minVertexIndex, hi = static_cast<UINT64>(d.minVertexIndex) + d.numVertices;
    if (hi > kVertexNumbers) return fail(D3DERR_INVALIDCALL);
    if (d.indexed) {
        const BYTE * source = nullptr;
        D3DFORMAT format = userIndexFormat;
        if (user) {
            if (!userIndices || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return fail(D3DERR_INVALIDCALL);
            source = static_cast<const BYTE *>(userIndices);
        } else {
            auto * buffer = static_cast<IndexBuffer *>(state_.indices);
            if (!buffer) return fail(D3DERR_INVALIDCALL);
            format = buffer->format();
            UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
            UINT64 end = (static_cast<UINT64>(d.startIndex) + d.vertexCount) * size;
            if (end > buffer->bytes().size()) return fail(D3DERR_INVALIDCALL);
            source = buffer->bytes().data() + static_cast<size_t>(d.startIndex) * size;
        }
        d.indexFormat = format;
        if (copy) d.indices.resize(d.vertexCount);
        for (UINT i = 0; i < d.vertexCount; ++i) {
            UINT index;
            if (format == D3DFMT_INDEX16) {
                WORD value;
                std::memcpy(&value, source + i * 2, 2);
                index = value;
            } else {
                DWORD value;
                std::memcpy(&value, source + i * 4, 4);
                index = value;
            }
            lo = std::min<UINT64>(lo, index);
            hi = std::max<UINT64>(hi, static_cast<UINT64>(index) + 1);
            if (copy) d.indices[i] = index;
        }
        if (hi >= kVertexNumbers) return fail(D3DERR_INVALIDCALL);
        // User memory holds the vertices the caller named, no others.
        if (user && (lo < d.minVertexIndex || hi > static_cast<UINT64>(d.minVertexIndex) + d.numVertices))
            return fail(D3DERR_INVALIDCALL);
    }
    INT64 first, last;   // vertex numbers, last exclusive
    if (d.indexed) {
        INT64 base = user ? 0 : d.baseVertexIndex;
        first = base + static_cast<INT64>(lo);
        last = base + static_cast<INT64>(hi);
    } else {
        first = user ? 0 : d.startVertex;
        last = first + d.vertexCount;
    }
    if (first < 0 || last >= static_cast<INT64>(kVertexNumbers)) return fail(D3DERR_INVALIDCALL);

    std::vector<D3DVERTEXELEMENT9> const & elements = declaration->elements();   // with the end marker
    UINT usedStreams = declaration->streams();
    UINT constantStreams = 0;

    if (copy) d.streams.reserve(static_cast<size_t>(__builtin_popcount(usedStreams)));
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (!(usedStreams & (1u << stream))) continue;
        UINT stride = 0;
        const BYTE * base = nullptr;
        UINT64 available = 0;
        bool perInstance = false;
        if (user) {
            if (stream != 0 || userStride == 0) return fail(D3DERR_INVALIDCALL);
            stride = userStride;
            base = userVertices;
            available = static_cast<UINT64>(last) * userStride;
        } else {
            StreamBinding const & binding = state_.streams[stream];
            auto * buffer = static_cast<VertexBuffer *>(binding.buffer);
            if (!buffer) return fail(D3DERR_INVALIDCALL);
            stride = binding.stride;
            UINT64 size = buffer->bytes().size();
            if (binding.offset > size) return fail(D3DERR_INVALIDCALL);
            base = buffer->bytes().data() + binding.offset;
            available = size - binding.offset;
            perInstance = (binding.frequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
        }
        // A vertex reads its stream from its start to the end of its last
        // element, which must lie within the stride; at stride 0 every vertex
        // is the stream's first.
        UINT extent = declaration->extent(stream);
        if (stride != 0 && extent > stride) return fail(D3DERR_INVALIDCALL);
        if (stride == 0) constantStreams |= 1u << stream;
        UINT64 begin = static_cast<UINT64>(first) * stride;
        UINT64 end = stride == 0 ? extent : static_cast<UINT64>(last - 1) * stride + extent;
        if (perInstance) {
            // Instance data is read with its own divider: its first vertex must be there.
            if (extent > available) return fail(D3DERR_INVALIDCALL);
        } else if (end > available) {
            return fail(D3DERR_INVALIDCALL);
        }
        if (!copy) continue;
        StreamData data;
        data.stream = stream;
        data.stride = stride;
        data.firstVertex = static_cast<INT>(first);
        if (stride == 0) begin = 0;
        // Whole strides for the log; what a last vertex's padding lacks reads 0.
        UINT64 whole = stride == 0 ? extent : static_cast<UINT64>(last) * stride;
        UINT64 copied = std::min(whole, available);
        if (copied > begin) {
            data.bytes.assign(base + begin, base + copied);
            if (!perInstance) data.bytes.resize(static_cast<size_t>(whole - begin));
        }
        d.streams.push_back(std::move(data));
    }

    DrawCall call{d.primitiveType, d.primitiveCount, d.vertexCount, d.indexed,
                  d.indexed ? (user ? 0 : d.baseVertexIndex) : static_cast<INT>(first), d.startIndex,
                  static_cast<UINT>(first), static_cast<UINT>(last), userVertices, userStride, userIndices,
                  d.indexFormat, declaration, constantStreams, state_, renderTargets_, kMaxRenderTargets,
                  depthStencil_};
    HRESULT drawn = backend_->draw(call);
    if (FAILED(drawn)) return fail(drawn);

    countDraw();
    if (copy) {
        d.fvf = state_.fvf;
        d.elements.assign(elements.begin(), elements.end() - 1);
        size_t shared = attachHistory(d) + attachEffect(d);
        testing::d3d9::CallRecord record;
        record.device = this;
        record.op = op;
        record.result = D3D_OK;
        if (!d.indexed && !user) record.args = {d.primitiveType, d.startVertex, d.primitiveCount};
        else if (!user) record.args = {d.primitiveType, d.baseVertexIndex, d.minVertexIndex, d.numVertices,
                                       d.startIndex, d.primitiveCount};
        else if (!d.indexed) record.args = {d.primitiveType, d.primitiveCount, userStride};
        else record.args = {d.primitiveType, d.minVertexIndex, d.numVertices, d.primitiveCount, d.indexFormat,
                            userStride};
        record.draw = std::make_shared<DrawData>(std::move(d));
        d3d9::record(std::move(record), shared);
    }
    if (user) {
        // Drawing from user memory leaves stream 0 (and the indices) unset.
        assignBound(state_.streams[0].buffer, static_cast<IDirect3DVertexBuffer9 *>(nullptr));
        state_.streams[0].offset = state_.streams[0].stride = 0;
        if (userIndices) assignBound(state_.indices, static_cast<IDirect3DIndexBuffer9 *>(nullptr));
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    DrawData d;
    d.primitiveType = primitiveType;
    d.primitiveCount = primitiveCount;
    d.startVertex = startVertex;
    return draw(Op::DrawPrimitive, d, nullptr, 0, nullptr, D3DFMT_UNKNOWN);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    DrawData d;
    d.primitiveType = primitiveType;
    d.primitiveCount = primitiveCount;
    d.indexed = true;
    d.baseVertexIndex = baseVertexIndex;
    d.minVertexIndex = minVertexIndex;
    d.numVertices = numVertices;
    d.startIndex = startIndex;
    return draw(Op::DrawIndexedPrimitive, d, nullptr, 0, nullptr, D3DFMT_UNKNOWN);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void * vertexStreamZeroData,
                                UINT vertexStreamZeroStride) {
    if (!vertexStreamZeroData) return logged(Op::DrawPrimitiveUP, D3DERR_INVALIDCALL, {primitiveType, primitiveCount});
    DrawData d;
    d.primitiveType = primitiveType;
    d.primitiveCount = primitiveCount;
    return draw(Op::DrawPrimitiveUP, d, static_cast<const BYTE *>(vertexStreamZeroData), vertexStreamZeroStride,
                nullptr, D3DFMT_UNKNOWN);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void * indexData, D3DFORMAT indexDataFormat,
                                       const void * vertexStreamZeroData, UINT vertexStreamZeroStride) {
    if (!vertexStreamZeroData || !indexData)
        return logged(Op::DrawIndexedPrimitiveUP, D3DERR_INVALIDCALL, {primitiveType, primitiveCount});
    DrawData d;
    d.primitiveType = primitiveType;
    d.primitiveCount = primitiveCount;
    d.indexed = true;
    d.minVertexIndex = minVertexIndex;
    d.numVertices = numVertices;
    return draw(Op::DrawIndexedPrimitiveUP, d, static_cast<const BYTE *>(vertexStreamZeroData), vertexStreamZeroStride,
                indexData, indexDataFormat);
}

// ---------------------------------------------------------------- surface copies

HRESULT Device::UpdateSurface(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect,
                              IDirect3DSurface9 * destinationSurface, const POINT * destPoint) {
    auto * from = static_cast<Surface *>(sourceSurface);
    auto * to = static_cast<Surface *>(destinationSurface);
    if (!from || !to || from->desc().Pool != D3DPOOL_SYSTEMMEM || to->desc().Pool != D3DPOOL_DEFAULT ||
        from->desc().Format != to->desc().Format || from->locked() || to->locked() ||
        from->desc().MultiSampleType != D3DMULTISAMPLE_NONE || to->desc().MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    RECT source = sourceRect ? *sourceRect : whole(from->desc());
    POINT point = destPoint ? *destPoint : POINT{0, 0};
    RECT dest{point.x, point.y, point.x + (source.right - source.left), point.y + (source.bottom - source.top)};
    if (!inside(source, from->desc()) || !inside(dest, to->desc()) || !blockAligned(source, from->desc()) ||
        !blockAligned(dest, to->desc()))
        return D3DERR_INVALIDCALL;
    backend_->readback(*from);
    return backend_->updateSurface(*from, source, *to, point);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9 * renderTarget, IDirect3DSurface9 * destSurface) {
    auto * from = static_cast<Surface *>(renderTarget);
    auto * to = static_cast<Surface *>(destSurface);
    if (!from || !to || !(from->desc().Usage & D3DUSAGE_RENDERTARGET) || to->desc().Pool != D3DPOOL_SYSTEMMEM ||
        from->desc().Format != to->desc().Format || from->desc().Width != to->desc().Width ||
        from->desc().Height != to->desc().Height || from->desc().MultiSampleType != D3DMULTISAMPLE_NONE ||
        to->locked())
        return D3DERR_INVALIDCALL;
    return backend_->getRenderTargetData(*from, *to);
}

HRESULT Device::StretchRect(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect, IDirect3DSurface9 * destSurface,
                            const RECT * destRect, D3DTEXTUREFILTERTYPE filter) {
    auto * from = static_cast<Surface *>(sourceSurface);
    auto * to = static_cast<Surface *>(destSurface);
    if (!from || !to || from == to || from->desc().Pool != D3DPOOL_DEFAULT || to->desc().Pool != D3DPOOL_DEFAULT ||
        from->desc().Format != to->desc().Format || isCompressedFormat(from->desc().Format) ||
        isDepthFormat(from->desc().Format))
        return logged(Op::StretchRect, D3DERR_INVALIDCALL, {});
    RECT source = sourceRect ? *sourceRect : whole(from->desc());
    RECT dest = destRect ? *destRect : whole(to->desc());
    if (!inside(source, from->desc()) || !inside(dest, to->desc())) return logged(Op::StretchRect, D3DERR_INVALIDCALL, {});
    HRESULT copied = backend_->stretchRect(*from, source, *to, dest, filter);
    if (FAILED(copied)) return logged(Op::StretchRect, copied, {});
    return logged(Op::StretchRect, D3D_OK, {source.left, source.top, source.right, source.bottom, dest.left, dest.top,
                                          dest.right, dest.bottom});
}

}  // namespace d3d9
}  // namespace platform
