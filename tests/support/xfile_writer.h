/*
 * Writes a test X file from a tree of Value members and Object nodes, as text or as binary tokens.
 * text() adds the ';' and ',' separators around members and array elements. The binary Tokens
 * writer flattens arrays and structures into pending integer or float lists, and any name,
 * punctuation or string writes those lists out first. textFile puts the skin templates before the
 * objects, but binaryFile writes only the header and the objects. The helpers at the end build
 * frames, matrices and a skinned mesh from these parts.
 */
#pragma once
// A small X-file writer of the tests' own, written from the public format
// description: a tree of data objects written as text (with the separators
// exporters use) or as binary tokens (numbers packed into integer and
// float lists, strings followed by a separator token).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace xwrite {

// A member value: a number, a string, an array or a nested structure.
struct Value {
    // kind decides which of number, text or items is used, and the others stay empty.
    enum Kind { Int, Float, String, Array, Struct } kind;
    double number = 0;
    std::string text;
    std::vector<Value> items;
};

// Integers are stored in the double field, which holds every 32-bit value exactly.
inline Value i(uint32_t v) { return Value{Value::Int, double(v), {}, {}}; }
inline Value f(double v) { return Value{Value::Float, v, {}, {}}; }
inline Value s(std::string const & v) { return Value{Value::String, 0, v, {}}; }
inline Value array(std::vector<Value> items) { return Value{Value::Array, 0, {}, std::move(items)}; }
inline Value record(std::vector<Value> items) { return Value{Value::Struct, 0, {}, std::move(items)}; }

// A data object, or a reference to one by name.
struct Object {
    std::string type;
    std::string name;
    std::vector<Value> members;
    std::vector<Object> children;
    // A reference uses only name. type, members and children are ignored by both writers.
    bool reference = false;
};

inline Object reference(std::string const & name) {
    Object o;
    o.name = name;
    o.reference = true;
    return o;
}

// Text ---------------------------------------------------------------------

inline std::string number(Value const & v) {
    // Integers are printed as unsigned decimals. Floats are printed with six decimals, so 0.8
    // becomes "0.800000".
    if (v.kind == Value::Int) return std::to_string(static_cast<uint32_t>(v.number));
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v.number);
    return text;
}

// Every member ends with ';'; array elements are joined with ','.
inline std::string text(Value const & v, bool element) {
    // When element is true the closing ';' is left out, which lets an array join its elements with
    // ','.
    std::string out;
    switch (v.kind) {
    case Value::Int:
    case Value::Float: out = number(v); break;
    case Value::String: out = "\"" + v.text + "\""; break;
    case Value::Struct:
        // Each member of a structure carries its own ';', so a record {1.0, 2.0} written as an
        // array element becomes "1.000000;2.000000;".
        for (Value const & m : v.items) out += text(m, false);
        break;
    case Value::Array:
        // For integers [1,2] written as a member, the elements join as "1,2" and the outer call
        // adds ";".
        for (size_t k = 0; k < v.items.size(); ++k) out += (k ? "," : "") + text(v.items[k], true);
        break;
    }
    return element ? out : out + ";";
}

inline std::string text(Object const & o, std::string const & indent = "") {
    // A reference is written as its name between braces on its own line.
    if (o.reference) return indent + "{ " + o.name + " }\n";
    // The name is left out when empty. Members and children go one space deeper than the object's
    // own line.
    std::string out = indent + o.type + (o.name.empty() ? "" : " " + o.name) + " {\n";
    for (Value const & m : o.members) out += indent + " " + text(m, false) + "\n";
    for (Object const & c : o.children) out += text(c, indent + " ");
    return out + indent + "}\n";
}

// The skin templates, declared as exporters declare them in their files.
inline char const * skinTemplates() {
    // A text file gets these declarations before its objects, but binaryFile writes none.
    return "template XSkinMeshHeader {\n <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>\n WORD nMaxSkinWeightsPerVertex;\n"
           " WORD nMaxSkinWeightsPerFace;\n WORD nBones;\n}\n"
           "template SkinWeights {\n <6F0D123B-BAD2-4167-A0D0-80224F25FABB>\n STRING transformNodeName;\n"
           " DWORD nWeights;\n array DWORD vertexIndices[nWeights];\n array FLOAT weights[nWeights];\n"
           " Matrix4x4 matrixOffset;\n}\n";
}

inline std::string textFile(std::vector<Object> const & objects) {
    // The text header comes first, then the templates, then each top-level object in order.
    std::string out = "xof 0303txt 0032\n";
    out += skinTemplates();
    for (Object const & o : objects) out += text(o);
    return out;
}

// Binary -------------------------------------------------------------------

class Tokens {
public:
    // Two bytes, least significant first, appended to bytes.
    void word(unsigned v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    void dword(uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
    // Pending numbers are flushed first, so a name never breaks into a list.
    void name(std::string const & n) {
        flush();
        word(1);
        dword(static_cast<uint32_t>(n.size()));
        bytes += n;
    }
    void punct(unsigned token) {
        flush();
        word(token);
    }
    // Consecutive integers or floats gather into one list, and a change of kind ends it. With ints
    // 1, 2 and then float 0.5, the two ints go out as one list before the float starts a new one.
    void value(Value const & v) {
        switch (v.kind) {
        case Value::Int:
            if (!floats.empty()) flush();
            ints.push_back(static_cast<uint32_t>(v.number));
            break;
        case Value::Float:
            if (!ints.empty()) flush();
            floats.push_back(static_cast<float>(v.number));
            break;
        case Value::String:
            flush();
            word(2);
            dword(static_cast<uint32_t>(v.text.size()));
            bytes += v.text;
            // The writer adds this token after every string, flushing the lists first.
            word(20);  // the separator after a string
            break;
        case Value::Array:
        case Value::Struct:
            // Arrays and structures add no tokens of their own. Their leaves join the running
            // lists, so a 16-float matrix becomes part of one float list.
            for (Value const & m : v.items) value(m);
            break;
        }
    }
    // At most one list is ever pending, because value flushes on every change of kind.
    void flush() {
        if (!ints.empty()) {
            word(6);
            dword(static_cast<uint32_t>(ints.size()));
            for (uint32_t v : ints) dword(v);
            ints.clear();
        }
        if (!floats.empty()) {
            word(7);
            dword(static_cast<uint32_t>(floats.size()));
            for (float v : floats) {
                uint32_t raw;
                // The float's bits are copied into a dword, so the list holds 4-byte
                // single-precision values.
                std::memcpy(&raw, &v, 4);
                dword(raw);
            }
            floats.clear();
        }
    }

    std::string bytes;

private:
    std::vector<uint32_t> ints;
    std::vector<float> floats;
};

// A reference is its name between the same opening and closing tokens that surround an object's
// body.
inline void binary(Object const & o, Tokens & out) {
    if (o.reference) {
        out.punct(10);
        out.name(o.name);
        out.punct(11);
        return;
    }
    // Members are written before children, and the child's name or the closing token flushes any
    // list still open.
    out.name(o.type);
    if (!o.name.empty()) out.name(o.name);
    out.punct(10);
    for (Value const & m : o.members) out.value(m);
    for (Object const & c : o.children) binary(c, out);
    out.punct(11);
}

inline std::string binaryFile(std::vector<Object> const & objects) {
    Tokens out;
    out.bytes = "xof 0303bin 0032";
    for (Object const & o : objects) binary(o, out);
    out.flush();
    return out.bytes;
}

// Objects of a character file ------------------------------------------------

inline Value matrix(float const (&m)[16]) {
    // A matrix is a structure holding one array of 16 floats.
    std::vector<Value> v;
    for (float x : m) v.push_back(f(x));
    return record({array(v)});
}

inline Value translation(float x, float y, float z) {
    // Row-major with the translation in elements 12 to 14, so translation(1, 2, 3) sets those
    // three to 1, 2 and 3.
    float const m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return matrix(m);
}

inline Object frameMatrix(Value const & m) { return Object{"FrameTransformMatrix", "", {m}, {}, false}; }

inline Object frame(std::string const & name, std::vector<Object> children = {}) {
    return Object{"Frame", name, {}, std::move(children), false};
}

struct Vertex {
    float x, y, z;
};

struct Bone {
    std::string name;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    // The offset defaults to the identity matrix.
    Value offset = translation(0, 0, 0);
};

// A mesh with normals, texture coordinates, one material and, when bones
// are given, its skin.
inline Object mesh(std::string const & name, std::vector<Vertex> const & vertices,
                   std::vector<std::vector<uint32_t>> const & faces, std::vector<Bone> const & bones) {
    std::vector<Value> positions, normals, uvs, faceList, faceMaterials;
    // Every vertex gets the normal (0, 0, -1) and texture coordinates of a tenth of x and y, so
    // (5, 2, 0) maps to (0.5, 0.2).
    for (Vertex const & v : vertices) {
        positions.push_back(record({f(v.x), f(v.y), f(v.z)}));
        normals.push_back(record({f(0), f(0), f(-1)}));
        uvs.push_back(record({f(v.x / 10), f(v.y / 10)}));
    }
    for (auto const & face : faces) {
        std::vector<Value> corners;
        for (uint32_t c : face) corners.push_back(i(c));
        // Each face is its corner count followed by its vertex indices.
        faceList.push_back(record({i(static_cast<uint32_t>(face.size())), array(corners)}));
        faceMaterials.push_back(i(0));
    }
    uint32_t const nv = static_cast<uint32_t>(vertices.size()), nf = static_cast<uint32_t>(faces.size());
    Object m{"Mesh", name, {i(nv), array(positions), i(nf), array(faceList)}, {}, false};
    // Normals are one per vertex, so the face list is reused unchanged as the normal indices.
    m.children.push_back(Object{"MeshNormals", "", {i(nv), array(normals), i(nf), array(faceList)}, {}, false});
    m.children.push_back(Object{"MeshTextureCoords", "", {i(nv), array(uvs)}, {}, false});
    Object material{"Material", "skin",
                    {record({f(0.8), f(0.7), f(0.6), f(1.0)}), f(10.0), record({f(0.1), f(0.1), f(0.1)}),
                     record({f(0), f(0), f(0)})},
                    {Object{"TextureFilename", "", {s("skin.dds")}, {}, false}},
                    false};
    // One material, and every face points to it with index 0.
    m.children.push_back(Object{"MeshMaterialList", "", {i(1), i(nf), array(faceMaterials)}, {material}, false});
    if (!bones.empty()) {
        // The header's first two values are fixed at 4 and 12, and the bone count comes from
        // bones.
        m.children.push_back(Object{"XSkinMeshHeader", "", {i(4), i(12), i(static_cast<uint32_t>(bones.size()))},
                                    {}, false});
        for (Bone const & b : bones) {
            std::vector<Value> indices, weights;
            for (uint32_t v : b.vertices) indices.push_back(i(v));
            for (float w : b.weights) weights.push_back(f(w));
            // The weight count comes from the vertex list, so each bone's weights must be just as
            // long.
            m.children.push_back(Object{"SkinWeights", "",
                                        {s(b.name), i(static_cast<uint32_t>(b.vertices.size())), array(indices),
                                         array(weights), b.offset},
                                        {}, false});
        }
    }
    return m;
}

}  // namespace xwrite
