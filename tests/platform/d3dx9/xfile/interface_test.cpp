// The D3DX file interfaces, walked the way the engine's X-file builder walks
// a character file: create, register the retained-mode templates, enumerate
// from a file or from memory, offer children, lock data.
#include <d3dx9.h>
#include <rmxfguid.h>
#include <rmxftmpl.h>

#include "support/temp_dir.h"
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

using namespace xfixture;

namespace {

// Two roots: Material Skin at index 0 and Frame Body at index 1. Body carries a GUID, a matrix
// translated by 3, 4, 5, and an unnamed frame whose mesh refers back to Skin by name.
char const kFile[] = R"(xof 0303txt 0032
Material Skin { 1.0;0.8;0.6;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "skin.png"; } }
Frame Body {
 <01234567-89AB-CDEF-0123-456789ABCDEF>
 FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,3.0,4.0,5.0,1.0;; }
 Frame {
  Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;
   MeshMaterialList { 1; 1; 0;; { Skin } }
  }
 }
}
)";

// Releases a COM pointer at the end of the scope.
template <typename T>
struct Held {
    // Stays null until a call through out() fills it; the destructor releases only a non-null
    // pointer.
    T * p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    // Hands the address of p to a COM call that writes an interface pointer out.
    T ** out() { return &p; }
    T * operator->() const { return p; }
};

// Calls GetName twice: first with no buffer to learn the size, which counts the terminating NUL,
// then into a buffer of that size. "Body" reports 5, and substr drops the NUL to leave 4
// characters; a size of 0 gives an empty string.
std::string nameOf(ID3DXFileData * data) {
    SIZE_T size = 0;
    EXPECT_EQ(data->GetName(nullptr, &size), S_OK);
    std::string name(size, '\0');
    if (size) {
        EXPECT_EQ(data->GetName(&name[0], &size), S_OK);
    }
    return size ? name.substr(0, size - 1) : std::string();
}

// Starts from an all-zero GUID so that a failed GetType, already reported by the EXPECT, still
// returns a defined value.
GUID typeOf(ID3DXFileData * data) {
    GUID g{};
    EXPECT_EQ(data->GetType(&g), S_OK);
    return g;
}

// Passes the string's own bytes and size. When called with kFile, the array converts to a
// std::string whose size stops before the trailing NUL.
HRESULT openMemory(ID3DXFile * file, std::string const & bytes, ID3DXFileEnumObject ** out) {
    D3DXF_FILELOADMEMORY memory{bytes.data(), bytes.size()};
    return file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, out);
}

// Compares each template parsed from the block with the built-in one of the same name by id,
// member count and openness, then checks three ids against the retained-mode GUID constants.
TEST(XFileInterfaces, RetainedTemplateBlockRegistersTheStandardTemplates) {
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), S_OK);
    EXPECT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);

    // The block holds the retained-mode templates exactly as the built-in set declares them.
    platform::xfile::TemplateSet fromBlock;
    platform::xfile::registerTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES, fromBlock);
    ASSERT_EQ(fromBlock.all().size(), 28u);
    for (auto const & t : fromBlock.all()) {
        auto builtIn = platform::xfile::standardTemplates().byName(t->name);
        ASSERT_NE(builtIn, nullptr) << t->name;
        EXPECT_EQ(t->id, builtIn->id) << t->name;
        EXPECT_EQ(t->members.size(), builtIn->members.size()) << t->name;
        EXPECT_EQ(t->openness, builtIn->openness) << t->name;
    }
    EXPECT_EQ(fromBlock.byName("Frame")->id, TID_D3DRMFrame);
    EXPECT_EQ(fromBlock.byName("Mesh")->id, TID_D3DRMMesh);
    EXPECT_EQ(fromBlock.byName("FrameTransformMatrix")->id, TID_D3DRMFrameTransformMatrix);
}

TEST(XFileInterfaces, WalksAFileAsTheCharacterBuilderDoes) {
    TempDir dir;
    std::string path = dir.write("Models/Body.x", kFile);
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), S_OK);
    ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
    Held<ID3DXFileEnumObject> en;
    // Game data names its files with backslashes and any case.
    std::string gamePath = dir.path() + "\\MODELS\\body.X";
    // The file was written as Models/Body.x, so this open succeeds only if the path lookup takes
    // backslashes as separators and ignores case.
    ASSERT_EQ(file->CreateEnumObject(gamePath.c_str(), D3DXF_FILELOAD_FROMFILE, en.out()), S_OK);

    SIZE_T count = 0;
    ASSERT_EQ(en->GetChildren(&count), S_OK);
    // The roots come in file order: Skin is child 0 and Body is child 1.
    ASSERT_EQ(count, 2u);
    Held<ID3DXFileData> body;
    ASSERT_EQ(en->GetChild(1, body.out()), S_OK);
    EXPECT_EQ(typeOf(body.p), TID_D3DRMFrame);
    EXPECT_EQ(nameOf(body.p), "Body");
    GUID id{};
    EXPECT_EQ(body->GetId(&id), S_OK);
    // Data1 holds the first eight hex digits of the GUID written inside Body.
    EXPECT_EQ(id.Data1, 0x01234567u);
    EXPECT_FALSE(body->IsReference());

    ASSERT_EQ(body->GetChildren(&count), S_OK);
    ASSERT_EQ(count, 2u);
    Held<ID3DXFileData> matrix;
    ASSERT_EQ(body->GetChild(0, matrix.out()), S_OK);
    EXPECT_EQ(typeOf(matrix.p), TID_D3DRMFrameTransformMatrix);
    SIZE_T size = 0;
    LPCVOID data = nullptr;
    ASSERT_EQ(matrix->Lock(&size, &data), S_OK);
    // Sixteen 4-byte floats, since the header declares float size 0032. Row four holds the
    // translation, so _41 is 3 and _43 is 5.
    ASSERT_EQ(size, 64u);
    D3DXMATRIX m;
    std::memcpy(&m, data, 64);
    EXPECT_EQ(m._41, 3.0f);
    EXPECT_EQ(m._43, 5.0f);
    EXPECT_EQ(matrix->Unlock(), S_OK);

    // The unnamed frame reports a name size of 0.
    Held<ID3DXFileData> unnamed;
    ASSERT_EQ(body->GetChild(1, unnamed.out()), S_OK);
    // Starts at 99 so the check proves that GetName wrote 0 rather than leaving the value alone.
    SIZE_T nameSize = 99;
    EXPECT_EQ(unnamed->GetName(nullptr, &nameSize), S_OK);
    EXPECT_EQ(nameSize, 0u);

    Held<ID3DXFileData> mesh, list, skin, texture;
    ASSERT_EQ(unnamed->GetChild(0, mesh.out()), S_OK);
    EXPECT_EQ(typeOf(mesh.p), TID_D3DRMMesh);
    ASSERT_EQ(mesh->GetChild(0, list.out()), S_OK);
    EXPECT_EQ(typeOf(list.p), TID_D3DRMMeshMaterialList);
    ASSERT_EQ(list->GetChild(0, skin.out()), S_OK);
    // Reached through { Skin }, the child reports itself as a reference, yet it gives the type and
    // name of the Material it names.
    EXPECT_TRUE(skin->IsReference());
    EXPECT_EQ(typeOf(skin.p), TID_D3DRMMaterial);
    EXPECT_EQ(nameOf(skin.p), "Skin");
    // A reference leads to the children of the object it names.
    ASSERT_EQ(skin->GetChild(0, texture.out()), S_OK);
    ASSERT_EQ(texture->Lock(&size, &data), S_OK);
    // TextureFilename's one string member locks as a pointer to NUL-terminated text. The data is
    // pointer-sized, and the pointer is copied out, not the text.
    ASSERT_EQ(size, sizeof(char const *));
    char const * fileName = nullptr;
    std::memcpy(&fileName, data, sizeof fileName);
    EXPECT_STREQ(fileName, "skin.png");

    Held<ID3DXFileData> none;
    // The unnamed frame has one child, the mesh, so index 1 is past the end and the out pointer
    // must stay null. The enumerator has two roots, so index 2 fails the same way.
    EXPECT_EQ(unnamed->GetChild(1, none.out()), D3DXFERR_NOMOREOBJECTS);
    EXPECT_EQ(none.p, nullptr);
    EXPECT_EQ(en->GetChild(2, none.out()), D3DXFERR_NOMOREOBJECTS);
}

TEST(XFileInterfaces, DataOutlivesTheEnumeratorAndTheFile) {
    // Raw pointers, so the count returned by each Release can be checked.
    ID3DXFile * file = nullptr;
    ASSERT_EQ(D3DXFileCreate(&file), S_OK);
    ID3DXFileEnumObject * en = nullptr;
    ASSERT_EQ(openMemory(file, kFile, &en), S_OK);
    ID3DXFileData * body = nullptr;
    ASSERT_EQ(en->GetChild(1, &body), S_OK);
    EXPECT_EQ(en->Release(), 1u);  // the data object still holds it
    // The count is still 1 after the test drops its own reference, and the file stays reachable
    // through the enumerator below.
    EXPECT_EQ(file->Release(), 1u);

    ID3DXFileEnumObject * back = nullptr;
    // GetEnum and GetFile hand back the very objects created above, each with a reference that the
    // test releases at once.
    ASSERT_EQ(body->GetEnum(&back), S_OK);
    EXPECT_EQ(back, en);
    ID3DXFile * backFile = nullptr;
    ASSERT_EQ(back->GetFile(&backFile), S_OK);
    EXPECT_EQ(backFile, file);
    backFile->Release();
    back->Release();
    EXPECT_EQ(nameOf(body), "Body");
    // Reaching 0 here shows that the data object held the last reference to the chain.
    EXPECT_EQ(body->Release(), 0u);
}

TEST(XFileInterfaces, NameBufferMustHoldTheWholeName) {
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), S_OK);
    Held<ID3DXFileEnumObject> en;
    ASSERT_EQ(openMemory(file.p, kFile, en.out()), S_OK);
    Held<ID3DXFileData> body;
    ASSERT_EQ(en->GetChild(1, body.out()), S_OK);
    // Seven x's plus the NUL fill all eight bytes, so any write shows.
    char buffer[8] = "xxxxxxx";
    // A size of 4 is one short of "Body" plus its NUL, so the call fails with BADVALUE.
    SIZE_T size = 4;
    EXPECT_EQ(body->GetName(buffer, &size), D3DXFERR_BADVALUE);
    size = sizeof buffer;
    EXPECT_EQ(body->GetName(buffer, &size), S_OK);
    // On success, size becomes the name length including its NUL.
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(buffer, "Body");
}

TEST(XFileInterfaces, FailuresComeBackAsXFileErrors) {
    TempDir dir;
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), S_OK);
    // Each bad input must give the listed HRESULT whether it is opened from memory or from a file
    // on disk.
    struct Case {
        char const * what;
        std::string bytes;
        HRESULT expected;
    } const cases[] = {
        {"not an X file", "hello world, this is text", D3DXFERR_BADFILETYPE},
        {"old version", "xof 0203txt 0032", D3DXFERR_BADFILEVERSION},
        {"float size", "xof 0303txt 0048", D3DXFERR_BADFILEFLOATSIZE},
        {"syntax", "xof 0303txt 0032 Frame { ", D3DXFERR_PARSEERROR},
        {"unknown template", "xof 0303txt 0032 Dragon { }", D3DXFERR_PARSEERROR},
        {"array larger than the file", "xof 0303txt 0032 Mesh { 99999999; }", D3DXFERR_BADARRAYSIZE},
        {"dangling reference", "xof 0303txt 0032 Frame { { Ghost } }", D3DXFERR_BADDATAREFERENCE},
        {"damaged compression", std::string("xof 0303tzip0032\x20\x00\x00\x00\x10\x00\x06\x00QQ1234", 30), D3DXFERR_BADFILE},
    };
    // The damaged-compression bytes contain NULs, so that case is built with an explicit length of
    // 30: 16 header bytes, two groups of 4 bytes and 6 letters.
    for (Case const & c : cases) {
        Held<ID3DXFileEnumObject> fromMemory, fromDisk;
        EXPECT_EQ(openMemory(file.p, c.bytes, fromMemory.out()), c.expected) << c.what;
        // A failed open must leave the out pointer null.
        EXPECT_EQ(fromMemory.p, nullptr) << c.what;
        // The same bytes are written to disk, overwriting bad.x on each round.
        std::string path = dir.write("bad.x", c.bytes);
        EXPECT_EQ(file->CreateEnumObject(path.c_str(), D3DXF_FILELOAD_FROMFILE, fromDisk.out()), c.expected) << c.what;
    }
    Held<ID3DXFileEnumObject> en;
    EXPECT_EQ(file->CreateEnumObject((dir / "missing.x").c_str(), D3DXF_FILELOAD_FROMFILE, en.out()), D3DXFERR_FILENOTFOUND);
    // An unsupported load option is rejected as an argument error, not as a file error.
    EXPECT_EQ(file->CreateEnumObject(kFile, 7, en.out()), E_INVALIDARG);
    // The block declares a data object instead of a template and is rejected. Its length of 26 is
    // the 16 header bytes plus the 10 of " Frame { }".
    EXPECT_EQ(file->RegisterTemplates("xof 0303txt 0032 Frame { }", 26), D3DXFERR_PARSEERROR);
}

// Marker is unknown until its template is registered, so the first open fails and the same bytes
// open afterwards; the registration stays with this ID3DXFile.
TEST(XFileInterfaces, RegisteredTemplatesServeTheFilesOpenedAfterwards) {
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), S_OK);
    std::string const data = "xof 0303txt 0032 Marker { 42; }";
    Held<ID3DXFileEnumObject> before, after;
    // At this interface an unknown template comes back as PARSEERROR.
    EXPECT_EQ(openMemory(file.p, data, before.out()), D3DXFERR_PARSEERROR);
    std::string const templ = "xof 0303txt 0032 template Marker { <0F000000-0000-0000-0000-000000000001> DWORD value; }";
    ASSERT_EQ(file->RegisterTemplates(templ.data(), templ.size()), S_OK);
    ASSERT_EQ(openMemory(file.p, data, after.out()), S_OK);
    Held<ID3DXFileData> marker;
    ASSERT_EQ(after->GetChild(0, marker.out()), S_OK);
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    ASSERT_EQ(marker->Lock(&size, &bytes), S_OK);
    // One DWORD member locks as 4 bytes holding the 42 written in the file.
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(*static_cast<DWORD const *>(bytes), 42u);
}

}  // namespace
