// Clearing, drawing and surface copies of the device front.
#include "d3d9/device.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace d3d9 {

using testing::d3d9::Op;

namespace {

// Takes the larger left and top and the smaller right and bottom, so the result can be empty
// (right not past left). Callers drop empty results through empty(). For example {0,0,100,100}
// with {50,-10,200,60} gives {50,0,100,60}.
ClearArea intersect(ClearArea a, ClearArea b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A viewport's edge as a coordinate, computed wide.
LONG within(UINT64 v) { return static_cast<LONG>(std::min<UINT64>(v, 0x7FFFFFFF)); }

// True only for a non-empty rectangle that lies wholly inside the surface. Because left and top
// are checked to be non-negative first, right and bottom are positive by the time they are cast to
// UINT.
bool inside(RECT const & r, D3DSURFACE_DESC const & desc) {
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top &&
           static_cast<UINT>(r.right) <= desc.Width && static_cast<UINT>(r.bottom) <= desc.Height;
}

// The rectangle of the whole surface, used wherever the caller passes no rectangle.
RECT whole(D3DSURFACE_DESC const & desc) {
    return {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

// Uncompressed formats always pass. For compressed formats each edge must fall on a multiple of 4
// or on the surface's own edge, so a partial block at the border is allowed. For example, on a
// 6-wide surface a right edge of 6 passes and 5 fails.
bool blockAligned(RECT const & r, D3DSURFACE_DESC const & desc) {
    if (!isCompressedFormat(desc.Format)) return true;
    auto aligned = [](LONG v, UINT size) { return v % 4 == 0 || static_cast<UINT>(v) == size; };
    return aligned(r.left, desc.Width) && aligned(r.right, desc.Width) && aligned(r.top, desc.Height) &&
           aligned(r.bottom, desc.Height);
}

}  // namespace

// Checks the flags and the depth value, then clips each requested rectangle to the viewport, and
// to the scissor rectangle when that test is on. Only the non-empty areas go to the backend in one
// ClearCall.
HRESULT Device::Clear(DWORD count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // Every exit, failures included, goes through here. When observed, the report holds count,
    // flags, colour and stencil, then four coordinates per rectangle, with z as the float
    // argument.
    auto done = [&](HRESULT hr) {
        if (observed()) {
            std::vector<int64_t> args{count, flags, color, stencil};
            // The rects check keeps the report from reading a null array on the path that rejects
            // a count without rectangles.
            for (DWORD i = 0; rects && i < count; ++i)
                args.insert(args.end(), {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
            report({Op::Clear, hr, args, {z}}, true);
        }
        return hr;
    };
    // Rejects a count given without rectangles, a clear of nothing, and any flag bit other than
    // target, depth and stencil.
    if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return done(D3DERR_INVALIDCALL);
    // Depth and stencil clears need a bound depth-stencil surface; this is checked before its
    // format is read below.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return done(D3DERR_INVALIDCALL);
    // Clearing stencil on a depth format with no stencil bits is refused.
    if ((flags & D3DCLEAR_STENCIL) && formatInfo(depthStencil_->desc().Format).stencilBits == 0)
        return done(D3DERR_INVALIDCALL);
    // Written as a negated range test so that a NaN depth fails as well.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return done(D3DERR_INVALIDCALL);

    // Clears stay inside the viewport, and inside the scissor rectangle while it is on.
    D3DVIEWPORT9 const & vp = state_.viewport;
    // X plus Width is summed in 64 bits and clamped to the largest LONG, so a huge viewport cannot
    // wrap to a negative edge. For example X=10 and Width=100 give a right edge of 110.
    ClearArea bounds{within(vp.X), within(vp.Y), within(UINT64(vp.X) + vp.Width), within(UINT64(vp.Y) + vp.Height)};
    // Any non-zero value of the scissor render state turns the scissor clip on.
    if (state_.renderStates[D3DRS_SCISSORTESTENABLE])
        bounds = intersect(bounds, {state_.scissor.left, state_.scissor.top, state_.scissor.right,
                                    state_.scissor.bottom});
    // Carries the bound render targets, the depth-stencil surface, an area list that starts empty,
    // and the clear values.
    ClearCall call{renderTargets_, kMaxRenderTargets, depthStencil_, {}, flags, color, z, stencil};
    // Areas clipped to nothing are dropped, so a rectangle wholly outside the viewport adds no
    // work.
    auto add = [&](ClearArea a) {
        if (!a.empty()) call.areas.push_back(a);
    };
    // A count of zero clears the whole clipped viewport.
    if (count == 0)
        add(bounds);
    else
        for (DWORD i = 0; i < count; ++i) add(intersect(bounds, {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
    // When every rectangle clipped away, the call succeeds without reaching the backend.
    if (call.areas.empty()) return done(D3D_OK);
    return done(backend_->clear(call));
}

namespace {

// Vertex numbers are 32-bit: a range reaching this wrapped.
constexpr UINT64 kVertexNumbers = 0x100000000ull;

}  // namespace

// Turns the draw's range [lo, hi) into absolute vertex numbers and checks that every stream the
// declaration uses holds enough bytes for the last vertex. On success it writes baseVertex,
// firstVertex and endVertex into the call for the backend; on failure the call is left unchanged
// apart from the stream reads.
HRESULT Device::checkVertices(DrawCall & c, UINT64 lo, UINT64 hi) {
    bool user = c.userVertices != nullptr;
    // No index the device's caps exclude.
    if (c.indexed && hi > static_cast<UINT64>(caps_.MaxVertexIndex) + 1) return D3DERR_INVALIDCALL;
    // Signed and 64-bit, so that a negative base vertex or a large sum can be detected instead of
    // wrapping.
    INT64 first, last;   // vertex numbers, last exclusive
    if (c.indexed) {
        // Indices into user memory count from the start of that memory, so the base vertex is
        // ignored there.
        INT64 base = user ? 0 : c.baseVertex;
        first = base + static_cast<INT64>(lo);
        last = base + static_cast<INT64>(hi);
    } else {
        // A non-indexed user draw always starts at the caller's first vertex.
        first = user ? 0 : c.firstVertex;
        last = first + c.vertexCount;
    }
    // For example a base of -5 with lo=2 gives first=-3, which is rejected. last must stay below
    // 2^32 so it fits the UINT fields written below.
    if (first < 0 || last >= static_cast<INT64>(kVertexNumbers)) return D3DERR_INVALIDCALL;

    VertexDeclaration const & declaration = *c.declaration;
    for (UINT stream = 0; stream < kStreams; ++stream) {
        // The declaration's streams() is a bit mask; streams it does not use are neither checked
        // nor given a read.
        if (!(declaration.streams() & (1u << stream))) continue;
        StreamRead & read = c.streams[stream];
        UINT extent = declaration.extent(stream);
        if (user) {
            // User memory can only feed stream 0, and it needs a non-zero stride.
            if (stream != 0 || c.userStride == 0) return D3DERR_INVALIDCALL;
            // The caller's memory is read up to the end of the last vertex's last element.
            read = {c.userVertices, static_cast<UINT64>(last - 1) * c.userStride + extent, c.userStride};
        } else {
            StreamBinding const & binding = state_.streams[stream];
            // The stream binding supplies the buffer, offset and stride for buffer-backed reads.
            auto * buffer = static_cast<VertexBuffer *>(binding.buffer);
            // Instance data is never read as vertex data: instanced draws are not drawn.
            if (!buffer || (binding.frequency & D3DSTREAMSOURCE_INSTANCEDATA)) return D3DERR_INVALIDCALL;
            UINT64 size = buffer->bytes().size();
            // Rejecting an offset past the end keeps size - offset below from wrapping.
            if (binding.offset > size) return D3DERR_INVALIDCALL;
            // Available bytes are counted from the bound offset to the end of the buffer.
            read = {buffer->bytes().data() + binding.offset, size - binding.offset, binding.stride};
        }
        // A vertex reads its stream from its start to the end of its last
        // element, which must lie within the stride; at stride 0 every vertex
        // is the stream's first.
        if (read.stride != 0 && extent > read.stride) return D3DERR_INVALIDCALL;
        // The byte just past the last vertex's last element. For example last=10, stride 32 and
        // extent 24 need 9*32+24 = 312 bytes. At stride 0 only the extent is needed.
        UINT64 end = read.stride == 0 ? extent : static_cast<UINT64>(last - 1) * read.stride + extent;
        // The stream must hold those bytes, or the draw is refused.
        if (end > read.available) return D3DERR_INVALIDCALL;
    }
    // A non-indexed draw's first vertex becomes its base; an indexed user draw keeps base 0; a
    // buffer-indexed draw keeps the caller's base.
    if (!c.indexed) c.baseVertex = static_cast<INT>(first);
    else if (user) c.baseVertex = 0;
    // The two casts fit, since 0 <= first and last < 2^32 was checked above.
    c.firstVertex = static_cast<UINT>(first);
    c.endVertex = static_cast<UINT>(last);
    return D3D_OK;
}

// Common path of the four draw calls. It validates the call, finds the vertex range the indices
// reach, checks the streams through checkVertices, and makes managed resources resident before the
// backend draws. It then reports the draw, and for user-memory draws unbinds stream 0 and the
// indices.
HRESULT Device::draw(Op op, DrawCall & c, Span<int64_t> args) {
    bool user = c.userVertices != nullptr;
    // For indexed draws this count is also the number of indices read, both in scanIndices and in
    // the index-buffer size check.
    c.vertexCount = verticesForPrimitives(c.primitiveType, c.primitiveCount);
    // Failures report only the primitive type and count.
    auto fail = [&](HRESULT hr) {
        report({op, hr, {c.primitiveType, c.primitiveCount}}, true);
        return hr;
    };
    // Refused outside a scene, for a primitive count that yields no vertices, and above the caps'
    // primitive or stride limits.
    if (!inScene_ || c.vertexCount == 0 || c.primitiveCount > caps_.MaxPrimitiveCount ||
        (user && c.userStride > caps_.MaxStreamStride))
        return fail(D3DERR_INVALIDCALL);
    // Stream 0 naming more than one instance asks for instancing.
    UINT instances = state_.streams[0].frequency;
    // Stream 0 flagged as indexed data with a count other than 1 is refused. For example
    // INDEXEDDATA|3 fails and INDEXEDDATA|1 passes.
    if (!user && (instances & D3DSTREAMSOURCE_INDEXEDDATA) && (instances & ~D3DSTREAMSOURCE_INDEXEDDATA) != 1)
        return fail(D3DERR_INVALIDCALL);
    // The bound declaration describes every stream; without one nothing can be checked.
    c.declaration = static_cast<VertexDeclaration *>(state_.declaration);
    if (!c.declaration) return fail(D3DERR_INVALIDCALL);

    // The range of vertex numbers the draw names, within what the caps allow.
    UINT64 lo = c.minVertexIndex, hi = static_cast<UINT64>(c.minVertexIndex) + c.numVertices;
    // Done early as well as in checkVertices, so an out-of-caps range fails before any index is
    // scanned.
    if (c.indexed && hi > static_cast<UINT64>(caps_.MaxVertexIndex) + 1) return fail(D3DERR_INVALIDCALL);
    // buffer stays null for user indices, which is what the retry at 191 tests.
    IndexBuffer * buffer = nullptr;
    IndexBounds bounds;
    bool reread = false;
    if (c.indexed) {
        if (user) {
            // User indices need a pointer and a 16- or 32-bit format.
            if (!c.userIndices || (c.indexFormat != D3DFMT_INDEX16 && c.indexFormat != D3DFMT_INDEX32))
                return fail(D3DERR_INVALIDCALL);
            c.indices = static_cast<BYTE const *>(c.userIndices);
            // The user's indices are scanned in full for every draw.
            bounds = scanIndices(c.indices, c.indexFormat, c.vertexCount);
        } else {
            buffer = static_cast<IndexBuffer *>(state_.indices);
            if (!buffer) return fail(D3DERR_INVALIDCALL);
            // An index buffer's own format overrides whatever the call held.
            c.indexFormat = buffer->format();
            UINT size = buffer->indexSize();
            // Computed in 64 bits. For example startIndex 10 and 6 indices of 2 bytes need 32
            // bytes.
            UINT64 end = (static_cast<UINT64>(c.startIndex) + c.vertexCount) * size;
            if (end > buffer->bytes().size()) return fail(D3DERR_INVALIDCALL);
            // The backend reads indices from this pointer.
            c.indices = buffer->bytes().data() + static_cast<size_t>(c.startIndex) * size;
            // What the buffer's writes held, no narrower than this draw's
            // indices; what an open lock is writing is read as it is now.
            reread = buffer->writing(c.startIndex, c.vertexCount);
            bounds = reread ? buffer->recheck(c.startIndex, c.vertexCount)
                            : buffer->bounds(c.startIndex, c.vertexCount);
        }
    }
    // Maps index bounds to a vertex range for checkVertices; non-indexed draws check the named
    // range directly.
    auto within = [&](IndexBounds b) {
        if (!c.indexed) return checkVertices(c, lo, hi);
        // b.hi is the largest index reached, so +1 makes the range exclusive.
        UINT64 reachedLo = b.lo, reachedHi = static_cast<UINT64>(b.hi) + 1;
        // User memory holds the vertices the caller named, and only those
        // the indices reach are read; a buffer holds the whole range named.
        if (user) {
            // Indices outside the caller's named range are refused, because the caller's memory is
            // only known to hold that range.
            if (reachedLo < lo || reachedHi > hi) return D3DERR_INVALIDCALL;
            return checkVertices(c, reachedLo, reachedHi);
        }
        // Checks the union of the named and reached ranges. For example a named [0,100) with
        // reached [5,120) checks [0,120).
        return checkVertices(c, std::min(lo, reachedLo), std::max(hi, reachedHi));
    };
    // The first check uses the bounds found above.
    HRESULT checked = within(bounds);
    // The buffer's bounds may be wider than this draw's own indices: read
    // them, and have the backend draw the very bytes that were read.
    if (FAILED(checked) && buffer && !reread) checked = within(buffer->recheck(c.startIndex, c.vertexCount));
    // A range that still fails is reported and nothing is drawn.
    if (FAILED(checked)) return fail(checked);

    // False when some managed resource this draw reads could not be brought in.
    bool const allIn = useManaged(c);
    // The backend draws even when not every resource could be brought in.
    HRESULT drawn = backend_->draw(c);
    // What had no room drew from a copy made for this draw alone.
    if (!allIn)
        forEachRead(c, [&](Counted & r) {
            if (r.share().managed && !r.share().held) backend_->evicted(r);
        });
    // Only a successful draw is counted and shown to observers.
    if (FAILED(drawn)) return fail(drawn);
    countDraw();
    // Observers get the op, the caller's arguments and the filled-in call.
    if (observed()) tellObservers([&](Observer & o) { o.drawn(*this, {op, args, c}); });
    // Stream 0's buffer, offset and stride are cleared after a user-memory draw.
    if (user) {
        // Drawing from user memory leaves stream 0 (and the indices) unset.
        assignBound(state_.streams[0].buffer, static_cast<IDirect3DVertexBuffer9 *>(nullptr));
        state_.streams[0].offset = state_.streams[0].stride = 0;
        // Indices are unset only for indexed user draws.
        if (c.userIndices) assignBound(state_.indices, static_cast<IDirect3DIndexBuffer9 *>(nullptr));
    }
    return D3D_OK;
}

// Visits every bound texture, the vertex buffer of each stream the declaration uses when vertices
// are not user memory, and the index buffer of buffer-indexed draws. A resource bound in two
// places is visited twice. The draw's checks have already ensured those buffers are bound.
template <class F>
void Device::forEachRead(DrawCall const & c, F f) {
    for (IDirect3DBaseTexture9 * texture : state_.textures)
        if (texture) f(textureOf(texture)->resource());
    if (!c.userVertices)
        for (UINT stream = 0; stream < kStreams; ++stream)
            if (c.declaration->streams() & (1u << stream))
                f(*static_cast<VertexBuffer *>(state_.streams[stream].buffer));
    if (c.indexed && !c.userIndices) f(*static_cast<IndexBuffer *>(state_.indices));
}

// Every managed resource the draw reads gets the same fresh use stamp. When all of them are held
// it returns true at once; otherwise each missing one is brought in.
bool Device::useManaged(DrawCall const & c) {
    // The stamp rises by one on each draw.
    UINT64 const now = ++useCount_;
    bool out = false;
    forEachRead(c, [&](Counted & r) {
        if (!r.share().managed) return;
        r.share().lastUse = now;
        out = out || !r.share().held;
    });
    // The common case needs no second pass.
    if (!out) return true;
    // Each brought in makes room from what this draw does not read.
    bool allIn = true;
    forEachRead(c, [&](Counted & r) {
        // bringIn is evaluated before allIn, so every missing resource is tried even after one has
        // failed.
        if (r.share().managed && !r.share().held) allIn = bringIn(r) && allIn;
    });
    return allIn;
}

// Starts a non-indexed call with no user memory, no indices and an unknown index format, tied to
// the device state and bound targets. Each entry point fills in only what its form uses.
DrawCall Device::drawCall(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount) {
    return DrawCall{primitiveType, primitiveCount, 0, false, 0, 0, 0, 0, nullptr, 0, nullptr, D3DFMT_UNKNOWN,
                    nullptr, state_, renderTargets_, kMaxRenderTargets, depthStencil_, 0, 0, nullptr, {}};
}

// Only the first vertex is added; draw derives the vertex count.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    DrawCall c = drawCall(primitiveType, primitiveCount);
    c.firstVertex = startVertex;
    return draw(Op::DrawPrimitive, c, {primitiveType, startVertex, primitiveCount});
}

// The base vertex may be negative; checkVertices refuses a range that starts below zero.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    DrawCall c = drawCall(primitiveType, primitiveCount);
    c.indexed = true;
    c.baseVertex = baseVertexIndex;
    c.minVertexIndex = minVertexIndex;
    c.numVertices = numVertices;
    c.startIndex = startIndex;
    return draw(Op::DrawIndexedPrimitive, c,
                {primitiveType, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount});
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void * vertexStreamZeroData,
                                UINT vertexStreamZeroStride) {
    // A null vertex pointer is refused before any call is built.
    if (!vertexStreamZeroData)
        return reported({Op::DrawPrimitiveUP, D3DERR_INVALIDCALL, {primitiveType, primitiveCount}});
    DrawCall c = drawCall(primitiveType, primitiveCount);
    c.userVertices = static_cast<const BYTE *>(vertexStreamZeroData);
    c.userStride = vertexStreamZeroStride;
    return draw(Op::DrawPrimitiveUP, c, {primitiveType, primitiveCount, vertexStreamZeroStride});
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void * indexData, D3DFORMAT indexDataFormat,
                                       const void * vertexStreamZeroData, UINT vertexStreamZeroStride) {
    // Both user pointers must be given.
    if (!vertexStreamZeroData || !indexData)
        return reported({Op::DrawIndexedPrimitiveUP, D3DERR_INVALIDCALL, {primitiveType, primitiveCount}});
    DrawCall c = drawCall(primitiveType, primitiveCount);
    c.indexed = true;
    c.minVertexIndex = minVertexIndex;
    c.numVertices = numVertices;
    c.userVertices = static_cast<const BYTE *>(vertexStreamZeroData);
    c.userStride = vertexStreamZeroStride;
    c.userIndices = indexData;
    c.indexFormat = indexDataFormat;
    return draw(Op::DrawIndexedPrimitiveUP, c,
                {primitiveType, minVertexIndex, numVertices, primitiveCount, indexDataFormat, vertexStreamZeroStride});
}

// ---------------------------------------------------------------- surface copies

HRESULT Device::UpdateSurface(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect,
                              IDirect3DSurface9 * destinationSurface, const POINT * destPoint) {
    // The casts are not checked themselves; ours() below decides whether the surfaces belong to
    // this device.
    auto * from = static_cast<Surface *>(sourceSurface);
    auto * to = static_cast<Surface *>(destinationSurface);
    // A system-memory source goes into a default-pool destination of the same format, with neither
    // surface locked and neither multisampled.
    if (!ours(from) || !ours(to) || from->desc().Pool != D3DPOOL_SYSTEMMEM || to->desc().Pool != D3DPOOL_DEFAULT ||
        from->desc().Format != to->desc().Format || from->locked() || to->locked() ||
        from->desc().MultiSampleType != D3DMULTISAMPLE_NONE || to->desc().MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    // A null rectangle means the whole source, and a null point means the destination's corner.
    RECT source = sourceRect ? *sourceRect : whole(from->desc());
    POINT point = destPoint ? *destPoint : POINT{0, 0};
    // The source rectangle must lie inside the source and, for compressed formats, on block edges.
    if (!inside(source, from->desc()) || !blockAligned(source, from->desc())) return D3DERR_INVALIDCALL;
    // The point may be anything: where the copy ends is computed wide.
    INT64 right = INT64(point.x) + (source.right - source.left);
    INT64 bottom = INT64(point.y) + (source.bottom - source.top);
    // The copied area must fit inside the destination.
    if (point.x < 0 || point.y < 0 || right > to->desc().Width || bottom > to->desc().Height)
        return D3DERR_INVALIDCALL;
    // The casts fit, since both edges are at most the destination's size.
    RECT dest{point.x, point.y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    // For compressed formats the destination point must also fall on a block edge, unless the copy
    // reaches the surface's edge.
    if (!blockAligned(dest, to->desc())) return D3DERR_INVALIDCALL;
    backend_->readback(*from);
    return backend_->updateSurface(*from, source, *to, point);
}

// Copies a whole render target into a system-memory surface. Format and size must match exactly,
// the source must not be multisampled and the destination must not be locked.
HRESULT Device::GetRenderTargetData(IDirect3DSurface9 * renderTarget, IDirect3DSurface9 * destSurface) {
    auto * from = static_cast<Surface *>(renderTarget);
    auto * to = static_cast<Surface *>(destSurface);
    if (!ours(from) || !ours(to) || !(from->desc().Usage & D3DUSAGE_RENDERTARGET) ||
        to->desc().Pool != D3DPOOL_SYSTEMMEM || from->desc().Format != to->desc().Format ||
        from->desc().Width != to->desc().Width || from->desc().Height != to->desc().Height ||
        from->desc().MultiSampleType != D3DMULTISAMPLE_NONE || to->locked())
        return D3DERR_INVALIDCALL;
    return backend_->getRenderTargetData(*from, *to);
}

// Both surfaces must be distinct default-pool surfaces of one format that is neither compressed
// nor depth. Each outcome is reported, and only success carries both rectangles.
HRESULT Device::StretchRect(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect, IDirect3DSurface9 * destSurface,
                            const RECT * destRect, D3DTEXTUREFILTERTYPE filter) {
    auto * from = static_cast<Surface *>(sourceSurface);
    auto * to = static_cast<Surface *>(destSurface);
    if (!ours(from) || !ours(to) || from == to || from->desc().Pool != D3DPOOL_DEFAULT ||
        to->desc().Pool != D3DPOOL_DEFAULT || from->desc().Format != to->desc().Format ||
        isCompressedFormat(from->desc().Format) || isDepthFormat(from->desc().Format))
        return reported({Op::StretchRect, D3DERR_INVALIDCALL, {}});
    RECT source = sourceRect ? *sourceRect : whole(from->desc());
    RECT dest = destRect ? *destRect : whole(to->desc());
    // Source and destination sizes may differ.
    if (!inside(source, from->desc()) || !inside(dest, to->desc()))
        return reported({Op::StretchRect, D3DERR_INVALIDCALL, {}});
    // The filter goes to the backend unchecked.
    HRESULT copied = backend_->stretchRect(*from, source, *to, dest, filter);
    if (FAILED(copied)) return reported({Op::StretchRect, copied, {}});
    return reported({Op::StretchRect, D3D_OK,
                     {source.left, source.top, source.right, source.bottom, dest.left, dest.top, dest.right,
                      dest.bottom}});
}

}  // namespace d3d9
}  // namespace platform
