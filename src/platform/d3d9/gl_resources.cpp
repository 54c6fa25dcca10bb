// The GL objects behind the front's resources: textures and renderbuffers for
// surfaces, buffers, framebuffers for render targets; uploads and readback.
#include "d3d9/formats.h"
#include "d3d9/gl_backend.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

void OpenGLBackend::updated(Surface & surface, RECT const & area) {
    Storage storage = storageOf(surface, false);
    // Only storage that already exists is refreshed. Storage made later by storageOf reads the
    // whole memory then.
    if (!storage.texture) return;
    context_->makeCurrent();
    upload(surface, storage, area);
    // Memory and GL agree after the upload, so readback skips this slot until a draw marks it
    // again.
    storage.texture->gpuNewer[storage.slot] = 0;
    check("uploading a texture");
}

void OpenGLBackend::updated(Counted & object, BufferMemory const & memory, UINT offset, UINT size, DWORD flags) {
    auto * buffer = static_cast<GlBuffer *>(object.backendObject());
    if (!buffer) return;   // not made yet: bufferOf makes it with all its bytes
    context_->makeCurrent();
    context_->state.bindBuffer(GL_ARRAY_BUFFER, buffer->name);
    BYTE const * bytes = memory.bytes().data() + offset;
    void * mapped = nullptr;
    if (flags & D3DLOCK_DISCARD) {
        // Orphaned: draws still queued keep the old storage, nobody waits.
        glBufferData(GL_ARRAY_BUFFER, buffer->size, nullptr, GL_DYNAMIC_DRAW);
        // The whole buffer is re-specified at its full size, then only the locked range is
        // written. The rest of the fresh storage is undefined, as a discard lock allows.
        glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
    } else if ((flags & D3DLOCK_NOOVERWRITE) &&
               (mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, size,
                                          GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                              GL_MAP_INVALIDATE_RANGE_BIT)) != nullptr) {
        // The caller promised no queued draw reads these bytes.
        std::memcpy(mapped, bytes, size);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        // This branch is also reached when a no-overwrite map returns null, because the condition
        // then fails.
        glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
    }
    checkCall("uploading a buffer");
}

void OpenGLBackend::readback(Surface & surface) {
    Storage storage = storageOf(surface, false);
    // Reads back only when a draw has left GL newer than memory. The flag is cleared before
    // binding, so a failed bind does not retry until the slot is marked again.
    if (!storage.texture || !storage.texture->gpuNewer[storage.slot]) return;
    context_->makeCurrent();
    storage.texture->gpuNewer[storage.slot] = 0;
    if (!bindRead(storage)) return;
    GlFormat const & f = storage.texture->format;
    UINT bytes = formatInfo(surface.desc().Format).blockBytes;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row length is given in pixels: pitch divided by pixel bytes. For example, pitch 1024 with
    // 4-byte pixels gives 256, so rows land at the surface's pitch even when it exceeds Width
    // times bytes.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(surface.pitch() / bytes));
    glReadPixels(0, 0, static_cast<GLsizei>(surface.desc().Width), static_cast<GLsizei>(surface.desc().Height),
                 f.format, f.type, surface.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // opaqueBits are ORed into every pixel after the read. A 4-byte pixel uses a DWORD and any
    // other size a WORD.
    if (f.opaqueBits) {
        for (UINT y = 0; y < surface.desc().Height; ++y) {
            BYTE * row = surface.bits() + static_cast<size_t>(y) * surface.pitch();
            for (UINT x = 0; x < surface.desc().Width; ++x) {
                if (bytes == 4) reinterpret_cast<DWORD *>(row)[x] |= f.opaqueBits;
                else reinterpret_cast<WORD *>(row)[x] |= static_cast<WORD>(f.opaqueBits);
            }
        }
    }
    check("reading back a render target");
}

Storage OpenGLBackend::storageOf(Surface & surface, bool create) {
    Storage storage;
    D3DSURFACE_DESC const & desc = surface.desc();
    // System-memory and scratch surfaces get an empty Storage and live only in memory.
    if (desc.Pool == D3DPOOL_SYSTEMMEM || desc.Pool == D3DPOOL_SCRATCH) return storage;
    GlFormat format = glFormat(desc.Format);
    // A zero internal format means GL cannot hold this format, which also yields an empty Storage.
    if (!format.internal) return storage;
    SurfacePlace const & place = surface.place();
    if (!place.texture) {
        // A standalone depth surface is a renderbuffer owned by the surface. It is flagged to
        // attach as depth-stencil when the format has stencil bits or is GL's packed depth-stencil
        // format.
        if (format.depth) {
            auto * rb = static_cast<GlRenderbuffer *>(surface.backendObject());
            if (!rb && create) {
                context_->makeCurrent();
                auto made = std::make_unique<GlRenderbuffer>(context_, formatInfo(desc.Format).stencilBits > 0 ||
                                                                           format.internal == GL_DEPTH24_STENCIL8);
                glBindRenderbuffer(GL_RENDERBUFFER, made->name);
                glRenderbufferStorage(GL_RENDERBUFFER, format.internal, static_cast<GLsizei>(desc.Width),
                                      static_cast<GLsizei>(desc.Height));
                rb = made.get();
                surface.setBackendObject(std::move(made));
            }
            storage.renderbuffer = rb;
            return storage;
        }
        auto * texture = static_cast<GlTexture *>(surface.backendObject());
        // With create false this only looks, so updated and readback never allocate.
        if (!texture && create) {
            context_->makeCurrent();
            auto made = std::make_unique<GlTexture>(context_, GL_TEXTURE_2D, format, 1);
            texture = made.get();
            surface.setBackendObject(std::move(made));
            uploadAll(*texture, nullptr, &surface);
        }
        storage.texture = texture;
        return storage;
    }
    // A texture level or cube face: the texture holds the GL texture.
    TextureLevels & levels = *place.texture;
    storage.level = static_cast<GLint>(place.level);
    // Slots number every level of face 0, then face 1, and so on, to index gpuNewer. For example,
    // face 2, level 1 of a 5-level cube is 2*5+1 = 11.
    storage.slot = static_cast<size_t>(place.face) * levels.levelCount() + place.level;
    if (levels.cube()) storage.imageTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + place.face;
    Counted & container = levels.resource();
    auto * texture = static_cast<GlTexture *>(container.backendObject());
    // The first request for any level or face builds the GL texture for the whole container,
    // filled from every level's memory.
    if (!texture && create) {
        context_->makeCurrent();
        auto made = std::make_unique<GlTexture>(context_, levels.cube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, format,
                                                levels.levelCount());
        texture = made.get();
        container.setBackendObject(std::move(made));
        uploadAll(*texture, &levels, nullptr);
        // Stages find it by the interface they bind.
        texture->stageInterface = levels.baseInterface();
        // This registration lets stageTexture find the texture without going through its surfaces.
        context_->stageTextures[texture->stageInterface] = texture;
    }
    storage.texture = texture;
    return storage;
}

// Storage for every level with the memory's contents.
void OpenGLBackend::uploadAll(GlTexture & texture, TextureLevels * levels, Surface * own) {
    // GL_TEXTURE_MAX_LEVEL is levels-1, so a 1-level texture samples only level 0.
    context_->state.editTexture(texture.target, texture.name);
    glTexParameteri(texture.target, GL_TEXTURE_BASE_LEVEL, 0);
    // A partial chain samples black unless GL knows where it ends.
    glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.levels - 1));
    glTexParameteriv(texture.target, GL_TEXTURE_SWIZZLE_RGBA, texture.format.swizzle);
    // each visits the surface that owns its storage as level 0 of a 2D texture. Otherwise it
    // visits every level of each face, face by face, giving cube faces their own GL face target.
    auto each = [&](auto visit) {
        if (own) {
            visit(*own, GL_TEXTURE_2D, 0);
            return;
        }
        for (UINT face = 0; face < levels->faceCount(); ++face)
            for (UINT i = 0; i < levels->levelCount(); ++i)
                visit(*levels->surface(face, i),
                      levels->cube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D, i);
    };
    each([&](Surface & s, GLenum target, UINT level) {
        GLsizei w = static_cast<GLsizei>(s.desc().Width), h = static_cast<GLsizei>(s.desc().Height);
        GlFormat const & f = texture.format;
        if (f.compressed) {
            glCompressedTexImage2D(target, static_cast<GLint>(level), f.internal, w, h, 0,
                                   static_cast<GLsizei>(s.byteSize()), s.bits());
        } else {
            // Byte alignment plus a row length taken from pitch let GL read the memory's rows
            // exactly as they lie.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(s.pitch() / formatInfo(s.desc().Format).blockBytes));
            glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(f.internal), w, h, 0, f.format, f.type,
                         s.bits());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    });
    texture.samplerSet = false;
}

void OpenGLBackend::upload(Surface & surface, Storage const & storage, RECT const & area) {
    GlTexture & texture = *storage.texture;
    GlFormat const & f = texture.format;
    FormatInfo info = formatInfo(surface.desc().Format);
    context_->state.editTexture(texture.target, texture.name);
    if (f.compressed) {
        // Compressed rows cannot be given a stride: whole rows of blocks, from
        // the first block row written to the last.
        LONG top = area.top / 4 * 4;
        // Compressed rows cannot be given a stride, so whole rows of blocks are sent at full
        // width. For example, rows 5 to 9 of a 16-high surface give top 4, bottom 12 and blockRows
        // 2, sending 2 pitches from block row 1. Bottom is clamped to Height, so a 2-high level
        // sends one block row of height 2.
        LONG bottom = std::min<LONG>((area.bottom + 3) / 4 * 4, static_cast<LONG>(surface.desc().Height));
        UINT blockRows = static_cast<UINT>((bottom - top + 3) / 4);
        glCompressedTexSubImage2D(storage.imageTarget, storage.level, 0, top,
                                  static_cast<GLsizei>(surface.desc().Width), bottom - top, f.internal,
                                  static_cast<GLsizei>(surface.pitch() * blockRows),
                                  surface.bits() + static_cast<size_t>(top / 4) * surface.pitch());
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface.pitch() / info.blockBytes));
    // ROW_LENGTH set from pitch makes GL step by the surface's pitch, starting at the area's
    // top-left pixel.
    BYTE const * start = surface.bits() + static_cast<size_t>(area.top) * surface.pitch() +
                         static_cast<size_t>(area.left) * info.blockBytes;
    glTexSubImage2D(storage.imageTarget, storage.level, area.left, area.top, area.right - area.left,
                    area.bottom - area.top, f.format, f.type, start);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLuint OpenGLBackend::framebufferFor(Storage const & color, Storage const & depth, Storage const * more,
                                     UINT moreCount) {
    // Each colour target's texture and place (level, face), then the depth renderbuffer.
    GlContext::FramebufferKey key{};
    // Slots 0 to 7 hold pairs of (texture name, level*16 + face code), one pair per colour target,
    // and slot 8 holds the depth renderbuffer. The face code is 0 for 2D and 1+face for cube
    // faces; for example, level 2 of face target POSITIVE_X+2 codes as 2*16+3 = 35.
    auto place = [&](size_t at, Storage const & s) {
        key[at] = s.texture ? s.texture->name : 0;
        key[at + 1] = static_cast<GLuint>(s.level) * 16 +
                      (s.imageTarget == GL_TEXTURE_2D ? 0 : 1 + (s.imageTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    };
    place(0, color);
    for (UINT i = 0; i < moreCount && i < 3; ++i) place(2 + 2 * i, more[i]);
    key[8] = depth.renderbuffer ? depth.renderbuffer->name : 0;
    // Framebuffers are cached per context by this key, and only complete ones are stored.
    auto found = context_->framebuffers.find(key);
    if (found != context_->framebuffers.end()) return found->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    context_->state.bindFramebuffer(GL_FRAMEBUFFER, fbo);
    auto attach = [](GLenum point, Storage const & s) {
        if (s.texture) glFramebufferTexture2D(GL_FRAMEBUFFER, point, s.imageTarget, s.texture->name, s.level);
    };
    attach(GL_COLOR_ATTACHMENT0, color);
    for (UINT i = 0; i < moreCount; ++i) attach(GL_COLOR_ATTACHMENT1 + i, more[i]);
    if (depth.renderbuffer) {
        GLenum point = depth.renderbuffer->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth.renderbuffer->name);
    }
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    // One draw buffer is set per attached colour target, in attachment order.
    glDrawBuffers(static_cast<GLsizei>(1 + moreCount), buffers);
    // An incomplete framebuffer is deleted and not cached. 0 tells the caller to fail, and a later
    // call builds it again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        context_->state.bindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    context_->framebuffers[key] = fbo;
    return fbo;
}

bool OpenGLBackend::bindRead(Storage const & storage) {
    // The storage becomes the only colour attachment with no depth, and shares the cache with draw
    // targets.
    GLuint fbo = framebufferFor(storage, Storage());
    if (!fbo) return false;
    context_->state.bindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

// The framebuffer of a set of targets; the last draw's is known without a search.
HRESULT OpenGLBackend::bindTargets(Surface * const * targets, UINT count, Surface * depthStencil) {
    // At most 4 colour targets are bound, and extra ones are ignored.
    count = std::min<UINT>(count, 4);
    bool same = context_->targetsKnown && count == lastTargetCount_ && depthStencil == lastDepth_ &&
                std::equal(targets, targets + count, lastTargets_);
    if (!same) {
        // Cleared first so that any early return below leaves no fast path pointing at the old
        // framebuffer.
        context_->targetsKnown = false;
        Storage color = targets[0] ? storageOf(*targets[0], true) : Storage();
        Storage more[3];
        UINT moreCount = 0;
        // Null targets after the first are skipped, so the extra targets are packed. For example,
        // {A, null, C} attaches C at attachment 1.
        for (UINT i = 1; i < count; ++i)
            if (targets[i]) more[moreCount++] = storageOf(*targets[i], true);
        Storage depth = depthStencil ? storageOf(*depthStencil, true) : Storage();
        // The first target must have GL texture storage. A null, memory-only or depth-renderbuffer
        // surface fails here.
        if (!color.texture) return D3DERR_INVALIDCALL;
        GLuint fbo = framebufferFor(color, depth, more, moreCount);
        if (!fbo) {
            consoleLine("Direct3D 9 (OpenGL): render target format not renderable");
            return D3DERR_INVALIDCALL;
        }
        // markRendered flags exactly these slots after colour draws, and unused entries stay null.
        std::fill(std::begin(renderedTextures_), std::end(renderedTextures_), nullptr);
        renderedTextures_[0] = color.texture;
        renderedSlots_[0] = color.slot;
        for (UINT i = 0; i < moreCount; ++i) {
            renderedTextures_[1 + i] = more[i].texture;
            renderedSlots_[1 + i] = more[i].slot;
        }
        std::copy(targets, targets + count, lastTargets_);
        lastTargetCount_ = count;
        lastDepth_ = depthStencil;
        lastFramebuffer_ = fbo;
        // Known only while every object it names lives: their ends forget it.
        context_->targetsKnown = !depthStencil || depth.exists();
    }
    context_->state.bindFramebuffer(GL_FRAMEBUFFER, lastFramebuffer_);
    return D3D_OK;
}

// The targets bound last hold newer pixels than their memory.
void OpenGLBackend::markRendered(bool color) {
    // A draw that writes no colour marks nothing, and depth renderbuffers are never marked.
    if (!color) return;
    for (size_t i = 0; i < 4; ++i)
        if (renderedTextures_[i]) renderedTextures_[i]->gpuNewer[renderedSlots_[i]] = 1;
}

GlBuffer * OpenGLBackend::bufferOf(Counted & object, BufferMemory const & memory) {
    auto * buffer = static_cast<GlBuffer *>(object.backendObject());
    if (buffer) return buffer;
    // The buffer is made at the memory's full size with all its bytes, so later updated calls only
    // write ranges.
    auto made = std::make_unique<GlBuffer>(context_, static_cast<GLsizeiptr>(memory.bytes().size()));
    context_->state.bindBuffer(GL_ARRAY_BUFFER, made->name);
    glBufferData(GL_ARRAY_BUFFER, made->size, memory.bytes().data(), GL_DYNAMIC_DRAW);
    buffer = made.get();
    object.setBackendObject(std::move(made));
    return buffer;
}

GlTexture * OpenGLBackend::stageTexture(IDirect3DBaseTexture9 * texture) {
    auto found = context_->stageTextures.find(texture);
    if (found != context_->stageTextures.end()) return found->second;
    // Not made with its texture (one GL cannot hold, or a pool without GL storage).
    TextureLevels * levels = textureOf(texture);
    Surface * level0 = levels ? levels->surface(0, 0) : nullptr;
    // Building level 0's storage with create makes the container's texture and registers it in
    // stageTextures for the next lookup.
    return level0 ? storageOf(*level0, true).texture : nullptr;
}

}  // namespace d3d9
}  // namespace platform

namespace platform {
namespace d3d9 {

// Making level 0's storage builds the GL texture for the whole texture at creation, filled from
// memory.
void OpenGLBackend::created(Surface & surface) { storageOf(surface, true); }

void OpenGLBackend::created(Texture & texture) {
    if (Surface * level0 = texture.surface(0, 0)) storageOf(*level0, true);
}

void OpenGLBackend::created(CubeTexture & texture) {
    if (Surface * level0 = texture.surface(0, 0)) storageOf(*level0, true);
}

// The GL object goes with what refers to it; draws make it again through
// stageTexture and bufferOf, with the memory's contents.
void OpenGLBackend::evicted(Counted & object) { object.setBackendObject(nullptr); }

// bufferOf makes no context current itself, so creation does it first.
void OpenGLBackend::created(VertexBuffer & buffer) {
    context_->makeCurrent();
    bufferOf(buffer, buffer);
}

void OpenGLBackend::created(IndexBuffer & buffer) {
    context_->makeCurrent();
    bufferOf(buffer, buffer);
}

}  // namespace d3d9
}  // namespace platform
