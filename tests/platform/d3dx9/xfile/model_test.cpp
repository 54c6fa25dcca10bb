// A skinned character as exporters write it: frames with matrices, a mesh
// with normals, texture coordinates, materials, skin header and weights.
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform::xfile;
using namespace xfixture;

namespace {

// Two roots: Material Red at 0 and Frame Root at 1. Root holds its matrix, Frame Bone and Mesh
// Box. The mesh has six children in order: normals, texture coordinates, material list, skin
// header, and the SkinWeights for Root and then for Bone. The leading // line must be skipped as a
// comment.
char const kCharacter[] = R"(
// exported by hand
Material Red {
 1.000000;0.000000;0.000000;1.000000;;
 8.000000;
 0.500000;0.500000;0.500000;;
 0.000000;0.000000;0.000000;;
 TextureFilename {
  "red.png";
 }
}

Frame Root {
 FrameTransformMatrix {
  1.000000,0.000000,0.000000,0.000000,
  0.000000,1.000000,0.000000,0.000000,
  0.000000,0.000000,1.000000,0.000000,
  0.000000,2.500000,0.000000,1.000000;;
 }
 Frame Bone {
  FrameTransformMatrix {
   0.000000,1.000000,0.000000,0.000000,
   -1.000000,0.000000,0.000000,0.000000,
   0.000000,0.000000,1.000000,0.000000,
   0.000000,1.000000,0.000000,1.000000;;
  }
 }
 Mesh Box {
  4;
  -1.000000;-1.000000;0.000000;,
  1.000000;-1.000000;0.000000;,
  1.000000;1.000000;0.000000;,
  -1.000000;1.000000;0.000000;;
  2;
  3;0,1,2;,
  3;0,2,3;;
  MeshNormals {
   1;
   0.000000;0.000000;-1.000000;;
   2;
   3;0,0,0;,
   3;0,0,0;;
  }
  MeshTextureCoords {
   4;
   0.000000;1.000000;,
   1.000000;1.000000;,
   1.000000;0.000000;,
   0.000000;0.000000;;
  }
  MeshMaterialList {
   2;
   2;
   0,
   1;;
   { Red }
   Material Blue {
    0.000000;0.000000;1.000000;0.500000;;
    4.000000;
    0.000000;0.000000;0.000000;;
    0.000000;0.000000;0.000000;;
    TextureFilename {
     "textures\\blue.dds";
    }
   }
  }
  XSkinMeshHeader {
   2;
   4;
   2;
  }
  SkinWeights {
   "Root";
   2;
   0,
   1;
   1.000000,
   0.500000;
   1.000000,0.000000,0.000000,0.000000,
   0.000000,1.000000,0.000000,0.000000,
   0.000000,0.000000,1.000000,0.000000,
   0.000000,-2.500000,0.000000,1.000000;;
  }
  SkinWeights {
   "Bone";
   2;
   1,
   2;
   0.500000,
   1.000000;
   1.000000,0.000000,0.000000,0.000000,
   0.000000,1.000000,0.000000,0.000000,
   0.000000,0.000000,1.000000,0.000000,
   0.000000,-3.500000,0.000000,1.000000;;
  }
 }
}
)";

// Adds a text header with the given float size and parses the body against the built-in templates.
std::shared_ptr<Document> parseText(std::string const & body, char const * floatSize = "0032") {
    Bytes file = withHeader("txt ", floatSize, bytesOf(body));
    return parse(file.data(), file.size(), standardTemplates());
}

std::shared_ptr<Document> parseBinary(std::string const & body, char const * floatSize = "0032") {
    // "0064" has '6' at index 2, so its body is encoded with 8-byte floats; "0032" has '3' there
    // and gets 4-byte floats.
    Bytes file = withHeader("bin ", floatSize, encodeBinaryBody(body, floatSize[2] == '6' ? 8 : 4));
    return parse(file.data(), file.size(), standardTemplates());
}

// Throws instead of indexing past the end, so a tree of the wrong shape fails the test with a
// message. For a reference it returns the object referred to.
Object const & child(Object const & o, size_t i) {
    if (i >= o.children.size()) throw std::runtime_error("no child " + std::to_string(i) + " in " + o.name);
    return *o.children[i].object;
}

// The data with every string pointer replaced by its string, so two parses compare equal.
std::string canonical(Object const & o) {
    // Object data stores each string as a char pointer into o.strings, and those addresses differ
    // from one parse to the next.
    std::string data(o.data.begin(), o.data.end());
    std::map<std::string, std::string> patterns;
    for (std::string const & s : o.strings) {
        char const * p = s.c_str();
        // The key is the pointer's raw bytes, sizeof p of them, as they sit in the data. It maps
        // to the text in angle brackets, for example "<red.png>".
        patterns[std::string(reinterpret_cast<char const *>(&p), sizeof p)] = "<" + s + ">";
    }
    for (auto const & [pattern, text] : patterns) {
        // Each search resumes after the inserted text, so the replacement itself is never searched
        // again.
        for (size_t at = data.find(pattern); at != std::string::npos; at = data.find(pattern, at + text.size()))
            data.replace(at, pattern.size(), text);
    }
    return data;
}

// Objects match when their types, names, ids, data and children match.
void expectSameTree(Object const & a, Object const & b, std::string const & path) {
    // Templates a file declares are its own, so types compare by name and id.
    ASSERT_EQ(a.type->name, b.type->name) << path;
    EXPECT_TRUE(a.type->id == b.type->id) << path;
    EXPECT_EQ(a.name, b.name) << path;
    EXPECT_EQ(a.hasId, b.hasId) << path;
    EXPECT_EQ(canonical(a), canonical(b)) << path;
    ASSERT_EQ(a.children.size(), b.children.size()) << path;
    for (size_t i = 0; i < a.children.size(); ++i) {
        // A reference is checked only by its target's name and is not walked, so a shared object
        // such as Red is compared once, where it is defined.
        EXPECT_EQ(a.children[i].reference, b.children[i].reference) << path;
        if (a.children[i].reference) {
            EXPECT_EQ(a.children[i].object->name, b.children[i].object->name) << path;
        } else {
            // The path grows by one type name per level, for example "root/Mesh/MeshMaterialList",
            // to show where the trees part.
            expectSameTree(*a.children[i].object, *b.children[i].object, path + "/" + a.children[i].object->type->name);
        }
    }
}

TEST(XFileModel, FramesCarryTheirMatricesAndNesting) {
    auto doc = parseText(kCharacter);
    // Red comes first in the file, so Root is at index 1.
    ASSERT_EQ(doc->roots().size(), 2u);
    Object const & root = *doc->roots()[1];
    EXPECT_EQ(root.type->name, "Frame");
    EXPECT_EQ(root.name, "Root");
    EXPECT_TRUE(root.data.empty());
    ASSERT_EQ(root.children.size(), 3u);

    Object const & matrix = child(root, 0);
    EXPECT_EQ(matrix.type->id, standardTemplates().byName("FrameTransformMatrix")->id);
    ASSERT_EQ(matrix.data.size(), 64u);
    float m[16];
    std::memcpy(m, matrix.data.data(), 64);
    EXPECT_EQ(m[0], 1.0f);
    // m[13] is row four, column two: the y translation of 2.5.
    EXPECT_EQ(m[13], 2.5f);
    EXPECT_EQ(m[15], 1.0f);

    Object const & bone = child(root, 1);
    EXPECT_EQ(bone.name, "Bone");
    std::memcpy(m, child(bone, 0).data.data(), 64);
    // m[4] is row two, column one, the -1 of Bone's rotation; m[13] is its y translation of 1.
    EXPECT_EQ(m[4], -1.0f);
    EXPECT_EQ(m[13], 1.0f);
}

TEST(XFileModel, MeshDataFollowsTheMeshTemplateLayout) {
    auto doc = parseText(kCharacter);
    Object const & mesh = child(*doc->roots()[1], 2);
    EXPECT_EQ(mesh.type->name, "Mesh");
    // Reads the Mesh data in template order: the vertex count, three floats per vertex, the face
    // count, then each face as its index count followed by its indices. A left() of 0 shows
    // nothing follows.
    DataReader r(mesh);
    ASSERT_EQ(r.dword(), 4u);
    float expected[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    for (float e : expected) EXPECT_EQ(r.real(), e);
    ASSERT_EQ(r.dword(), 2u);
    uint32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3};
    for (uint32_t f : faces) EXPECT_EQ(r.dword(), f);
    EXPECT_EQ(r.left(), 0u);

    ASSERT_EQ(mesh.children.size(), 6u);
    DataReader normals(child(mesh, 0));
    EXPECT_EQ(normals.dword(), 1u);
    // Skips x and y of the single normal to reach z.
    normals.real();
    normals.real();
    EXPECT_EQ(normals.real(), -1.0f);
    EXPECT_EQ(normals.dword(), 2u);

    DataReader uv(child(mesh, 1));
    EXPECT_EQ(uv.dword(), 4u);
    EXPECT_EQ(uv.real(), 0.0f);
    EXPECT_EQ(uv.real(), 1.0f);
    // 4 bytes for the count plus four coordinates of two 4-byte floats: 4 + 32 = 36.
    EXPECT_EQ(child(mesh, 1).data.size(), 4u + 4 * 8);
}

TEST(XFileModel, MaterialListHoldsReferencesAndInlineMaterials) {
    auto doc = parseText(kCharacter);
    Object const & list = child(child(*doc->roots()[1], 2), 2);
    EXPECT_EQ(list.type->name, "MeshMaterialList");
    DataReader r(list);
    // Material count 2, face index count 2, then the indices 0 and 1.
    EXPECT_EQ(r.dword(), 2u);
    EXPECT_EQ(r.dword(), 2u);
    EXPECT_EQ(r.dword(), 0u);
    EXPECT_EQ(r.dword(), 1u);

    ASSERT_EQ(list.children.size(), 2u);
    EXPECT_TRUE(list.children[0].reference);
    // The reference leads to the very root object Red, not to a copy.
    EXPECT_EQ(list.children[0].object, doc->roots()[0]);
    EXPECT_FALSE(list.children[1].reference);

    Object const & red = child(list, 0);
    DataReader color(red);
    EXPECT_EQ(color.real(), 1.0f);
    // Eleven 4-byte floats: four of color, one of power, three specular and three emissive.
    EXPECT_EQ(red.data.size(), 4u * 11);
    EXPECT_EQ(DataReader(child(red, 0)).string(), "red.png");

    Object const & blue = child(list, 1);
    EXPECT_EQ(blue.name, "Blue");
    // Backslashes in file names are kept as written.
    EXPECT_EQ(DataReader(child(blue, 0)).string(), "textures\\\\blue.dds");
}

TEST(XFileModel, SkinHeaderAndWeightsAreReadable) {
    auto doc = parseText(kCharacter);
    Object const & mesh = child(*doc->roots()[1], 2);
    DataReader header(child(mesh, 3));
    // Three WORD members, so the whole header is 6 bytes.
    EXPECT_EQ(header.word(), 2u);
    EXPECT_EQ(header.word(), 4u);
    EXPECT_EQ(header.word(), 2u);
    EXPECT_EQ(header.left(), 0u);

    // Child 5 is the second SkinWeights, the one for Bone.
    Object const & bone = child(mesh, 5);
    EXPECT_EQ(bone.type->name, "SkinWeights");
    DataReader w(bone);
    EXPECT_EQ(w.string(), "Bone");
    ASSERT_EQ(w.dword(), 2u);
    EXPECT_EQ(w.dword(), 1u);
    EXPECT_EQ(w.dword(), 2u);
    EXPECT_EQ(w.real(), 0.5f);
    EXPECT_EQ(w.real(), 1.0f);
    // Skips the first 13 matrix floats, so the next read is index 13, the y translation of -3.5;
    // two more reads finish all 16.
    for (int i = 0; i < 13; ++i) w.real();
    EXPECT_EQ(w.real(), -3.5f);
    w.real();
    w.real();
    EXPECT_EQ(w.left(), 0u);
}

TEST(XFileModel, BinaryFormParsesToTheSameObjects) {
    auto text = parseText(kCharacter);
    auto binary = parseBinary(kCharacter);
    EXPECT_EQ(binary->format(), Format::Binary);
    ASSERT_EQ(text->roots().size(), binary->roots().size());
    for (size_t i = 0; i < text->roots().size(); ++i) expectSameTree(*text->roots()[i], *binary->roots()[i], "root");
}

// A skinned character with a template of the file's own, as text and as the
// token stream a binary writer gives for it.
char const kSkinned[] = R"(
template Labels {
 <4A3BF5B0-1C7E-4E2D-9D3A-6F1E2B3C4D5E>
 DWORD count;
 array STRING names[count];
}
Labels { 2; "hip", "knee";; }
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.5,0.0,1.0;;
 }
 Frame Knee {
  FrameTransformMatrix {
   0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;;
  }
 }
 Mesh Leg {
  3;
  0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
  1;
  3;0,1,2;;
  MeshMaterialList {
   1; 1; 0;;
   Material {
    1.0;0.5;0.25;1.0;; 2.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
    TextureFilename { "leg.dds"; }
   }
  }
  XSkinMeshHeader { 2; 2; 1; }
  SkinWeights {
   "Root";
   2;
   0,1;
   1.0,0.5;
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.5,0.0,1.0;;
  }
  SkinWeights {
   "Knee";
   2;
   1,2;
   0.5,1.0;
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-3.5,0.0,1.0;;
  }
 }
}
)";

// Writes binary X-file tokens one by one. The terminator after a name or a
// string is `terminatorSize` bytes: 2 as most writers give it, or 4.
class TokenWriter {
public:
    // Token codes as written into the stream, each as a 16-bit little-endian word.
    enum : uint16_t { Name = 1, String = 2, Guid = 5, Ints = 6, Floats = 7, Open = 10, Close = 11 };
    enum : uint16_t { LBracket = 14, RBracket = 15, Comma = 19, Semicolon = 20, Template = 31 };
    enum : uint16_t { Dword = 41, Lpstr = 49, Array = 52 };

    // A terminatorSize of 4 writes terminators as dwords; any other value writes them as words.
    explicit TokenWriter(unsigned terminatorSize) : terminatorSize_(terminatorSize) {}

    TokenWriter & token(uint16_t t) {
        word(t);
        return *this;
    }
    // A name is its token, a 4-byte length and the bytes without a NUL; name("Root") takes 2 + 4 +
    // 4 = 10 bytes.
    TokenWriter & name(std::string const & s) {
        word(Name);
        text(s);
        return *this;
    }
    // A name ended by a terminator, as a template member's.
    TokenWriter & name(std::string const & s, uint16_t terminator) {
        name(s);
        return terminate(terminator);
    }
    // Semicolon by default; callers pass Comma between elements of a string array.
    TokenWriter & string(std::string const & s, uint16_t terminator = Semicolon) {
        word(String);
        text(s);
        return terminate(terminator);
    }
    // The token, then 16 bytes: a as a dword, b and c as words, then d as given.
    TokenWriter & guid(uint32_t a, uint16_t b, uint16_t c, std::vector<uint8_t> const & d) {
        word(Guid);
        dword(a);
        word(b);
        word(c);
        bytes_.insert(bytes_.end(), d.begin(), d.end());
        return *this;
    }
    // The count as a dword, then each value as a dword.
    TokenWriter & ints(std::vector<uint32_t> const & values) {
        word(Ints);
        dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) dword(v);
        return *this;
    }
    // Copies each float's 32-bit pattern, which matches the 0032 header that file() writes.
    TokenWriter & floats(std::vector<float> const & values) {
        word(Floats);
        dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            dword(bits);
        }
        return *this;
    }
    // Always a binary header with 32-bit floats, followed by the tokens written so far.
    Bytes file() const {
        Bytes out = bytesOf("xof 0303bin 0032");
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return out;
    }

private:
    TokenWriter & terminate(uint16_t terminator) {
        if (terminatorSize_ == 4) dword(terminator);
        else word(terminator);
        return *this;
    }
    // Low byte first: 0x1C7E becomes 0x7E, 0x1C.
    void word(uint16_t v) {
        bytes_.push_back(static_cast<unsigned char>(v));
        bytes_.push_back(static_cast<unsigned char>(v >> 8));
    }
    // Low word first, so the four bytes land in little-endian order.
    void dword(uint32_t v) {
        word(static_cast<uint16_t>(v));
        word(static_cast<uint16_t>(v >> 16));
    }
    void text(std::string const & s) {
        dword(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
    }

    unsigned terminatorSize_;
    Bytes bytes_;
};

// Writes kSkinned as tokens, object by object, in the same order as the text.
Bytes skinnedTokens(unsigned terminatorSize) {
    using T = TokenWriter;
    std::vector<float> const identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // The first 12 identity floats, then x, y, 0, 1 as the translation row; matrix(0, 2.5f)
    // matches Root's matrix in kSkinned.
    auto matrix = [&](float x, float y) {
        std::vector<float> m = identity;
        m.insert(m.end(), {x, y, 0, 1});
        return m;
    };
    T w(terminatorSize);
    // In the declaration each member name ends in Semicolon, and the array dimension is written as
    // the name count between bracket tokens.
    w.token(T::Template).name("Labels").token(T::Open);
    w.guid(0x4A3BF5B0, 0x1C7E, 0x4E2D, {0x9D, 0x3A, 0x6F, 0x1E, 0x2B, 0x3C, 0x4D, 0x5E});
    w.token(T::Dword).name("count", T::Semicolon);
    w.token(T::Array).token(T::Lpstr).name("names").token(T::LBracket).name("count").token(T::RBracket);
    w.token(T::Semicolon).token(T::Close);
    // "hip" ends in Comma as the array separator, and "knee" in the default Semicolon.
    w.name("Labels").token(T::Open).ints({2}).string("hip", T::Comma).string("knee").token(T::Close);

    w.name("Frame").name("Root").token(T::Open);
    w.name("FrameTransformMatrix").token(T::Open).floats(matrix(0, 2.5f)).token(T::Close);
    w.name("Frame").name("Knee").token(T::Open);
    w.name("FrameTransformMatrix").token(T::Open).floats({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1});
    // Closes Knee's matrix and then Knee.
    w.token(T::Close).token(T::Close);
    w.name("Mesh").name("Leg").token(T::Open);
    // The face list {1, 3, 0, 1, 2} is the face count 1, then one face of 3 indices.
    w.ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
    w.name("MeshMaterialList").token(T::Open).ints({1, 1, 0});
    // Eleven floats: color, power, specular and emissive, as the Material data is laid out.
    w.name("Material").token(T::Open).floats({1, 0.5f, 0.25f, 1, 2, 0, 0, 0, 0, 0, 0});
    w.name("TextureFilename").token(T::Open).string("leg.dds").token(T::Close);
    // Closes Material and then MeshMaterialList.
    w.token(T::Close).token(T::Close);
    w.name("XSkinMeshHeader").token(T::Open).ints({2, 2, 1}).token(T::Close);
    w.name("SkinWeights").token(T::Open).string("Root").ints({2, 0, 1}).floats({1, 0.5f});
    w.floats(matrix(0, -2.5f)).token(T::Close);
    w.name("SkinWeights").token(T::Open).string("Knee").ints({2, 1, 2}).floats({0.5f, 1});
    w.floats(matrix(0, -3.5f)).token(T::Close);
    // Closes Mesh Leg and then Frame Root.
    w.token(T::Close).token(T::Close);
    return w.file();
}

// Both terminator sizes must decode to the same tree as the text form; SCOPED_TRACE marks which
// size a failure came from.
TEST(XFileModel, StringTerminatorsOfTwoAndFourBytesReadAsTheText) {
    auto text = parseText(kSkinned);
    ASSERT_EQ(text->roots().size(), 2u);
    for (unsigned terminatorSize : {2u, 4u}) {
        SCOPED_TRACE(terminatorSize);
        Bytes const file = skinnedTokens(terminatorSize);
        std::shared_ptr<Document> binary;
        ASSERT_NO_THROW(binary = parse(file.data(), file.size(), standardTemplates()));
        ASSERT_EQ(binary->roots().size(), text->roots().size());
        for (size_t i = 0; i < text->roots().size(); ++i)
            expectSameTree(*text->roots()[i], *binary->roots()[i], "root");
    }
}

// With "0064", both text and binary store each float as an 8-byte double, so the 16-value matrix
// takes 128 bytes.
TEST(XFileModel, SixtyFourBitFilesLayFloatsOutAsDoubles) {
    for (bool binary : {false, true}) {
        auto doc = binary ? parseBinary(kCharacter, "0064") : parseText(kCharacter, "0064");
        EXPECT_EQ(doc->floatSize(), 8u);
        Object const & matrix = child(*doc->roots()[1], 0);
        ASSERT_EQ(matrix.data.size(), 128u) << binary;
        double m[16];
        std::memcpy(m, matrix.data.data(), 128);
        EXPECT_EQ(m[13], 2.5) << binary;
    }
}

// Bone sits inside Root, and Blue inside the mesh's material list, so the lookup has to reach
// nested objects; an absent name gives null.
TEST(XFileModel, NamesAreFoundAnywhereInTheFile) {
    auto doc = parseText(kCharacter);
    ASSERT_NE(doc->findByName("Bone"), nullptr);
    EXPECT_EQ(doc->findByName("Bone")->type->name, "Frame");
    EXPECT_EQ(doc->findByName("Blue")->type->name, "Material");
    EXPECT_EQ(doc->findByName("Nobody"), nullptr);
}

}  // namespace
