// A draw: each group of Direct3D state compared with what was last sent, GL's
// own state through its copy, uniforms only when their values changed.
#include "d3d9/gl_backend.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

// Gathers a group's values; true when they differ from the copy, which then takes them.
template <size_t N>
bool changed(std::array<DWORD, N> & copy, std::array<DWORD, N> const & now, bool known) {
    // When known is false, the copy takes the values and the group is always reported as changed.
    if (known && copy == now) return false;
    copy = now;
    return true;
}

}  // namespace

// Each of the four groups is compared as one DWORD array with its copy, and GL is touched only for
// groups that differ. When groupsKnown_ is false, every group is sent; it is set true for later
// draws.
void OpenGLBackend::applyState(DrawCall const & call) {
    GlState & gl = context_->state;
    DWORD const * rs = call.state.renderStates;
    D3DVIEWPORT9 const & vp = call.state.viewport;
    RECT const & s = call.state.scissor;
    bool known = groupsKnown_;
    groupsKnown_ = true;

    // MinZ and MaxZ are compared by their bits. The scissor rectangle is part of the key even
    // while the test is off.
    if (changed(viewportScissor_,
                {vp.X, vp.Y, vp.Width, vp.Height, bitsOf(vp.MinZ), bitsOf(vp.MaxZ), rs[D3DRS_SCISSORTESTENABLE],
                 static_cast<DWORD>(s.left), static_cast<DWORD>(s.top), static_cast<DWORD>(s.right),
                 static_cast<DWORD>(s.bottom)},
                known)) {
        // The scissor box is sent only when the test is enabled; when the test is off the old box
        // is left as it is.
        gl.viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                    static_cast<GLsizei>(vp.Height));
        gl.depthRange(vp.MinZ, vp.MaxZ);
        gl.enable(GlState::ScissorTest, rs[D3DRS_SCISSORTESTENABLE] != 0);
        if (rs[D3DRS_SCISSORTESTENABLE]) {
            // The rectangle may reach the integer limits: what lies left of or
            // above the target goes, and the box ends where the rectangle does.
            GLint left = std::max<LONG>(s.left, 0), top = std::max<LONG>(s.top, 0);
            // The widths are computed in 64 bits, so a right edge near LONG_MAX cannot overflow,
            // and a right edge left of the clamped left edge gives 0. For example, left -5 and
            // right 100 give a box at 0 with width 100.
            gl.scissor(left, top, static_cast<GLsizei>(std::max<INT64>(0, INT64(s.right) - left)),
                       static_cast<GLsizei>(std::max<INT64>(0, INT64(s.bottom) - top)));
        }
    }

    // Whether a depth-stencil surface is bound is part of the key, so attaching or dropping one
    // resends this whole group.
    if (changed(depthStencil_,
                {call.depthStencil != nullptr, rs[D3DRS_ZENABLE], rs[D3DRS_ZFUNC], rs[D3DRS_ZWRITEENABLE],
                 rs[D3DRS_STENCILENABLE], rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK], rs[D3DRS_STENCILWRITEMASK],
                 rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL], rs[D3DRS_STENCILPASS],
                 rs[D3DRS_TWOSIDEDSTENCILMODE], rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL],
                 rs[D3DRS_CCW_STENCILZFAIL], rs[D3DRS_CCW_STENCILPASS], 0},
                known)) {
        // Depth testing needs a bound surface and any Z mode but D3DZB_FALSE. Depth writes are off
        // whenever testing is off.
        bool depth = call.depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        gl.enable(GlState::DepthTest, depth);
        gl.depthFunc(compareFunction(rs[D3DRS_ZFUNC]));
        gl.depthMask(depth && rs[D3DRS_ZWRITEENABLE]);
        bool stencil = rs[D3DRS_STENCILENABLE] && call.depthStencil;
        gl.enable(GlState::StencilTest, stencil);
        if (stencil) {
            GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
            GLuint mask = rs[D3DRS_STENCILMASK];
            // Front faces are the clockwise ones, as in Direct3D; the back
            // faces have their own test only in two-sided mode.
            bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
            // Face 0 is the front and face 1 the back. Outside two-sided mode the back faces
            // repeat the front faces' function and operations.
            gl.stencilFunc(0, compareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
            gl.stencilOp(0, stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
                         stencilOperation(rs[D3DRS_STENCILPASS]));
            gl.stencilFunc(1, compareFunction(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
            gl.stencilOp(1, stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                         stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                         stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
            gl.stencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }

    // The colour write mask is part of this group and is sent even when blending is off.
    if (changed(blend_,
                {rs[D3DRS_ALPHABLENDENABLE], rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], rs[D3DRS_BLENDOP],
                 rs[D3DRS_SEPARATEALPHABLENDENABLE], rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA],
                 rs[D3DRS_BLENDOPALPHA], rs[D3DRS_BLENDFACTOR], rs[D3DRS_COLORWRITEENABLE], 0},
                known)) {
        gl.colorMask(rs[D3DRS_COLORWRITEENABLE]);
        gl.enable(GlState::Blend, rs[D3DRS_ALPHABLENDENABLE] != 0);
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
            // The "both" factors set the destination from the source.
            if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
            // With BOTHINVSRCALPHA, the source factor becomes INVSRCALPHA and the destination
            // factor becomes SRCALPHA, whatever DESTBLEND holds.
            if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
            // Without separate alpha blending, alpha uses the colour factors and the colour
            // operation.
            DWORD srcA = src, dstA = dst, opA = rs[D3DRS_BLENDOP];
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                srcA = rs[D3DRS_SRCBLENDALPHA];
                dstA = rs[D3DRS_DESTBLENDALPHA];
                opA = rs[D3DRS_BLENDOPALPHA];
            }
            gl.blendFunc(blendFactor(src, false), blendFactor(dst, false), blendFactor(srcA, true),
                         blendFactor(dstA, true));
            gl.blendEquation(blendEquation(rs[D3DRS_BLENDOP]), blendEquation(opA));
            gl.blendColor(rs[D3DRS_BLENDFACTOR]);
        }
    }

    if (changed(raster_,
                {rs[D3DRS_CULLMODE], rs[D3DRS_FILLMODE], rs[D3DRS_POINTSIZE], rs[D3DRS_SLOPESCALEDEPTHBIAS],
                 rs[D3DRS_DEPTHBIAS]},
                known)) {
        // Both biases are float bits stored in DWORDs. Any nonzero value enables polygon offset,
        // and the constant bias is scaled by 2^24-1; a bias of 0.0001 gives about 1677.7 units.
        float slope = asFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]), bias = asFloat(rs[D3DRS_DEPTHBIAS]);
        bool offset = slope != 0.0f || bias != 0.0f;
        gl.enable(GlState::PolygonOffsetFill, offset);
        if (offset) gl.polygonOffset(slope, bias * 16777215.0f);
        DWORD cull = rs[D3DRS_CULLMODE];
        // D3DCULL_CW culls GL front faces and D3DCULL_CCW culls back faces. Any other mode turns
        // culling off.
        gl.enable(GlState::CullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
        if (cull == D3DCULL_CW) gl.cullFace(GL_FRONT);
        if (cull == D3DCULL_CCW) gl.cullFace(GL_BACK);
        gl.polygonMode(rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                       : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                  : GL_FILL);
        // The point size is at least 1, so a stored 0 or a negative size gives 1.
        gl.pointSize(std::max(1.0f, asFloat(rs[D3DRS_POINTSIZE])));
    }
}

void OpenGLBackend::applySampler(unsigned unit, GlTexture & texture, DWORD const * sampler) {
    // The sampler states are cached on the texture, not on the unit. The early return leaves the
    // active unit alone, and the texture must already be bound on this unit.
    if (texture.samplerSet && std::equal(sampler, sampler + kSamplerStates, texture.sampler.begin())) return;
    context_->state.activeTexture(unit);   // where the texture is bound
    std::copy(sampler, sampler + kSamplerStates, texture.sampler.begin());
    texture.samplerSet = true;
    GLenum target = texture.target;
    DWORD minFilter = sampler[D3DSAMP_MINFILTER], mipFilter = sampler[D3DSAMP_MIPFILTER];
    // The anisotropic filter and the other filters that are neither point nor none count as
    // linear.
    bool linear = minFilter != D3DTEXF_POINT && minFilter != D3DTEXF_NONE;
    GLenum min = linear ? GL_LINEAR : GL_NEAREST;
    // The mip filter is used only when the texture has more than one level. With linear min and
    // mip filters and 5 levels, the min filter is GL_LINEAR_MIPMAP_LINEAR.
    if (texture.levels > 1 && mipFilter == D3DTEXF_POINT)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (texture.levels > 1 && mipFilter != D3DTEXF_NONE)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    DWORD magFilter = sampler[D3DSAMP_MAGFILTER];
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                    magFilter == D3DTEXF_POINT || magFilter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSU])));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSV])));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSW])));
    float border[4];
    colorOf(sampler[D3DSAMP_BORDERCOLOR], border);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    // The largest level sampled is the base level in GL.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL,
                    static_cast<GLint>(std::min<DWORD>(sampler[D3DSAMP_MAXMIPLEVEL], texture.levels - 1)));
    glTexParameterf(target, GL_TEXTURE_LOD_BIAS, asFloat(sampler[D3DSAMP_MIPMAPLODBIAS]));
    // Set only when the context has anisotropy. Filters other than anisotropic get 1, and
    // MAXANISOTROPY 0 is raised to 1.
    if (context_->anisotropy) {
        float anisotropy = minFilter == D3DTEXF_ANISOTROPIC ? static_cast<float>(std::max<DWORD>(1, sampler[D3DSAMP_MAXANISOTROPY])) : 1.0f;
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

// Textures of the stages (compiled shaders: of the samplers, a vertex
// shader's too), and their kinds for the fixed pipeline.
void OpenGLBackend::applyTextures(DeviceState const & state, uint8_t kinds[kStages]) {
    GlState & gl = context_->state;
    // The texture found for a key is cached per unit. The lookup runs again when the key changes,
    // or when a key is set but the last lookup found nothing.
    for (UINT i = 0; i < kSamplers; ++i) {
        IDirect3DBaseTexture9 * key = state.textures[i];
        GlTexture * texture = context_->stageObjects[i];
        if (key != context_->stageKeys[i] || (key && !texture)) {
            texture = key ? stageTexture(key) : nullptr;
            context_->stageKeys[i] = key;
            context_->stageObjects[i] = texture;
        }
        // An empty unit gets texture 0 on its 2D target, and its kind stays whatever the caller
        // put there.
        if (!texture) {
            gl.bindTexture(i, GL_TEXTURE_2D, 0);
            continue;
        }
        gl.bindTexture(i, texture->target, texture->name);
        applySampler(i, *texture, state.samplerStates[i]);
        // Kind 2 is a cube map and 1 any other target; units at or above kStages get no kind.
        if (i < kStages) kinds[i] = texture->target == GL_TEXTURE_CUBE_MAP ? 2 : 1;
    }
}

namespace {

// Registers the program reads, sent when they differ from what it holds.
void sendConstants(GLint location, GLint declared, UINT available, std::vector<float> const & registers,
                   std::vector<float> & sent) {
    // A negative location means the program has no such uniform.
    if (location < 0) return;
    // declared 8 with available 256 gives 32 floats, or 8 vec4 registers; registers must hold at
    // least that many floats.
    size_t floats = static_cast<size_t>(std::min<GLint>(declared, static_cast<GLint>(available))) * 4;
    // The comparison is bytewise against what this program last got, so -0 and 0 count as
    // different. A zero count with nothing sent yet returns without a call.
    if (sent.size() == floats && std::memcmp(sent.data(), registers.data(), floats * sizeof(float)) == 0) return;
    sent.assign(registers.begin(), registers.begin() + static_cast<std::ptrdiff_t>(floats));
    glUniform4fv(location, static_cast<GLsizei>(floats / 4), registers.data());
}

}  // namespace

// Each program records the version of each value it last got. A value is sent only when that
// record differs from the backend's current version, so switching programs resends only what this
// one has not seen.
void OpenGLBackend::applyUniforms(Program & program, DeviceState const & state) {
    D3DVIEWPORT9 const & vp = state.viewport;
    viewport_.take(vp);
    // Read before the update below, so true means this program already has the current viewport.
    bool viewportSent = program.sentViewport == viewport_.version;
    program.sentViewport = viewport_.version;
    sendConstants(program.vsConstants, program.vsCount, kVertexShaderConstants, state.vertexConstants, program.vsSent);
    sendConstants(program.psConstants, program.psCount, kPixelShaderConstants, state.pixelConstants, program.psSent);
    // Shader programs get only the half-pixel offset and, with an epilogue, the fixed fog and
    // alpha values.
    if (!program.fixedUniforms) {
        if (program.halfPixel >= 0 && !viewportSent)
            glUniform2f(program.halfPixel, 1.0f / vp.Width, -1.0f / vp.Height);
        // A pixel epilogue's fog and alpha values.
        if (program.fog >= 0 || program.fogColor >= 0 || program.alphaRef >= 0) applyFixedValues(program, state);
        return;
    }
    // An 800x600 viewport sends scale 2/800 = 0.0025 and 2/600 ≈ 0.00333, and a half pixel of
    // 1/800 and -1/600.
    if (!viewportSent) {
        glUniform4f(program.viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y), 2.0f / vp.Width,
                    2.0f / vp.Height);
        // Direct3D samples at pixel centres a half pixel off GL's.
        glUniform2f(program.halfPixel, 1.0f / vp.Width, -1.0f / vp.Height);
    }

    // The products are computed once per change of any of the three matrices and shared by all
    // programs.
    if (transforms_.take({state.transform(D3DTS_WORLD), state.transform(D3DTS_VIEW),
                          state.transform(D3DTS_PROJECTION)})) {
        worldView_ = multiply(transforms_.value.world, transforms_.value.view);
        worldViewProjection_ = multiply(worldView_, transforms_.value.projection);
    }
    if (program.sentTransforms != transforms_.version) {
        program.sentTransforms = transforms_.version;
        // Row vectors times Direct3D's matrices: the same floats read column-major.
        glUniformMatrix4fv(program.worldViewProj, 1, GL_FALSE, &worldViewProjection_.m[0][0]);
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, &worldView_.m[0][0]);
    }
    // Texture matrices are gathered only for programs that declare them; the uniform takes all
    // kStages matrices at once.
    if (program.texMatrix >= 0) {
        std::array<D3DMATRIX, kStages> matrices;
        for (UINT i = 0; i < kStages; ++i) matrices[i] = state.transform(D3DTS_TEXTURE0 + i);
        textureMatrices_.take(matrices);
        if (program.sentTextureMatrices != textureMatrices_.version) {
            program.sentTextureMatrices = textureMatrices_.version;
            glUniformMatrix4fv(program.texMatrix, kStages, GL_FALSE, &textureMatrices_.value[0].m[0][0]);
        }
    }

    // A fixed-function program always gets its fixed values.
    applyFixedValues(program, state);
}

void OpenGLBackend::applyFixedValues(Program & program, DeviceState const & state) {
    DWORD const * rs = state.renderStates;
    // Several of these uniforms may be absent from a program; GL ignores a glUniform at location
    // -1.
    vertexValues_.take({rs[D3DRS_AMBIENT], rs[D3DRS_FOGSTART], rs[D3DRS_FOGEND], rs[D3DRS_FOGDENSITY], state.material});
    if (program.sentVertexValues != vertexValues_.version) {
        program.sentVertexValues = vertexValues_.version;
        FixedVertexValues const & v = vertexValues_.value;
        float c[4];
        colorOf(v.ambient, c);
        glUniform4fv(program.ambient, 1, c);
        D3DMATERIAL9 const & m = v.material;
        D3DCOLORVALUE const material[4] = {m.Diffuse, m.Ambient, m.Specular, m.Emissive};
        glUniform4fv(program.material, 4, &material[0].r);
        // The fog start, end and density are float bits stored in DWORDs.
        glUniform3f(program.fog, asFloat(v.fogStart), asFloat(v.fogEnd), asFloat(v.fogDensity));
    }

    // Only the low 8 bits of the alpha reference are kept, so 0x180 gives 128, which is sent as a
    // float.
    FixedPixelValues pixel{rs[D3DRS_TEXTUREFACTOR], rs[D3DRS_FOGCOLOR], rs[D3DRS_ALPHAREF] & 0xFF, {}};
    for (UINT i = 0; i < kStages; ++i) pixel.stageConstants[i] = state.stageStates[i][D3DTSS_CONSTANT];
    pixelValues_.take(pixel);
    if (program.sentPixelValues != pixelValues_.version) {
        program.sentPixelValues = pixelValues_.version;
        FixedPixelValues const & p = pixelValues_.value;
        float c[4];
        colorOf(p.textureFactor, c);
        glUniform4fv(program.tfactor, 1, c);
        colorOf(p.fogColor, c);
        glUniform4fv(program.fogColor, 1, c);
        // Stage constants are sent only when the program declares them.
        if (program.stageConstant >= 0) {
            float constants[kStages * 4];
            for (UINT i = 0; i < kStages; ++i) colorOf(p.stageConstants[i], constants + i * 4);
            glUniform4fv(program.stageConstant, kStages, constants);
        }
        glUniform1f(program.alphaRef, static_cast<float>(p.alphaRef));
    }
}

// Vertex input: every element of the declaration from its stream. A draw
// with the same layout, buffers and offsets as the last one sets nothing.
void OpenGLBackend::applyVertexInput(DrawCall const & call) {
    GlState & gl = context_->state;
    if (call.userVertices) {
        // Orphaned every draw: the data the draw holds, without waiting for
        // the last one. Only the vertices it reads, from the first: the draw
        // counts its vertices from there.
        UINT64 begin = static_cast<UINT64>(call.firstVertex) * call.userStride;
        UINT64 end = call.streams[0].available;
        gl.bindBuffer(GL_ARRAY_BUFFER, context_->streamVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(end > begin ? end - begin : 0),
                     call.userVertices + begin, GL_STREAM_DRAW);
    }
    std::vector<Attribute> & attributes = attributeScratch_;
    attributes.clear();
    for (D3DVERTEXELEMENT9 const & e : call.declaration->elements()) {
        // Stream 0xFF marks the end of the declaration.
        if (e.Stream == 0xFF) break;
        int location = attributeLocation(e.Usage, e.UsageIndex);
        AttributeFormat format = attributeFormat(e.Type);
        // Elements with no location for their usage, or with an unsupported type, are skipped.
        if (location < 0 || format.size == 0) continue;
        Attribute a{static_cast<GLuint>(location), 0, 0, 0, e.Type};
        if (call.userVertices) {
            // User vertices feed only stream 0. Offsets are from the buffer's start, which already
            // is the first vertex.
            if (e.Stream != 0) continue;
            a.buffer = context_->streamVertices;
            a.stride = static_cast<GLsizei>(call.userStride);
            a.offset = e.Offset;
        } else {
            StreamBinding const & binding = call.state.streams[e.Stream];
            auto * vb = static_cast<VertexBuffer *>(binding.buffer);
            // A stream with no buffer bound contributes no attributes.
            if (!vb) continue;
            a.buffer = bufferOf(*vb, *vb)->name;
            a.stride = static_cast<GLsizei>(binding.stride);
            a.offset = static_cast<GLintptr>(binding.offset) + e.Offset;
        }
        attributes.push_back(a);
    }
    // Cached bindings may name deleted buffers, so the first 16 attributes are disabled and the
    // cache is emptied to force a full rebind.
    if (context_->buffersDeleted) {
        context_->buffersDeleted = false;
        for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
        boundAttributes_.clear();
    }
    // The lists must match in order as well, so the same attributes listed in a different order
    // are set again.
    if (attributes == boundAttributes_) return;
    GLuint enabled = 0;
    for (Attribute const & a : attributes) {
        AttributeFormat format = attributeFormat(a.type);
        // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call.
        gl.bindBuffer(GL_ARRAY_BUFFER, a.buffer);
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, format.size, format.type, format.normalized, a.stride,
                              reinterpret_cast<void const *>(a.offset));
        // Stride 0: every vertex reads the first, as instance 0 does (GL would take 0 as tightly packed).
        glVertexAttribDivisor(a.location, a.stride == 0 ? 1 : 0);
        // A bitmask of the locations used now; locations must stay below 32.
        enabled |= 1u << a.location;
    }
    // Attributes enabled by the last draw but unused by this one are disabled.
    for (Attribute const & a : boundAttributes_)
        if (!(enabled & (1u << a.location))) glDisableVertexAttribArray(a.location);
    boundAttributes_ = attributes;
}

// The order matters: targets, state, then textures, which fill the kinds the program choice reads.
// Uniforms come after useProgram because glUniform writes to the current program, and vertex input
// comes last before the draw.
HRESULT OpenGLBackend::draw(DrawCall const & call) {
    context_->makeCurrent();
    HRESULT hr = bindTargets(call.targets, call.targetCount, call.depthStencil);
    if (FAILED(hr)) return hr;
    applyState(call);
    DeviceState const & state = call.state;
    uint8_t kinds[kStages] = {};
    applyTextures(state, kinds);

    // A shader without code is drawn as if unset: its half of the pipeline is the fixed one.
    auto * vertexShader = static_cast<VertexShader *>(state.vertexShader);
    auto * pixelShader = static_cast<PixelShader *>(state.pixelShader);
    ShaderCode const * vertexCode = vertexShader ? vertexShader->code().get() : nullptr;
    ShaderCode const * pixelCode = pixelShader ? pixelShader->code().get() : nullptr;
    if (((vertexShader && !vertexCode) || (pixelShader && !pixelCode)) && !warnedNoShaderCode_) {
        warnedNoShaderCode_ = true;
        consoleLine("Direct3D 9 (OpenGL): a shader without GLSL code is drawn with the fixed-function pipeline in "
                    "its place");
    }
    // After a pixel shader: the alpha test, and fog unless a ps_3_0 shader fogs itself.
    uint32_t epilogue = 0;
    if (pixelCode) {
        auto const & compiled = pixelShader->compiled();
        // The shader's version token keeps the major version in bits 8 to 15: 0xFFFF0300 gives 3,
        // so it fogs itself, while 0xFFFF0200 gives 2.
        bool shaderFogs = compiled && !compiled->function.empty() && ((compiled->function[0] >> 8) & 0xFF) >= 3;
        epilogue = pixelEpilogueKey(state, shaderFogs);
    }
    // Code that does not build is an error, never a silent draw of something else.
    Program * program = vertexCode && pixelCode ? shaderProgram(*vertexShader, *pixelShader, epilogue)
                        : vertexCode            ? mixedProgram(call, kinds, *vertexShader, *vertexCode, true, 0)
                        : pixelCode             ? mixedProgram(call, kinds, *pixelShader, *pixelCode, false, epilogue)
                                                : fixedFunctionProgram(call, kinds);
    // State and textures are already applied by then, but nothing is drawn.
    if (!program) return D3DERR_INVALIDCALL;
    context_->state.useProgram(program->name);
    applyUniforms(*program, state);
    applyVertexInput(call);

    GLenum mode = primitiveMode(call.primitiveType);
    GLsizei count = static_cast<GLsizei>(call.vertexCount);
    if (!call.indexed) {
        glDrawArrays(mode, call.baseVertex, count);
    } else {
        UINT size = call.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        GLenum type = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        GLintptr offset;
        if (call.userIndices) {
            context_->state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, context_->streamIndices);
            // Here vertexCount is the number of indices uploaded, at 2 or 4 bytes each.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * size, call.userIndices,
                         GL_STREAM_DRAW);
            offset = 0;
        } else {
            // An indexed draw without user indices needs an index buffer set in the state.
            auto * ib = static_cast<IndexBuffer *>(state.indices);
            context_->state.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferOf(*ib, *ib)->name);
            // startIndex 6 with 16-bit indices gives a byte offset of 12.
            offset = static_cast<GLintptr>(call.startIndex) * size;
        }
        // The uploaded vertices start at firstVertex, so a base of -firstVertex maps index 12 with
        // firstVertex 10 to vertex 2 in the buffer.
        GLint base = call.userVertices ? -static_cast<GLint>(call.firstVertex) : call.baseVertex;
        glDrawElementsBaseVertex(mode, count, type, reinterpret_cast<void const *>(offset), base);
    }
    markRendered(true);
    return checkCall("drawing");
}

}  // namespace d3d9
}  // namespace platform
