// The effect's shaders: compiled when the effect is created, handed to the
// device as shader objects, and fed by each pass through the device's own
// calls (shaders, constant registers, textures and sampler states).
#include "d3d9/hooks.h"
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/effect_failures.h"
#include "d3dx9/effect/effect_shader_rewrite.h"
#include "d3dx9/effect/effect_values.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace platform {
namespace d3dx9 {
namespace effect {

namespace {

// What a VertexShader / PixelShader assignment compiles: inline, or through
// a shader parameter.
struct ShaderRequest {
    std::string profile;
    std::string entry;
    std::vector<std::string> arguments;
};

// A name of the compiled shader as the effect has it: without the prefixes
// of a parameter's own copy's register ("fxu_") and of a renamed reserved
// word, at each member.
std::string effectPath(std::string const & path) {
    std::string out;
    size_t at = 0;
    while (at <= path.size()) {
        size_t dot = path.find('.', at);
        std::string part = path.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (out.empty() && at == 0 && part.compare(0, 4, "fxu_") == 0) part.erase(0, 4);
        size_t const prefix = sizeof kReservedPrefix - 1;
        if (part.compare(0, prefix, kReservedPrefix) == 0) part.erase(0, prefix);
        out += (at ? "." : "") + part;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return out;
}

// The device's refusal of a shader's code as compile errors at the entry
// function: a line for each error of the backend's compiler (each line of
// its message when none says error), without its place in the generated
// text, which the effect's author never sees.
std::string refusalMessages(TokenList const & tokens, Model const & model, ShaderRequest const & request,
                            std::string const & refusal) {
    std::string file;
    int line = 0;
    for (SourcePiece const & piece : model.source) {
        if (piece.kind != SourcePiece::Function || tokens.textAt(piece.nameAt) != request.entry) continue;
        Token const name = tokens[piece.nameAt];
        file = std::string(name.file);
        line = name.line;
        break;
    }
    // A leading place of digits, colons and brackets ("0:12(5): "), then "error: ".
    auto cut = [](std::string text) {
        size_t const colon = text.find(": ");
        if (colon != std::string::npos && colon > 0 && text.find_first_not_of("0123456789:()") >= colon)
            text.erase(0, colon + 2);
        for (char const * word : {"error: ", "ERROR: "})
            if (text.compare(0, std::strlen(word), word) == 0) text.erase(0, std::strlen(word));
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        return text;
    };
    std::vector<std::string> lines, errors;
    for (size_t at = 0; at < refusal.size();) {
        size_t end = std::min(refusal.find('\n', at), refusal.size());
        std::string const raw = refusal.substr(at, end - at);
        at = end + 1;
        std::string const text = cut(raw);
        if (text.empty()) continue;
        lines.push_back(text);
        if (raw.find("error") != std::string::npos || raw.find("ERROR") != std::string::npos) errors.push_back(text);
    }
    if (errors.empty()) errors = lines;
    if (errors.empty()) errors.push_back("no message");
    std::string out;
    for (std::string const & text : errors)
        out += std::string(SourceError(file, line,
                                       "OpenGL does not compile the GLSL of " + request.entry + " (" +
                                           request.profile + "): " + text)
                               .what()) +
               "\n";
    return out;
}

}  // namespace

bool Effect::compileShaders(TokenList const & tokens, std::string & messages) {
    std::map<std::string, std::shared_ptr<EffectShader>> done;
    std::map<std::pair<Parameter const *, bool>, std::shared_ptr<Pass::Choice::Shaders const>> arrays;
    // The shader a request compiles to in `out`, null for asm blocks and
    // NULL; false with the messages when it does not compile.
    auto shaderFor = [&](ShaderRequest const & request, bool pixel, Pass const & pass,
                         std::shared_ptr<EffectShader> & out) {
        out = nullptr;
        if (request.entry.empty()) return true;
        std::string key = request.profile + '\n' + request.entry;
        for (std::string const & argument : request.arguments) key += '\n' + argument;
        auto found = done.find(key);
        if (found == done.end()) {
            std::string source, entry, error;
            if (!shaderSource(tokens, model_, request.entry, request.arguments, pixel, source, entry, error)) {
                messages += error;
                return false;
            }
            auto compiled = shader::compile(source, entry, request.profile, messages);
            if (!compiled) return false;
            auto made = std::make_shared<EffectShader>();
            made->pixel = compiled->stage == shader::Stage::Pixel;
            made->compiled = compiled;
            for (shader::ConstantLeaf const & leaf : compiled->leaves) {
                Parameter * p = parameterByPath(effectPath(leaf.path));
                if (p && p->isLeaf() && p->isNumeric()) made->leaves.push_back({p, leaf});
            }
            for (shader::Sampler const & s : compiled->samplers) {
                Parameter * p = parameterByPath(effectPath(s.name));
                if (!p || !p->isSampler()) continue;
                DWORD const stage = made->pixel ? s.index : D3DVERTEXTEXTURESAMPLER0 + s.index;
                // An array's elements take the registers from its own on.
                if (!p->elements) made->samplers.push_back({p, stage});
                for (size_t i = 0; i < p->children.size(); ++i)
                    made->samplers.push_back({p->children[i].get(), stage + static_cast<DWORD>(i)});
            }
            // A device without the profile gets no object; the
            // technique is then not valid on it.
            if (profileSupported(device_, request.profile)) {
                auto const * function = reinterpret_cast<DWORD const *>(compiled->function.data());
                HRESULT hr;
                if (made->pixel) {
                    IDirect3DPixelShader9 * object = nullptr;
                    hr = device_->CreatePixelShader(function, &object);
                    made->object = object;
                } else {
                    IDirect3DVertexShader9 * object = nullptr;
                    hr = device_->CreateVertexShader(function, &object);
                    made->object = object;
                }
                // Code the device's compiler refuses is a compile error
                // of the effect; any other failure leaves the technique
                // invalid on this device.
                if (FAILED(hr) && !d3d9::lastShaderRefusal().empty()) {
                    messages += refusalMessages(tokens, model_, request, d3d9::lastShaderRefusal());
                    return false;
                }
            }
            found = done.emplace(key, made).first;
        }
        if (found->second->pixel != pixel) {
            messages += "error: pass '" + pass.name + "' sets a " + (pixel ? "pixel" : "vertex") +
                        " shader compiled for " + request.profile + "\n";
            return false;
        }
        out = found->second;
        return true;
    };
    for (auto & technique : model_.techniques) {
        for (auto & pass : technique->passes) {
            for (Assignment const & a : pass->assignments) {
                StateInfo state;
                if (!describeState(a.state, a.index, state)) continue;
                if (state.kind != StateKind::VertexShader && state.kind != StateKind::PixelShader) continue;
                bool pixel = state.kind == StateKind::PixelShader;
                std::shared_ptr<EffectShader> & set = pixel ? pass->pixelShader : pass->vertexShader;
                ShaderRequest request{a.profile, a.entry, a.arguments};
                if (!a.parameter.empty()) {
                    Parameter * p = parameterByPath(a.parameter);
                    if (p && p->elements && !a.elementSteps.empty()) {
                        // Chosen by parameters when the pass begins: every element,
                        // in one list for all the passes that choose from the array.
                        Pass::Choice & choice = pixel ? pass->pixelChoice : pass->vertexChoice;
                        choice.assignment = &a;
                        auto & list = arrays[{p, pixel}];
                        if (!list) {
                            auto made = std::make_shared<Pass::Choice::Shaders>(p->children.size());
                            for (size_t i = 0; i < p->children.size(); ++i) {
                                Parameter const & e = *p->children[i];
                                if (e.isShader() &&
                                    !shaderFor({e.shaderProfile(), e.shaderEntry(), e.shaderArguments()}, pixel,
                                               *pass, (*made)[i]))
                                    return false;
                            }
                            list = made;
                        }
                        choice.shaders = list;
                        set = list->empty() ? nullptr : list->front();
                        continue;
                    }
                    p = chosen(a, p);
                    if (!p || !p->isShader()) continue;
                    request = {p->shaderProfile(), p->shaderEntry(), p->shaderArguments()};
                }
                // asm blocks and NULL compile nothing.
                if (request.entry.empty()) continue;
                std::shared_ptr<EffectShader> made;
                if (!shaderFor(request, pixel, *pass, made)) return false;
                set = made;
            }
        }
    }
    return true;
}

void Effect::applySampler(Parameter const & sampler, DWORD stage) {
    for (Assignment const & s : sampler.samplerStates()) {
        KnownState const & known = knownState(s, 0);
        if (!known.described) continue;
        StateInfo const & inner = known.info;
        Parameter * t = known.parameter;
        DWORD value = 0;
        if (inner.kind == StateKind::Texture) {
            if (s.isNull) device_->SetTexture(stage, nullptr);
            else if (t && t->isLeaf() && t->isTexture()) device_->SetTexture(stage, t->texture());
        } else if (inner.kind == StateKind::Sampler && resolve(s, known, value)) {
            device_->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(inner.type), value);
        }
    }
}

void Effect::applyShader(EffectShader const & shader) {
    if (!shader.object) return;
    shader::Compiled const & compiled = *shader.compiled;
    if (shader.pixel) device_->SetPixelShader(static_cast<IDirect3DPixelShader9 *>(shader.object));
    else device_->SetVertexShader(static_cast<IDirect3DVertexShader9 *>(shader.object));
    // The register image of the shader's constants, then one call per constant.
    std::vector<float> registers(compiled.registers * 4, 0.0f);
    for (EffectShader::Leaf const & leaf : shader.leaves) {
        Parameter const & p = *leaf.parameter;
        shader::ConstantLeaf const & at = leaf.placement;
        auto value = [&](UINT r, UINT c) {
            size_t i = static_cast<size_t>(r) * p.columns + c;
            return (r < p.rows && c < p.columns && i < p.numbers().size()) ? loadFloat(p.type, p.numbers()[i]) : 0.0f;
        };
        auto put = [&](size_t index, float v) {
            if (index < registers.size()) registers[index] = v;
        };
        if (at.rows > 1) {
            for (UINT r = 0; r < at.rows; ++r)
                for (UINT c = 0; c < at.columns; ++c)
                    put(at.offset + (at.rowMajor ? r * 4 + c : c * 4 + r), value(r, c));
        } else {
            // A vector's numbers, whether the parameter is a row or a column.
            for (UINT c = 0; c < at.columns; ++c) put(at.offset + c, value(p.rows > 1 ? c : 0, p.rows > 1 ? 0 : c));
        }
    }
    for (shader::Constant const & c : compiled.constants) {
        if (c.registerCount == 0 || (c.registerIndex + c.registerCount) * 4 > registers.size()) continue;
        float const * data = &registers[c.registerIndex * 4];
        if (shader.pixel) device_->SetPixelShaderConstantF(c.registerIndex, data, c.registerCount);
        else device_->SetVertexShaderConstantF(c.registerIndex, data, c.registerCount);
    }
    for (EffectShader::SamplerUse const & s : shader.samplers) applySampler(*s.parameter, s.stage);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
