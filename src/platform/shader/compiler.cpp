// HLSL to SPIR-V (glslang) to GLSL 330 (SPIRV-Cross), with the fixes the
// Direct3D 9 conventions need on the way, and the compile cache.
#include "shader/compiler.h"
#include "shader/depth.h"
#include "shader/spirv_mend.h"

// The library is built with its HLSL front end; its header hides the
// HLSL-only calls unless told.
#define ENABLE_HLSL 1
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/optimizer.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace shader {

namespace {

// The third token of every function that compile makes; fromFunction refuses token sequences that
// do not carry it in that place.
constexpr uint32_t kCommentTag = 0x4C534758u;   // "XGSL"

// D3DDECLUSAGE values by semantic name.
struct Usage {
    char const * name;
    uint8_t usage;
};
// Looked up by usageOf with a linear scan; the names are upper case because splitSemantic
// upper-cases what it is given.
constexpr Usage kUsages[] = {{"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},
                             {"PSIZE", 4},    {"TEXCOORD", 5},    {"TANGENT", 6},      {"BINORMAL", 7},
                             {"TESSFACTOR", 8}, {"POSITIONT", 9}, {"COLOR", 10},       {"FOG", 11},
                             {"DEPTH", 12},   {"SAMPLE", 13}};

// "texcoord3" -> ("TEXCOORD", 3); "SV_Target" -> ("COLOR", 0).
void splitSemantic(std::string const & semantic, std::string & name, unsigned & index) {
    // Upper-casing makes semantics match whatever their case; for example "texcoord3" becomes
    // "TEXCOORD3", the trailing-digit scan stops at 8, and the result is name "TEXCOORD" with
    // index 3.
    std::string upper;
    for (char c : semantic) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Walks back over trailing digits only, so "TEXCOORD3A" keeps its whole text as the name with
    // index 0, and an all-digit semantic such as "12" gives an empty name with index 12.
    size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
    name = upper.substr(0, digits);
    // No trailing digits means index 0, so "COLOR" and "COLOR0" give the same pair.
    index = digits < upper.size() ? static_cast<unsigned>(std::atoi(upper.c_str() + digits)) : 0u;
    // The SV_ forms map onto their Direct3D 9 names, so later code only tests the older names;
    // "SV_Target1" becomes ("COLOR", 1).
    if (name == "SV_POSITION") name = "POSITION";
    if (name == "SV_TARGET") name = "COLOR";
    if (name == "SV_DEPTH") name = "DEPTH";
}

// Gives -1 for a name not in the table, which callers read as a usage with no fixed attribute
// location.
int usageOf(std::string const & name) {
    for (Usage const & u : kUsages)
        if (name == u.name) return u.usage;
    return -1;
}

// Takes its argument by value so that it can trim the copy in place.
std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    return s.substr(start);
}

// glslang's "ERROR: file:line: text" lines as "file(line): error: text".
std::string compilerMessages(std::string const & log) {
    std::string out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that start with "ERROR: " are kept; warnings and notes are dropped.
        if (line.compare(0, 7, "ERROR: ") != 0) continue;
        std::string rest = line.substr(7);
        // "N compilation errors.  No code generated." closes the log.
        if (rest.find("compilation error") != std::string::npos && rest.find(':') == std::string::npos) continue;
        size_t colon = rest.find(':');
        size_t second = colon == std::string::npos ? std::string::npos : rest.find(':', colon + 1);
        // A message counts as placed when the text between its first two colons is a non-empty run
        // of digits; "ERROR: memory:12: 'x' : undeclared" gives file "memory" and line "12", and
        // prints "memory(12): error: 'x' : undeclared".
        bool placed = second != std::string::npos && second > colon + 1 &&
                      std::all_of(rest.begin() + static_cast<long>(colon) + 1, rest.begin() + static_cast<long>(second),
                                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        if (placed) {
            std::string file = rest.substr(0, colon);
            // An empty file name or "0", glslang's name for an unnamed string, is printed as
            // "memory", the name toSpirv gives the text.
            if (file.empty() || file == "0") file = "memory";
            out += file + "(" + rest.substr(colon + 1, second - colon - 1) + "): error: " +
                   trimmed(rest.substr(second + 1)) + "\n";
        } else {
            out += "error: " + trimmed(rest) + "\n";
        }
    }
    // A non-empty log with no ERROR line still comes back as one message, so a failed parse or
    // link that logged something is not reported silent.
    if (out.empty() && !trimmed(log).empty()) out = "error: " + trimmed(log) + "\n";
    return out;
}

// Accepts only six-character profiles of the form "vs_M_m" or "ps_M_m" with M from 1 to 3 and m
// from 0 to 4, a or b. It fills the stage and the version token, which is the stage word in the
// high half, the major version in bits 8 to 15 and the minor in the low byte: "ps_3_0" gives
// 0xFFFF0300 and "vs_2_a" gives 0xFFFE0200.
bool stageOf(std::string const & profile, Stage & stage, uint32_t & version) {
    if (profile.size() != 6 || profile[2] != '_' || profile[4] != '_') return false;
    bool pixel = profile.compare(0, 2, "ps") == 0;
    if (!pixel && profile.compare(0, 2, "vs") != 0) return false;
    char major = profile[3], minor = profile[5];
    if (major < '1' || major > '3') return false;
    // The 2_a and 2_b profiles run on version 2.0 units with more caps; the
    // caps decide, so their token says 2.0.
    uint32_t minorValue = minor == 'a' || minor == 'b' ? 0u : static_cast<uint32_t>(minor - '0');
    // A minor character below '0' wraps to a large unsigned value, so it is refused here along
    // with digits above 4 and any letter other than a or b.
    if (minorValue > 4) return false;
    stage = pixel ? Stage::Pixel : Stage::Vertex;
    version = (pixel ? 0xFFFF0000u : 0xFFFE0000u) | (static_cast<uint32_t>(major - '0') << 8) | minorValue;
    return true;
}

// ------------------------------------------------------------ SPIR-V to GLSL

class Cross {
public:
    // Destroying the context also frees the compiler and every other object made through it, so
    // compiler_ needs no release of its own.
    ~Cross() {
        if (context_) spvc_context_destroy(context_);
    }

    // Translates one SPIR-V module into GLSL 330 and fills out's constants, leaves, samplers,
    // attributes and text; out.stage must already be set, and problems are appended to messages.
    bool run(std::vector<uint32_t> const & spirv, Compiled & out, std::string & messages);

private:
    // Returns false so that callers can write `return fail(...)`; the translator's own last error
    // is appended as detail when a context exists.
    bool fail(std::string & messages, char const * what) {
        char const * detail = context_ ? spvc_context_get_last_error_string(context_) : "";
        messages += std::string("error: ") + what + (detail && *detail ? std::string(": ") + detail : "") + "\n";
        return false;
    }
    // An unnamed id gives an empty string rather than a null pointer.
    std::string nameOf(SpvId id) {
        char const * n = spvc_compiler_get_name(compiler_, id);
        return n ? n : "";
    }
    void leaves(spvc_type_id typeId, std::string const & path, uint32_t offset, bool spvRowMajor,
                std::vector<ConstantLeaf> & out);
    // Varyings by semantic; float ones to widen go to `padded`, a pixel
    // shader's VPOS and VFACE, which no vertex shader writes, to `computed`.
    void varyings(spvc_resources resources, Compiled & out, std::vector<std::pair<std::string, unsigned>> & padded,
                  std::vector<std::pair<std::string, unsigned>> & computed);
    static std::string finish(std::string glsl, Stage stage,
                              std::vector<std::pair<std::string, unsigned>> const & padded,
                              std::vector<std::pair<std::string, unsigned>> const & computed);

    // Stays null until run creates it, which is why the destructor tests it.
    spvc_context context_ = nullptr;
    // Owned by context_; it is valid only after run has created it successfully.
    spvc_compiler compiler_ = nullptr;
};

// Flattens one constant's type into a leaf for each scalar, vector or matrix, named by its access
// path such as "m.a[2].b". Offsets are accumulated in bytes down the recursion and stored in
// 32-bit words, so byte 36 becomes leaf offset 9, which is register 2, component 1.
void Cross::leaves(spvc_type_id typeId, std::string const & path, uint32_t offset, bool spvRowMajor,
                   std::vector<ConstantLeaf> & out) {
    spvc_type type = spvc_compiler_get_type_handle(compiler_, typeId);
    // Only the first array dimension is read.
    if (spvc_type_get_num_array_dimensions(type) > 0) {
        // Arrays of arrays do not reach here: the effect layer refuses them.
        unsigned count = spvc_type_get_array_dimension(type, 0);
        spvc_type_id element = spvc_type_get_base_type_id(type);
        unsigned stride = 0;
        // The stride is a decoration of the array type.
        stride = spvc_compiler_get_decoration(compiler_, typeId, SpvDecorationArrayStride);
        // An array with no stride decoration steps one register (16 bytes) per element.
        if (stride == 0) stride = 16;
        for (unsigned e = 0; e < count; ++e)
            leaves(element, path + "[" + std::to_string(e) + "]", offset + e * stride, spvRowMajor, out);
        return;
    }
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
        unsigned members = spvc_type_get_num_member_types(type);
        for (unsigned m = 0; m < members; ++m) {
            unsigned memberOffset = 0;
            // Member offsets are relative to their struct, so they are added to the offset the
            // struct itself sits at.
            spvc_compiler_type_struct_member_offset(compiler_, type, m, &memberOffset);
            char const * name = spvc_compiler_get_member_name(compiler_, typeId, m);
            // Each member's own RowMajor decoration is passed down; the elements of an array
            // inherit the flag of the member that holds the array.
            bool rowMajor = spvc_compiler_has_member_decoration(compiler_, typeId, m, SpvDecorationRowMajor);
            leaves(spvc_type_get_member_type(type, m), path + "." + (name ? name : ""), offset + memberOffset,
                   rowMajor, out);
        }
        return;
    }
    ConstantLeaf leaf;
    leaf.path = path;
    leaf.offset = offset / 4;
    unsigned columns = spvc_type_get_columns(type), size = spvc_type_get_vector_size(type);
    // More than one column marks a matrix; a type with 3 SPIR-V columns of 4 components becomes a
    // leaf with rows 3 and columns 4.
    if (columns > 1) {
        // SPIR-V's columns are the source's rows; its RowMajor is the
        // source's column_major.
        leaf.rows = columns;
        leaf.columns = size;
        leaf.rowMajor = !spvRowMajor;
    } else {
        // Scalars and vectors leave rows at ConstantLeaf's default.
        leaf.columns = size;
    }
    out.push_back(leaf);
}

// Renames and redecorates each active stage input and output by its semantic so that the GLSL it
// produces links by name between stages. Vertex inputs get fixed attribute locations, pixel
// outputs get colour locations, the vertex position and point size become built-ins, and every
// other varying becomes "v_" plus its tag with no location. out.attributes records where each
// vertex input went.
void Cross::varyings(spvc_resources resources, Compiled & out,
                     std::vector<std::pair<std::string, unsigned>> & padded,
                     std::vector<std::pair<std::string, unsigned>> & computed) {
    bool vertex = out.stage == Stage::Vertex;
    for (spvc_resource_type kind : {SPVC_RESOURCE_TYPE_STAGE_INPUT, SPVC_RESOURCE_TYPE_STAGE_OUTPUT}) {
        spvc_reflected_resource const * list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources, kind, &list, &count);
        bool input = kind == SPVC_RESOURCE_TYPE_STAGE_INPUT;
        // Locations used by fixed attributes for this kind; the table grows past 16 only when
        // later inputs find every slot taken.
        std::vector<bool> taken(16, false);
        std::vector<std::pair<SpvId, std::pair<int, int>>> unplaced;
        for (size_t i = 0; i < count; ++i) {
            SpvId id = list[i].id;
            char const * raw = spvc_compiler_get_decoration_string(compiler_, id, SpvDecorationUserSemantic);
            std::string name;
            unsigned index = 0;
            splitSemantic(raw ? raw : "", name, index);
            // The tag always carries its index, so "COLOR" and "COLOR0" both give "COLOR0", and a
            // vertex output and a pixel input with the same semantic get the same name.
            std::string tag = name + std::to_string(index);
            spvc_type type = spvc_compiler_get_type_handle(compiler_, list[i].type_id);
            if (vertex && input) {
                int usage = usageOf(name);
                // For example TEXCOORD2 maps to location 10; a usage not in the table, or an index
                // past its range, has no fixed place.
                int location =
                    usage < 0 ? -1 : attributeLocation(static_cast<uint8_t>(usage), static_cast<uint8_t>(index));
                spvc_compiler_set_name(compiler_, id, ("in_" + tag).c_str());
                if (location >= 0) {
                    // attributeLocation never returns more than 15, so this index stays inside the
                    // 16-entry table.
                    taken[static_cast<size_t>(location)] = true;
                    spvc_compiler_set_decoration(compiler_, id, SpvDecorationLocation, static_cast<unsigned>(location));
                    out.attributes.push_back({static_cast<uint8_t>(usage), static_cast<uint8_t>(index),
                                              static_cast<uint32_t>(location)});
                } else {
                    // The usage is kept even when it is -1, so that the attribute record can still
                    // say what the input was.
                    unplaced.push_back({id, {usage, static_cast<int>(index)}});
                }
                continue;
            }
            if (!vertex && !input) {
                // Colour outputs by index; depth is glslang's built-in already.
                spvc_compiler_set_decoration(compiler_, id, SpvDecorationLocation, name == "COLOR" ? index : 0u);
                continue;
            }
            if (vertex && name == "POSITION" && index == 0) {
                // The location has to go before the variable becomes a built-in, so that GLSL
                // writes gl_Position rather than a located output.
                spvc_compiler_unset_decoration(compiler_, id, SpvDecorationLocation);
                spvc_compiler_set_decoration(compiler_, id, SpvDecorationBuiltIn, SpvBuiltInPosition);
                continue;
            }
            if (vertex && name == "PSIZE") {
                spvc_compiler_unset_decoration(compiler_, id, SpvDecorationLocation);
                spvc_compiler_set_decoration(compiler_, id, SpvDecorationBuiltIn, SpvBuiltInPointSize);
                continue;
            }
            // A varying: named by semantic, widened to vec4 when it is float.
            spvc_compiler_set_name(compiler_, id, ("v_" + tag).c_str());
            // Without a location, GLSL 330 matches a vertex output to a pixel input by name, which
            // is why both sides are named from the semantic.
            spvc_compiler_unset_decoration(compiler_, id, SpvDecorationLocation);
            // Only a pixel shader's float scalar or vector VPOS0 or VFACE0 is computed from
            // built-ins; it keeps the "v_" name so that finish can find its declaration.
            if (!vertex && (name == "VPOS" || name == "VFACE") && index == 0 &&
                spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32 && spvc_type_get_columns(type) == 1 &&
                spvc_type_get_num_array_dimensions(type) == 0) {
                computed.push_back({tag, spvc_type_get_vector_size(type)});
                continue;
            }
            // Only non-array float scalars and vectors are widened; integers, matrices and arrays
            // keep their declared type on both sides.
            if (spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32 && spvc_type_get_columns(type) == 1 &&
                spvc_type_get_num_array_dimensions(type) == 0)
                padded.push_back({tag, spvc_type_get_vector_size(type)});
        }
        // Inputs without a fixed place take the free ones in order.
        for (auto const & u : unplaced) {
            // Each unplaced input takes the lowest free location; with 0 to 3 and 8 taken, the
            // first one gets 4 and the next gets 5.
            size_t location = 0;
            while (location < taken.size() && taken[location]) ++location;
            // When all slots are taken the table grows by one, so the input gets location 16 and
            // beyond.
            if (location == taken.size()) taken.push_back(false);
            taken[location] = true;
            spvc_compiler_set_decoration(compiler_, u.first, SpvDecorationLocation, static_cast<unsigned>(location));
            // An unknown usage is recorded as 0xFF.
            out.attributes.push_back({static_cast<uint8_t>(u.second.first < 0 ? 0xFF : u.second.first),
                                      static_cast<uint8_t>(u.second.second), static_cast<uint32_t>(location)});
        }
    }
}

// Text changes SPIRV-Cross has no option for: vec4 varyings and the
// position fix-up.
std::string Cross::finish(std::string glsl, Stage stage, std::vector<std::pair<std::string, unsigned>> const & padded,
                          std::vector<std::pair<std::string, unsigned>> const & computed) {
    // Indexed by vector size: the pixel side reads the first n components back from the vec4.
    static char const * const swizzles[] = {"", ".x", ".xy", ".xyz", ""};
    // Indexed by vector size: the vertex side fills the missing components with 0 and a final 1,
    // so a vec2 becomes vec4(v, 0.0, 1.0).
    static char const * const widen[] = {"", ", 0.0, 0.0, 1.0)", ", 0.0, 1.0)", ", 1.0)", ")"};
    bool vertex = stage == Stage::Vertex;
    std::string atStart, atEnd;
    for (auto const & v : padded) {
        std::string local = "v_" + v.first, wide = "fx_" + v.first;
        unsigned n = std::min(v.second, 4u);
        std::string type = n == 1 ? "float" : "vec" + std::to_string(n);
        std::string declaration = std::string(vertex ? "out " : "in ") + type + " " + local + ";\n";
        size_t at = glsl.find(declaration);
        // A declaration that is not in exactly this form is left as SPIRV-Cross wrote it.
        if (at == std::string::npos) continue;
        // The varying becomes an ordinary global, and a vec4 "fx_" interface variable takes its
        // place, so that sides declared at different widths still link; for n = 2 the vertex
        // shader ends with "fx_T = vec4(v_T, 0.0, 1.0);" and the pixel shader starts with "v_T =
        // fx_T.xy;".
        glsl.replace(at, declaration.size(),
                     type + " " + local + ";\n" + (vertex ? "out" : "in") + " vec4 " + wide + ";\n");
        if (vertex) atEnd += "    " + wide + " = vec4(" + local + widen[n] + ";\n";
        else atStart += "    " + local + " = " + wide + swizzles[n] + ";\n";
    }
    // The pixel's position with Direct3D's centres on whole numbers (the
    // target's first row at the top, as clip control makes it), and the
    // face's side by the front face the device culls with.
    for (auto const & v : computed) {
        std::string local = "v_" + v.first;
        unsigned n = std::min(v.second, 4u);
        std::string type = n == 1 ? "float" : "vec" + std::to_string(n);
        std::string declaration = "in " + type + " " + local + ";\n";
        size_t at = glsl.find(declaration);
        if (at == std::string::npos) continue;
        // The input becomes a plain global that is assigned at the start of main.
        glsl.replace(at, declaration.size(), type + " " + local + ";\n");
        std::string value;
        if (v.first == "VFACE0") value = "(gl_FrontFacing ? 1.0 : -1.0)";
        else value = "(gl_FragCoord.xy - vec2(0.5))";
        std::string x = v.first == "VFACE0" ? value : value + ".x";
        std::string xy = v.first == "VFACE0" ? "vec2(" + value + ", 0.0)" : value;
        // The value is fitted to the declared width; the missing components are zero, and a
        // two-wide VFACE is vec2(face, 0.0).
        std::string assigned = n == 1   ? x
                               : n == 2 ? xy
                               : n == 3 ? "vec3(" + xy + ", 0.0)"
                                        : "vec4(" + xy + ", 0.0, 0.0)";
        atStart += "    " + local + " = " + assigned + ";\n";
    }
    if (vertex) {
        // Inserted after the first line, the version directive, so that the uniform is declared
        // before any use.
        glsl.insert(glsl.find('\n') + 1, "uniform vec2 PosFixup;\n");
        // Scaling by w makes the shift a constant PosFixup in normalised device coordinates after
        // the perspective divide; for example (0.1, 0) moves every vertex a tenth of the way
        // right.
        atEnd += "    gl_Position.xy += PosFixup * gl_Position.w;\n";
    }
    std::string const opening = "void main()\n{\n";
    size_t start = glsl.find(opening);
    if (start == std::string::npos) return glsl;
    start += opening.size();
    // Counts braces from main's opening brace; when the loop ends, end is one past the matching
    // closing brace.
    int depth = 1;
    size_t end = start;
    for (; end < glsl.size() && depth > 0; ++end) {
        if (glsl[end] == '{') ++depth;
        if (glsl[end] == '}') --depth;
    }
    if (depth != 0) return glsl;
    // atEnd goes in first, just before the closing brace, because inserting atStart first would
    // move that brace's position.
    glsl.insert(end - 1, atEnd);
    glsl.insert(start, atStart);
    return glsl;
}

bool Cross::run(std::vector<uint32_t> const & spirv, Compiled & out, std::string & messages) {
    // Each stage below reports through fail, so the translator's own last error follows the
    // message.
    if (spvc_context_create(&context_) != SPVC_SUCCESS) return fail(messages, "SPIR-V translator unavailable");
    spvc_parsed_ir ir = nullptr;
    // The compiler takes ownership of the parsed IR, so the IR is freed along with the context.
    if (spvc_context_parse_spirv(context_, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context_, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler_) !=
            SPVC_SUCCESS)
        return fail(messages, "SPIR-V not translatable");
    bool vertex = out.stage == Stage::Vertex;
    spvc_resources resources = nullptr;
    spvc_set active = nullptr;
    // Only the interface variables the entry point uses are reflected, and the same set restricts
    // what the GLSL declares.
    if (spvc_compiler_get_active_interface_variables(compiler_, &active) != SPVC_SUCCESS ||
        spvc_compiler_create_shader_resources_for_active_variables(compiler_, &resources, active) != SPVC_SUCCESS)
        return fail(messages, "SPIR-V reflection failed");
    spvc_compiler_set_enabled_interface_variables(compiler_, active);

    // The constants block becomes the register file.
    spvc_reflected_resource const * list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    // Only the first uniform block is handled; the break at the end of the loop stops there.
    for (size_t i = 0; i < count; ++i) {
        spvc_type block = spvc_compiler_get_type_handle(compiler_, list[i].base_type_id);
        size_t bytes = 0;
        spvc_compiler_get_declared_struct_size(compiler_, block, &bytes);
        // The register count rounds the block's size up to whole registers; 52 bytes give 4.
        out.registers = static_cast<uint32_t>((bytes + 15) / 16);
        unsigned members = spvc_type_get_num_member_types(block);
        for (unsigned m = 0; m < members; ++m) {
            unsigned offset = 0;
            spvc_compiler_type_struct_member_offset(compiler_, block, m, &offset);
            char const * name = spvc_compiler_get_member_name(compiler_, list[i].base_type_id, m);
            size_t size = 0;
            spvc_compiler_get_declared_struct_member_size(compiler_, block, m, &size);
            Constant c;
            c.name = name ? name : "";
            c.registerIndex = offset / 16;
            // The count covers every register the member touches, counting from the member's start
            // within its first register; offset 20 with size 24 gives index 1 and count (4 + 24 +
            // 15) / 16 = 2.
            c.registerCount = static_cast<uint32_t>((offset % 16 + size + 15) / 16);
            out.constants.push_back(c);
            bool rowMajor =
                spvc_compiler_has_member_decoration(compiler_, list[i].base_type_id, m, SpvDecorationRowMajor);
            leaves(spvc_type_get_member_type(block, m), c.name, offset, rowMajor, out.leaves);
        }
        // Naming both the variable and its type fixes the name the host sets uniforms by, for each
        // stage.
        spvc_compiler_set_name(compiler_, list[i].id, vertex ? "VSConstants" : "PSConstants");
        spvc_compiler_set_name(compiler_, list[i].base_type_id, vertex ? "VSConstants" : "PSConstants");
        // Flattening turns the block into one plain uniform array, the register file that GLSL 330
        // reads without uniform buffer bindings.
        if (spvc_compiler_flatten_buffer_block(compiler_, list[i].id) != SPVC_SUCCESS)
            return fail(messages, "constants cannot be flattened");
        break;
    }
    // Ordered by register, whatever order the block declared its members in.
    std::sort(out.constants.begin(), out.constants.end(),
              [](Constant const & a, Constant const & b) { return a.registerIndex < b.registerIndex; });

    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        Sampler s;
        s.name = nameOf(list[i].id);
        // The sampler's index is its binding decoration, and it also names the GLSL uniform, such
        // as "PSSampler3".
        s.index = spvc_compiler_get_decoration(compiler_, list[i].id, SpvDecorationBinding);
        s.glslName = (vertex ? "VSSampler" : "PSSampler") + std::to_string(s.index);
        spvc_compiler_set_name(compiler_, list[i].id, s.glslName.c_str());
        out.samplers.push_back(s);
    }
    std::sort(out.samplers.begin(), out.samplers.end(),
              [](Sampler const & a, Sampler const & b) { return a.index < b.index; });
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list, &count);
    // Only combined sampler types translate; a separate texture with a sampler state is refused.
    if (count) {
        messages += "error: textures and sampler states apart are not supported; use sampler2D, samplerCUBE, ...\n";
        return false;
    }

    std::vector<std::pair<std::string, unsigned>> padded, computed;
    // Must run before compiling, since it sets the names and decorations the generated text uses.
    varyings(resources, out, padded, computed);

    spvc_compiler_options options = nullptr;
    if (spvc_compiler_create_compiler_options(compiler_, &options) != SPVC_SUCCESS)
        return fail(messages, "SPIR-V translator options");
    // Desktop GLSL 330 without the 420pack extension, so the text carries no binding layout
    // qualifiers.
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler_, options);
    char const * source = nullptr;
    if (spvc_compiler_compile(compiler_, &source) != SPVC_SUCCESS || !source)
        return fail(messages, "GLSL not produced");
    // finish rewrites a copy of the translator's text, which belongs to the context.
    out.glsl = finish(source, out.stage, padded, computed);
    return true;
}

// ------------------------------------------------------------ HLSL to SPIR-V

// The front end folds `%` of two float constants to the dividend. Where both
// operands are literals, the remainder HLSL computes (x - y * trunc(x / y),
// in float) takes their place, padded to their length so that what follows
// on the line keeps its column. Other constant operands reach the truncated
// remainder of the SPIR-V mends.
void foldLiteralRemainders(std::string & text) {
    // Whitespace as it separates tokens inside an expression.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // A number from `at`, with a sign and spaces after it; its value and end.
    auto literalAt = [&](size_t at, size_t & end, bool & isFloat, float & value) {
        end = at;
        isFloat = false;
        bool negative = false;
        if (end < text.size() && (text[end] == '-' || text[end] == '+')) {
            negative = text[end] == '-';
            ++end;
            while (end < text.size() && space(text[end])) ++end;
        }
        size_t digits = end;
        while (end < text.size()) {
            char c = text[end];
            // A sign continues the literal only right after an exponent letter, as in "1e-3".
            bool sign = (c == '-' || c == '+') && end > digits && (text[end - 1] == 'e' || text[end - 1] == 'E');
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' && c != 'f' &&
                c != 'F' && c != 'h' && c != 'H' && !sign)
                break;
            isFloat = isFloat || c == '.' || c == 'e' || c == 'E' || c == 'f' || c == 'F';
            ++end;
        }
        // A literal has to start with a digit, or with a dot followed by more characters, so
        // identifiers are never taken as numbers.
        bool number = (end > digits && std::isdigit(static_cast<unsigned char>(text[digits]))) ||
                      (end > digits + 1 && text[digits] == '.');
        if (!number) return false;
        value = std::strtof(text.c_str() + digits, nullptr);
        if (negative) value = -value;
        return true;
    };
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        // Compound assignment "%=" is not a remainder of two literals.
        if (at + 1 < text.size() && text[at + 1] == '=') continue;
        // The left literal: back over spaces, then over its characters.
        size_t leftEnd = at;
        while (leftEnd > 0 && space(text[leftEnd - 1])) --leftEnd;
        size_t leftStart = leftEnd;
        // The scan takes in dots and exponent signs so that a float such as "2.5e+3" is taken
        // whole.
        while (leftStart > 0 && (identifier(text[leftStart - 1]) || text[leftStart - 1] == '.' ||
                                 ((text[leftStart - 1] == '-' || text[leftStart - 1] == '+') && leftStart > 1 &&
                                  (text[leftStart - 2] == 'e' || text[leftStart - 2] == 'E'))))
            --leftStart;
        // What binds before it: an operator as tight as `%`, a postfix or a
        // name would take the literal; a unary sign belongs to it.
        size_t before = leftStart;
        while (before > 0 && space(text[before - 1])) --before;
        // A sign after an operand is binary, so the fold is skipped; after an operator or an
        // opening bracket it is unary and joins the literal.
        if (before > 0 && (text[before - 1] == '-' || text[before - 1] == '+')) {
            size_t sign = before - 1;
            size_t prior = sign;
            while (prior > 0 && space(text[prior - 1])) --prior;
            if (prior > 0 && std::strchr("=(,?:[{+-*/%<>&|^!~", text[prior - 1]) == nullptr) continue;
            leftStart = sign;
            before = prior;
        }
        // Only characters that bind looser than `%`, or the start of the text, may precede the
        // literal; in "x * 5.0 % 2.0", x * 5.0 is the left operand, so no fold is made.
        if (before > 0 && std::strchr("=(,?:[{;+-<>&|^", text[before - 1]) == nullptr) continue;
        size_t leftParsed = 0;
        bool leftFloat = false;
        float x = 0;
        // The left side has to parse exactly up to the spaces before `%`, so a name like "x5" or a
        // partly numeric token is refused.
        if (!literalAt(leftStart, leftParsed, leftFloat, x) || leftParsed != leftEnd) continue;
        size_t rightStart = at + 1;
        while (rightStart < text.size() && space(text[rightStart])) ++rightStart;
        size_t rightEnd = 0;
        bool rightFloat = false;
        float y = 0;
        if (!literalAt(rightStart, rightEnd, rightFloat, y)) continue;
        // A right literal followed by a name character, a dot, a bracket or a parenthesis belongs
        // to a larger operand, so no fold is made.
        if (rightEnd < text.size() && (identifier(text[rightEnd]) || std::strchr(".[(", text[rightEnd]))) continue;
        if (!leftFloat && !rightFloat) continue;   // integers fold as HLSL does
        // The remainder takes the dividend's sign: 5.5 % 2.0 gives 1.5, and -5.5 % 2.0 gives -5.5
        // + 4 = -1.5; a zero divisor gives NaN and is skipped.
        float r = y == 0 ? std::nanf("") : x - y * std::trunc(x / y);
        if (!std::isfinite(r)) continue;
        std::string value;
        // Uses the fewest significant digits, from 6 to 9, that read back as the same float.
        for (int digits = 6; digits <= 9; ++digits) {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(r));
            value = buffer;
            if (std::strtof(buffer, nullptr) == r) break;
        }
        // Integer-looking text such as "1" becomes "1.0", so the result stays a float literal.
        if (value.find_first_of(".e") == std::string::npos) value += ".0";
        // The parentheses keep neighbouring operators from regrouping a negative result.
        value = "(" + value + ")";
        size_t length = rightEnd - leftStart;
        auto first = text.begin() + static_cast<std::ptrdiff_t>(leftStart);
        auto last = text.begin() + static_cast<std::ptrdiff_t>(rightEnd);
        // The replacement must fit in the span it replaces and must not cross a line, so that
        // later columns and line numbers still match the text ComponentWiseProducts reads; "5.5 %
        // 2.0" becomes "(1.5)" followed by four spaces.
        if (value.size() > length || std::find(first, last, '\n') != last) continue;
        value.append(length - value.size(), ' ');
        text.replace(leftStart, length, value);
        // Searching resumes just past the replaced span.
        at = leftStart + length - 1;
    }
}

// HLSL's `*` on two matrices multiplies component by component; the front end
// makes it the matrix product, as it makes `mul`. The two are told apart by
// the text at the operation's place: `*` (or `*=`) there is the operator.
class ComponentWiseProducts : public glslang::TIntermTraverser {
public:
    // Builds a table of physical lines with their byte ranges, logical numbers and file names, so
    // that an AST location (line, column, file) can be mapped back to a character of the text.
    explicit ComponentWiseProducts(std::string const & source) : source_(source) {
        // Each text line's number and file as `#line` directives give them.
        int line = 1;
        std::string file;
        size_t start = 0;
        // Using <= also records the empty line after a final newline.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            // One logical number can belong to several physical lines once `#line` repeats
            // numbers, hence a list per number.
            byNumber_[line].push_back(lines_.size());
            lines_.push_back({start, end, line, file});
            size_t at = source.find_first_not_of(" \t", start);
            if (at < end && source[at] == '#') {
                size_t word = source.find_first_not_of(" \t", at + 1);
                if (word < end && source.compare(word, 4, "line") == 0) {
                    char * after = nullptr;
                    long n = std::strtol(source.c_str() + word + 4, &after, 10);
                    if (after != source.c_str() + word + 4 && n > 0 && n < (1L << 30)) {
                        // Set one below N because the increment at the end of the loop makes the
                        // next physical line N.
                        line = static_cast<int>(n) - 1;
                        size_t quote = source.find('"', word);
                        size_t close = quote < end ? source.find('"', quote + 1) : std::string::npos;
                        if (close < end) file = source.substr(quote + 1, close - quote - 1);
                    }
                }
            }
            ++line;
            start = end + 1;
        }
    }

    // Returning true keeps the traversal going into the children.
    bool visitBinary(glslang::TVisit, glslang::TIntermBinary * node) override {
        glslang::TOperator op = node->getOp();
        // A component-wise product needs operands of the same shape, so only pairs of identical
        // types are candidates, and only when the text at their location is a star.
        if ((op == glslang::EOpMatrixTimesMatrix || op == glslang::EOpMatrixTimesMatrixAssign) &&
            node->getLeft()->getType() == node->getRight()->getType() && isOperator(node->getLoc()))
            node->setOp(op == glslang::EOpMatrixTimesMatrix ? glslang::EOpMul : glslang::EOpMulAssign);
        return true;
    }

private:
    struct Line {
        size_t start, end;
        int number;
        std::string file;
    };
    bool isOperator(glslang::TSourceLoc const & loc) const {
        std::string file = loc.name ? std::string(loc.name->c_str()) : std::string();
        bool star = false;
        auto found = byNumber_.find(loc.line);
        if (found == byNumber_.end()) return false;
        for (size_t index : found->second) {
            Line const & l = lines_[index];
            // Without a file name, every line with that number is a candidate.
            if (loc.name && l.file != file) continue;
            size_t at = l.start + static_cast<size_t>(std::max(loc.column, 1)) - 1;
            if (at >= l.end) continue;
            // Any candidate without a star vetoes the change, and with no candidate the answer is
            // false, so the product stays a matrix product.
            if (source_[at] != '*') return false;   // `mul` (or a line the text repeats)
            star = true;
        }
        return star;
    }

    // Refers to the caller's text, which must outlive this object; toSpirv passes the folded text
    // the parser read, so columns match.
    std::string const & source_;
    std::vector<Line> lines_;
    std::unordered_map<int, std::vector<size_t>> byNumber_;
};


// Parses the HLSL text and turns it into a SPIR-V 1.0 module for a Vulkan 1.0 environment,
// appending formatted messages on failure. Literal remainders are folded before parsing, and
// matrix stars are made component-wise before linking, so that the module carries both.
bool toSpirv(std::string const & source, std::string const & entry, Stage stage, std::vector<uint32_t> & spirv,
             std::string & messages) {
    EShLanguage language = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    std::string folded = source;
    foldLiteralRemainders(folded);
    char const * text = folded.c_str();
    int length = static_cast<int>(folded.size());
    char const * name = "memory";
    // The single string is named "memory", which is the file name that placed messages show.
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    shader.setEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    // Resources without an explicit register get bindings assigned automatically, so every sampler
    // has a binding that run can read.
    shader.setAutoMapBindings(true);
    auto messageFlags = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                 EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messageFlags)) {
        messages += compilerMessages(shader.getInfoLog());
        return false;
    }
    // The products are rewritten in the AST before linking, so the SPIR-V generated afterwards
    // sees the component-wise operation.
    if (auto * root = shader.getIntermediate()->getTreeRoot()) {
        ComponentWiseProducts products(folded);
        root->traverse(&products);
    }
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO assigns the input and output locations that the translator later rewrites.
    if (!program.link(messageFlags) || !program.mapIO()) {
        messages += compilerMessages(program.getInfoLog());
        return false;
    }
    // The legalisation passes HLSL needs run after the module is checked.
    glslang::SpvOptions options;
    // The optimiser stays off here because legalisation is done later, after validSpirv.
    options.disableOptimizer = true;
    options.validate = false;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &options);
    std::string errors = trimmed(logger.getAllMessages());
    // Only an empty module counts as failure; logger messages that accompany a module are dropped.
    if (spirv.empty()) {
        messages += "error: " + (errors.empty() ? std::string("no SPIR-V produced") : errors) + "\n";
        return false;
    }
    return true;
}

// The module as the front end made it (with its known gaps mended), checked
// before any optimiser pass reads it: the passes trust their input, and one
// built wrong can crash them.
bool validSpirv(std::vector<uint32_t> const & spirv, std::string & messages) {
    // The checks are those of a Vulkan 1.0 environment, matching the target toSpirv set.
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string problem;
    tools.SetMessageConsumer([&problem](spv_message_level_t level, char const *, spv_position_t const &,
                                        char const * message) {
        // Only the first message at error level or worse is kept.
        if (level <= SPV_MSG_ERROR && problem.empty() && message) problem = message;
    });
    spvtools::ValidatorOptions options;
    // Relaxes the rules that HLSL legalisation is there to satisfy, so the module is checked in
    // its pre-legalised form.
    options.SetBeforeHlslLegalization(true);
    // The block's layout is the register file's, which GLSL reads flattened.
    options.SetSkipBlockLayout(true);
    if (tools.Validate(spirv.data(), spirv.size(), options)) return true;
    messages += "error: the SPIR-V made is not valid: " + (problem.empty() ? std::string("no detail") : problem) + "\n";
    return false;
}

// The passes that make the front end's HLSL module legal for a translator:
// calls inlined, locals of opaque types and aggregates taken apart, dead code
// removed. The same series the front end runs when asked to.
bool legalise(std::vector<uint32_t> & spirv, std::string & messages) {
    // The same target environment that validSpirv checked against.
    spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
    std::string problem;
    optimizer.SetMessageConsumer([&problem](spv_message_level_t level, char const *, spv_position_t const &,
                                            char const * message) {
        if (level <= SPV_MSG_ERROR && problem.empty() && message) problem = message;
    });
    optimizer.RegisterPass(spvtools::CreateWrapOpKillPass())
        .RegisterPass(spvtools::CreateDeadBranchElimPass())
        .RegisterPass(spvtools::CreateMergeReturnPass())
        .RegisterPass(spvtools::CreateInlineExhaustivePass())
        .RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
        .RegisterPass(spvtools::CreateScalarReplacementPass())
        .RegisterPass(spvtools::CreateLocalAccessChainConvertPass())
        .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
        .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
        .RegisterPass(spvtools::CreateSimplificationPass())
        .RegisterPass(spvtools::CreateAggressiveDCEPass())
        .RegisterPass(spvtools::CreateVectorDCEPass())
        .RegisterPass(spvtools::CreateDeadInsertElimPass())
        .RegisterPass(spvtools::CreateAggressiveDCEPass())
        .RegisterPass(spvtools::CreateDeadBranchElimPass())
        .RegisterPass(spvtools::CreateBlockMergePass())
        .RegisterPass(spvtools::CreateLocalMultiStoreElimPass())
        .RegisterPass(spvtools::CreateIfConversionPass())
        .RegisterPass(spvtools::CreateSimplificationPass())
        .RegisterPass(spvtools::CreateAggressiveDCEPass())
        .RegisterPass(spvtools::CreateVectorDCEPass())
        .RegisterPass(spvtools::CreateDeadInsertElimPass())
        .RegisterPass(spvtools::CreateInterpolateFixupPass())
        .RegisterPass(spvtools::CreateAggressiveDCEPass())
        .RegisterPass(spvtools::CreateCFGCleanupPass());
    spvtools::OptimizerOptions options;
    options.set_run_validator(false);   // checked before
    std::vector<uint32_t> legal;
    // spirv is replaced only by a non-empty result; on failure it is left as it was.
    if (optimizer.Run(spirv.data(), spirv.size(), &legal, options) && !legal.empty()) {
        spirv.swap(legal);
        return true;
    }
    messages += "error: the SPIR-V optimiser failed: " + (problem.empty() ? std::string("no detail") : problem) + "\n";
    return false;
}

// Messages without a place of their own (those of the stages after the
// front end, and the front end's about the whole program) take the entry
// function's.
void placeAtEntry(std::string const & stageMessages, std::string const & source, std::string const & entry,
                  std::string & messages) {
    // Looked up only once, and only if some line needs it.
    std::string place;
    std::istringstream lines(stageMessages);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // Only lines starting with "error:" lack a place; lines compilerMessages already placed,
        // such as "memory(12): error: ...", are copied unchanged.
        if (line.compare(0, 6, "error:") == 0) {
            if (place.empty()) place = definitionPlace(source, entry);
            // For example "error: GLSL not produced" becomes the entry function's place, a colon,
            // and that line.
            messages += place + ": " + line + "\n";
        } else {
            messages += line + "\n";
        }
    }
}

// ------------------------------------------------------------ compile thread

// The front end and the translator recurse over the text's nesting: the
// compile runs on a thread with room for every text the depth scan lets
// through, whatever stack the caller has. The deepest such text needs under
// 4 MB with AddressSanitizer's larger frames.
constexpr size_t kCompileStack = 64u << 20;

// Carries the compile's inputs and outputs to the thread; the pointers refer to
// compileOnOwnStack's arguments, which outlive the thread because it is joined before they go out
// of scope.
struct Job {
    std::string const * source;
    std::string const * entry;
    Compiled * result;
    std::string * messages;
    bool ok = false;
    // Passes an allocation failure back to the caller's thread, since an exception cannot cross
    // from one thread to another.
    bool outOfMemory = false;
};

void * runJob(void * data) {
    Job & job = *static_cast<Job *>(data);
    try {
        std::vector<uint32_t> spirv;
        std::string stage;
        // Messages from every stage are gathered in `stage` and placed together at the end.
        job.ok = toSpirv(*job.source, *job.entry, job.result->stage, spirv, stage);
        if (job.ok) {
            // The SPIR-V mends run before validation, so the validator sees the module with the
            // front end's known gaps mended.
            convertStores(spirv);
            truncateRemainders(spirv);
            job.ok = validSpirv(spirv, stage) && legalise(spirv, stage);
        }
        if (job.ok) {
            // Runs after legalisation, on the final module that the translator reads.
            prepareUniformReads(spirv);
            Cross cross;
            job.ok = cross.run(spirv, *job.result, stage);
        }
        // A failure that produced no message still reports one.
        if (!job.ok && stage.empty()) stage = "error: the shader did not compile\n";
        placeAtEntry(stage, *job.source, *job.entry, *job.messages);
    } catch (std::bad_alloc const &) {
        job.ok = false;
        job.outOfMemory = true;
    }
    return nullptr;
}

// Runs the whole compile on a new thread with a kCompileStack-sized stack and waits for it;
// failures to create the thread, and allocation failures inside it, are rethrown here as
// std::bad_alloc.
bool compileOnOwnStack(std::string const & source, std::string const & entry, Compiled & result,
                       std::string & messages) {
    Job job{&source, &entry, &result, &messages};
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
    bool started = pthread_attr_setstacksize(&attributes, kCompileStack) == 0 &&
                   pthread_create(&thread, &attributes, runJob, &job) == 0;
    pthread_attr_destroy(&attributes);
    // No thread: no memory for its stack.
    if (!started) throw std::bad_alloc();
    // Blocks until the compile ends, which keeps the job's pointers valid for the thread's whole
    // life.
    pthread_join(thread, nullptr);
    if (job.outOfMemory) throw std::bad_alloc();
    return job.ok;
}

// ------------------------------------------------------------ cache

// The most recently used results, kept strongly up to a bound; past it the
// least recently used goes and is compiled again when asked. A result stays
// reachable from its function while anyone (an effect, a shader object)
// holds it, so a shader made from it never loses its code.
constexpr size_t kCacheEntries = 256;

// Holds every piece of shared compile state, all guarded by mutex: the recency list with its key
// index, the id index of live results, the id counter and the counts.
struct Cache {
    std::mutex mutex;
    // glslang's process-wide setup is done once, under the mutex, on the first compile.
    bool initialised = false;
    struct Entry {
        std::string key;
        // Null for a failed compile, so a failure is cached too and replays its messages.
        std::shared_ptr<Compiled const> result;
        std::string messages;
    };
    std::list<Entry> recent;   // most recently used first
    // The views point into the keys held by the list's entries; list nodes stay in place when
    // spliced, and an entry is erased here before its node is popped, so no view outlives its key.
    std::unordered_map<std::string_view, std::list<Entry>::iterator> byKey;
    // Weak references let fromFunction find a result while anyone still holds it, even after the
    // recency list has dropped it.
    std::unordered_map<uint32_t, std::weak_ptr<Compiled const>> byId;
    uint32_t nextId = 0;
    CacheCounts counts;

    // Only called for a key not yet present, as compile does on a miss.
    void insert(std::string key, std::shared_ptr<Compiled const> result, std::string messages) {
        recent.push_front({std::move(key), std::move(result), std::move(messages)});
        byKey[recent.front().key] = recent.begin();
        while (recent.size() > kCacheEntries) {
            byKey.erase(recent.back().key);
            recent.pop_back();
        }
        // Expired ids are swept out only once the map passes 512 entries, which keeps the sweep
        // rare.
        if (byId.size() > 2 * kCacheEntries)
            for (auto i = byId.begin(); i != byId.end();) i = i->second.expired() ? byId.erase(i) : std::next(i);
    }
};

// Allocated once and never destroyed.
Cache & cache() {
    static auto * instance = new Cache;
    return *instance;
}

// Derives the check word stored beside an id; fromFunction recomputes it to refuse tokens that
// only claim an id.
uint32_t check(uint32_t id) { return (id * 2654435761u) ^ 0x5EC7A11Bu; }

}  // namespace

// Fixed locations 0 to 15 for the usages the table knows: for example TEXCOORD3 maps to 11 and
// COLOR1 to 5; other usages, and indices past a usage's range, give -1, and varyings then assigns
// them free locations.
int attributeLocation(uint8_t usage, uint8_t usageIndex) {
    switch (usage) {
    case 0: return usageIndex == 0 ? 0 : -1;    // POSITION
    case 1: return usageIndex == 0 ? 1 : -1;    // BLENDWEIGHT
    case 2: return usageIndex == 0 ? 2 : -1;    // BLENDINDICES
    case 3: return usageIndex == 0 ? 3 : -1;    // NORMAL
    case 10: return usageIndex < 2 ? 4 + usageIndex : -1;   // COLOR0, COLOR1
    case 6: return usageIndex == 0 ? 6 : -1;    // TANGENT
    case 7: return usageIndex == 0 ? 7 : -1;    // BINORMAL
    case 5: return usageIndex < 8 ? 8 + usageIndex : -1;    // TEXCOORD0-7
    default: return -1;
    }
}

// Compiles an entry function for a profile, or returns the cached result for the same profile,
// entry and text. Unknown profiles and texts too deep for the depth scan return null before the
// cache is consulted. The whole compile runs with the cache's mutex held, so compiles are
// serialised.
std::shared_ptr<Compiled const> compile(std::string const & source, std::string const & entry,
                                        std::string const & profile, std::string & messages) {
    Stage stage;
    uint32_t version = 0;
    if (!stageOf(profile, stage, version)) {
        messages += "error: unknown shader profile '" + profile + "'\n";
        return nullptr;
    }
    if (!shallowEnough(source, messages)) return nullptr;
    // The parts are separated by NUL characters, so that different profile and entry pairs do not
    // run together into the same key.
    std::string key = profile + '\0' + entry + '\0' + source;
    Cache & c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.byKey.find(key);
    if (found != c.byKey.end()) {
        ++c.counts.cached;
        // A hit moves to the front, and its stored messages are replayed; the result is null when
        // the earlier compile failed.
        c.recent.splice(c.recent.begin(), c.recent, found->second);
        messages += found->second->messages;
        return found->second->result;
    }
    ++c.counts.compiled;
    if (!c.initialised) {
        glslang::InitializeProcess();
        c.initialised = true;
    }
    auto result = std::make_shared<Compiled>();
    // Cross reads the stage, so it is set before the compile.
    result->stage = stage;
    result->profile = profile;
    result->entry = entry;
    std::string own;
    bool ok = compileOnOwnStack(source, entry, *result, own);
    messages += own;
    std::shared_ptr<Compiled const> frozen;
    if (ok) {
        uint32_t id = c.nextId++;
        // Six tokens: the profile's version, a fixed header word, the tag, the id, the id's check
        // and a fixed closing word; fromFunction compares all of them.
        result->function = {version, (3u << 16) | 0xFFFEu, kCommentTag, id, check(id), 0x0000FFFFu};
        frozen = result;
        // Only successful results get an id, and the id map holds them weakly.
        c.byId[id] = frozen;
    }
    c.insert(std::move(key), frozen, std::move(own));
    return frozen;
}

// Returns the live result whose function is exactly these six tokens, or null when the shape, tag,
// id or check does not match, or when no one holds the result any more.
std::shared_ptr<Compiled const> fromFunction(std::vector<uint32_t> const & tokens) {
    if (tokens.size() != 6 || tokens[1] != ((3u << 16) | 0xFFFEu) || tokens[2] != kCommentTag) return nullptr;
    Cache & c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    uint32_t id = tokens[3];
    auto found = c.byId.find(id);
    if (found == c.byId.end() || tokens[4] != check(id)) return nullptr;
    auto held = found->second.lock();
    // The full comparison also requires the version and the closing word to match.
    return held && held->function == tokens ? held : nullptr;
}

// Returns a copy taken under the lock, so that the hit and compile counts are read consistently.
CacheCounts cacheCounts() {
    Cache & c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.counts;
}

}  // namespace shader
}  // namespace platform
