// Programs: generated ones for the fixed pipeline, one per key, and the
// linked pairs of compiled shaders.
#include "d3d9/gl_backend.h"
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

// A GL shader of `type` from `source`; 0 with GL's message in `log`.
GLuint compileShader(GLenum type, std::string const & source, std::string & log) {
    GLuint shader = glCreateShader(type);
    char const * text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure GL's log is copied through a 2048-byte buffer, so longer messages are cut. The
    // shader is deleted here, so a failed compile leaves nothing for the caller to free.
    if (!ok) {
        char message[2048] = {};
        glGetShaderInfoLog(shader, sizeof(message), nullptr, message);
        log = message;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Returns the program name, or 0 with the compile or link message left in log.
GLuint OpenGLBackend::link(StageSource vertex, StageSource fragment, std::string & log) {
    // What is compiled here goes after the link; a kept shader stays with its object.
    GLuint vs = vertex.compiled ? vertex.compiled : compileShader(GL_VERTEX_SHADER, vertex.text, log);
    // The fragment stage is not compiled once the vertex stage has failed, so log keeps the vertex
    // message and a kept fragment shader is not touched.
    GLuint fs = !vs ? 0 : fragment.compiled ? fragment.compiled : compileShader(GL_FRAGMENT_SHADER, fragment.text, log);
    // Only shaders compiled in this call are deleted. Shaders passed in as compiled belong to
    // their GlShader, and its destructor deletes them.
    auto release = [&] {
        if (vs && vs != vertex.compiled) glDeleteShader(vs);
        if (fs && fs != fragment.compiled) glDeleteShader(fs);
    };
    if (!vs || !fs) {
        release();
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // After the link the program keeps its executable, so both stages can be detached. The ones
    // compiled here are then freed by release at once, not when the program is deleted.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    release();
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char message[2048] = {};
        glGetProgramInfoLog(program, sizeof(message), nullptr, message);
        log = message;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

namespace {

// Names the program does not use give location -1, which GL's glUniform calls ignore.
void locate(Program & p, GlState & state) {
    GLuint n = p.name;
    p.worldViewProj = glGetUniformLocation(n, "uWorldViewProj");
    p.worldView = glGetUniformLocation(n, "uWorldView");
    p.viewport = glGetUniformLocation(n, "uViewport");
    p.halfPixel = glGetUniformLocation(n, "uHalfPixel");
    p.texMatrix = glGetUniformLocation(n, "uTexMatrix");
    p.ambient = glGetUniformLocation(n, "uAmbient");
    p.material = glGetUniformLocation(n, "uMaterial");
    p.fog = glGetUniformLocation(n, "uFog");
    p.tfactor = glGetUniformLocation(n, "uTFactor");
    p.stageConstant = glGetUniformLocation(n, "uStageConstant");
    p.fogColor = glGetUniformLocation(n, "uFogColor");
    p.alphaRef = glGetUniformLocation(n, "uAlphaRef");
    // Setting sampler uniforms needs the program current. Each uTexN the program declares reads
    // texture unit N, for N below kStages.
    state.useProgram(n);
    for (UINT i = 0; i < kStages; ++i) {
        GLint at = glGetUniformLocation(n, ("uTex" + std::to_string(i)).c_str());
        if (at >= 0) glUniform1i(at, static_cast<GLint>(i));
    }
}


}  // namespace

Program * OpenGLBackend::fixedFunctionProgram(DrawCall const & call, uint8_t const kinds[kStages]) {
    // The key is built in place; the map is searched only when it differs from the last draw's.
    FixedFunctionKey key;
    fixedFunctionKey(call.state, *call.declaration, kinds, key);
    // Consecutive draws with an equal key reuse the last program without a map lookup.
    if (lastFixedProgram_ && key == lastKey_) return lastFixedProgram_;
    auto found = programs_.find(key);
    if (found == programs_.end()) {
        FixedFunctionSource source = fixedFunctionSource(key);
        std::string log;
        Program program;
        program.name = link(source.vertex, source.fragment, log);
        // A failed build is neither stored nor cached as last, so every draw with this key tries
        // again and logs again.
        if (!program.name) {
            consoleLine("Direct3D 9 (OpenGL): a fixed-function program did not build: " + log);
            return nullptr;
        }
        // locate makes the new program current while it assigns sampler units.
        locate(program, context_->state);
        found = programs_.emplace(key, program).first;
    }
    lastKey_ = key;
    lastFixedProgram_ = &found->second;
    return lastFixedProgram_;
}

// The GlShader is made on first use and owned by the front object. Its id comes from
// nextShaderId_, and program keys and forgetShader name shaders by that id.
GlShader & OpenGLBackend::shaderObject(Counted & shader) {
    auto * object = static_cast<GlShader *>(shader.backendObject());
    if (!object) {
        auto made = std::make_unique<GlShader>(context_, nextShaderId_++);
        object = made.get();
        shader.setBackendObject(std::move(made));
    }
    return *object;
}

// A shader that never compiled owns no GL object. Otherwise its context is made current before the
// delete.
GlShader::~GlShader() {
    if (!compiled) return;
    context_->makeCurrent();
    glDeleteShader(compiled);
}

// The code is compiled as it is made, so that GL's refusal fails the
// creation rather than a draw; byte code without GLSL is drawn as it was.
HRESULT OpenGLBackend::compileCreated(Counted & shader, std::shared_ptr<ShaderCode const> const & code, bool vertex,
                                      std::string & refusal) {
    // The GlShader is made before the code check, so even a shader without GLSL gets an id for
    // program keys.
    GlShader & object = shaderObject(shader);
    if (!code) return D3D_OK;
    context_->makeCurrent();
    std::string log;
    GLuint compiled = compileShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, code->glsl, log);
    if (!compiled) {
        // An empty log becomes "no message". Trailing newlines and spaces are trimmed so the
        // message ends the console line.
        refusal = log.empty() ? std::string("no message") : log;
        while (!refusal.empty() && (refusal.back() == '\n' || refusal.back() == ' ')) refusal.pop_back();
        consoleLine(std::string("Direct3D 9 (OpenGL): a ") + (vertex ? "vertex" : "pixel") +
                    " shader did not compile: " + refusal);
        return D3DERR_INVALIDCALL;
    }
    // code and compiled are recorded only on success. stageOf later compares this code pointer to
    // decide whether the compiled object still matches.
    object.code = code;
    object.compiled = compiled;
    return D3D_OK;
}

HRESULT OpenGLBackend::created(VertexShader & shader, std::string & refusal) {
    return compileCreated(shader, shader.code(), true, refusal);
}
HRESULT OpenGLBackend::created(PixelShader & shader, std::string & refusal) {
    return compileCreated(shader, shader.code(), false, refusal);
}

OpenGLBackend::StageSource OpenGLBackend::stageOf(Counted & shader, ShaderCode const & code,
                                                  std::string const & text) {
    GlShader & object = shaderObject(shader);
    // The code may have been replaced since (Shader::setCode), or an epilogue added.
    bool same = object.compiled && object.code.get() == &code && (&text == &code.glsl || text == code.glsl);
    return StageSource{text, same ? object.compiled : 0};
}

// Each (vertex, pixel) id pair is logged once. Mixed programs pass 0 for the fixed half, and
// forgetShader drops a departing shader's pairs.
void OpenGLBackend::reportLinkFailure(uint32_t vertex, uint32_t pixel, std::string const & log) {
    if (reportedLinkFailures_.insert({vertex, pixel}).second)
        consoleLine("Direct3D 9 (OpenGL): a shader program did not link: " + log);
}

// dynamic_cast gives null for a missing backend object or any non-shader one, so those return
// without work.
void OpenGLBackend::destroyed(Counted & object) {
    // Only shaders need telling: every other object of the backend dies with its resource.
    if (auto * shader = dynamic_cast<GlShader *>(object.backendObject())) forgetShader(shader->id);
}

// Programs that use a shader that goes.
void OpenGLBackend::forgetShader(uint32_t id) {
    // Three caches are scanned: linked pairs, logged link failures and mixed programs. Entries
    // whose link failed are stored with name 0, so only nonzero names are deleted, and the state
    // tracker forgets each name before deletion.
    context_->makeCurrent();
    for (auto it = shaderPrograms_.begin(); it != shaderPrograms_.end();) {
        if (it->first.vertex == id || it->first.pixel == id) {
            context_->state.forgetProgram(it->second.name);
            if (it->second.name) glDeleteProgram(it->second.name);
            it = shaderPrograms_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = reportedLinkFailures_.begin(); it != reportedLinkFailures_.end();)
        it = it->first == id || it->second == id ? reportedLinkFailures_.erase(it) : std::next(it);
    for (auto it = mixedPrograms_.begin(); it != mixedPrograms_.end();) {
        if (it->first.shader == id) {
            context_->state.forgetProgram(it->second.name);
            if (it->second.name) glDeleteProgram(it->second.name);
            // Without this reset, the mixed-program fast path would point into the erased entry.
            // Fixed-function programs name no shader, so their cache is left alone.
            if (lastMixedProgram_ == &it->second) lastMixedProgram_ = nullptr;
            it = mixedPrograms_.erase(it);
        } else {
            ++it;
        }
    }
}

// The register files, the vertex shader's half-pixel offset and the samplers of a compiled shader.
void OpenGLBackend::locateShader(Program & program, ShaderCode const & code) {
    // glUniform1iv below writes to the current program, so this one must be bound first.
    GLuint n = program.name;
    context_->state.useProgram(n);
    program.vsConstants = glGetUniformLocation(n, "VSConstants");
    program.psConstants = glGetUniformLocation(n, "PSConstants");
    // The compiled vertex shader's half-pixel offset (shader/compiler.h).
    GLint fixup = glGetUniformLocation(n, "PosFixup");
    // halfPixel changes only when the shader declares PosFixup. Otherwise it keeps whatever locate
    // set, or its default.
    if (fixup >= 0) program.halfPixel = fixup;
    // Array sizes: the registers the shader declares, and how many elements
    // the program keeps of each sampler array.
    std::vector<std::pair<std::string, GLint>> arrays;
    GLint count = 0;
    glGetProgramiv(n, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        // GL ends the name within 256 bytes and reports arrays as "name[0]". Comparing 11
        // characters therefore matches both "VSConstants" and "VSConstants[0]"; for example, size
        // 8 sets vsCount to 8.
        glGetActiveUniform(n, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (std::strncmp(name, "VSConstants", 11) == 0) program.vsCount = size;
        if (std::strncmp(name, "PSConstants", 11) == 0) program.psCount = size;
        size_t length = std::strlen(name);
        // Array names are kept without the "[0]" suffix so they compare with code.samplers' names.
        // For example, "s[0]" of size 4 is stored as ("s", 4).
        if (size > 1 && length > 3 && std::strcmp(name + length - 3, "[0]") == 0)
            arrays.emplace_back(std::string(name, length - 3), size);
    }
    // An array's element i reads the unit after its first's by i, as far
    // as the stages of its kind go: the pixel ones, or up to the last
    // vertex one.
    for (auto const & sampler : code.samplers) {
        GLint at = glGetUniformLocation(n, sampler.first.c_str());
        if (at < 0) continue;
        GLint elements = 1;
        for (auto const & array : arrays)
            if (array.first == sampler.first) elements = array.second;
        GLint const first = static_cast<GLint>(sampler.second);
        // A first unit below kPixelSamplers marks a pixel sampler, limited to kPixelSamplers;
        // otherwise the limit is kSamplers. For example, a 4-element pixel array starting two
        // units below kPixelSamplers gets only 2 units.
        GLint const end = first < static_cast<GLint>(kPixelSamplers) ? kPixelSamplers : static_cast<GLint>(kSamplers);
        std::vector<GLint> units;
        for (GLint i = 0; i < elements && first + i < end; ++i) units.push_back(first + i);
        // When first is at or past the limit no unit fits, and the uniform is left as is.
        if (!units.empty()) glUniform1iv(at, static_cast<GLsizei>(units.size()), units.data());
    }
}

Program * OpenGLBackend::shaderProgram(VertexShader & vertexShader, PixelShader & pixelShader, uint32_t epilogue) {
    PairKey key{shaderObject(vertexShader).id, shaderObject(pixelShader).id, epilogue};
    auto found = shaderPrograms_.find(key);
    // A failed link is cached with name 0, so the pair returns null without relinking on every
    // draw.
    if (found != shaderPrograms_.end()) return found->second.name ? &found->second : nullptr;
    Program & program = shaderPrograms_[key];
    ShaderCode const & vertex = *vertexShader.code();
    ShaderCode const & pixel = *pixelShader.code();
    // vertexFog tells withPixelEpilogue whether the vertex shader writes FOG0.
    std::vector<std::string> written = shaderVaryings(vertex.glsl, true);
    bool vertexFog = std::find(written.begin(), written.end(), "FOG0") != written.end();
    std::string log;
    std::string const fragment = withPixelEpilogue(pixel.glsl, epilogue, vertexFog);
    // The vertex stage can reuse its kept compile. The fragment stage does so only if the epilogue
    // left its text unchanged.
    program.name = link(stageOf(vertexShader, vertex, vertex.glsl), stageOf(pixelShader, pixel, fragment), log);
    if (!program.name) {
        reportLinkFailure(key.vertex, key.pixel, log);
        return nullptr;
    }
    program.fixedUniforms = false;
    // The epilogue's fog and alpha values.
    if (epilogue) locate(program, context_->state);
    // This runs after locate, so a PosFixup location replaces uHalfPixel's in halfPixel.
    locateShader(program, vertex);
    locateShader(program, pixel);
    return &program;
}

Program * OpenGLBackend::mixedProgram(DrawCall const & call, uint8_t const kinds[kStages], Counted & shader,
                                      ShaderCode const & code, bool vertex, uint32_t epilogue) {
    MixedKey key{shaderObject(shader).id, {}, epilogue};
    // Only the half the shader does not supply enters the fixed key. A vertex shader pairs with
    // the fixed pixel half, a pixel shader with the fixed vertex half, and the key also holds the
    // shader id and the epilogue.
    fixedFunctionKey(call.state, *call.declaration, kinds, key.key, vertex ? FixedHalves::Pixel : FixedHalves::Vertex);
    if (lastMixedProgram_ && key == lastMixedKey_) return lastMixedProgram_;
    auto found = mixedPrograms_.find(key);
    if (found == mixedPrograms_.end()) {
        // The fixed half is generated against the shader's varyings so the two stages' interfaces
        // match.
        std::vector<std::string> varyings = shaderVaryings(code.glsl, vertex);
        // Vertex fog after a pixel shader blends by the factor the vertex half computes.
        bool vertexFog = !vertex && epilogueReadsVertexFog(epilogue);
        // Adding FOG0 makes the generated fixed vertex half write the fog factor the epilogue
        // reads.
        if (vertexFog && std::find(varyings.begin(), varyings.end(), "FOG0") == varyings.end())
            varyings.push_back("FOG0");
        FixedFunctionSource source = fixedFunctionSource(key.key, varyings);
        Program program;
        std::string log;
        if (vertex) {
            program.name = link(stageOf(shader, code, code.glsl), StageSource{source.fragment}, log);
        } else {
            std::string const fragment = withPixelEpilogue(code.glsl, epilogue, vertexFog);
            program.name = link(StageSource{source.vertex}, stageOf(shader, code, fragment), log);
        }
        // Stored even after a failed link, with name 0, so a failing combination is not relinked
        // each draw. In that case the fast path is left unchanged.
        found = mixedPrograms_.emplace(key, program).first;
        if (!program.name) {
            // 0 stands for the fixed-function half in the reported pair.
            reportLinkFailure(vertex ? key.shader : 0, vertex ? 0 : key.shader, log);
        } else {
            locate(found->second, context_->state);
            locateShader(found->second, code);
        }
    }
    if (!found->second.name) return nullptr;
    lastMixedKey_ = key;
    lastMixedProgram_ = &found->second;
    return lastMixedProgram_;
}

}  // namespace d3d9
}  // namespace platform
