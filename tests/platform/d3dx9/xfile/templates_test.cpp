// Templates: the standard set, templates declared in a file, registration,
// open, closed and restricted templates, arrays sized by earlier members.
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

using namespace platform::xfile;
using namespace xfixture;

namespace {

// Tests template handling in the X file parser: the standard set looked up by name and by GUID,
// templates declared in a file that lay out object data, open, closed and restricted rules for
// nested objects, and registering templates from a file into a TemplateSet for later parses.
// parseBody builds a text or binary file and parses it against a given set, by default the
// standard one. Tests that register templates first copy the standard set, and then check that the
// shared standard set gains nothing.
std::shared_ptr<Document> parseBody(std::string const & body, bool binary = false,
                                    TemplateSet const & known = standardTemplates()) {
    Bytes file = binary ? withHeader("bin ", "0032", encodeBinaryBody(body)) : withHeader("txt ", "0032", bytesOf(body));
    return parse(file.data(), file.size(), known);
}

// Builds a GUID from its four fields; d4 is copied into Data4, which holds eight bytes, so at most
// eight may be listed.
GUID guidOf(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<uint8_t> d4) {
    GUID g{d1, d2, d3, {}};
    std::copy(d4.begin(), d4.end(), g.Data4);
    return g;
}

TEST(XFileTemplates, StandardSetHasTheEngineTemplatesWithTheirIds) {
    TemplateSet const & s = standardTemplates();
    struct Case {
        char const * name;
        GUID id;
    } const cases[] = {
        {"Frame", guidOf(0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33})},
        {"Mesh", guidOf(0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33})},
        {"FrameTransformMatrix", guidOf(0xF6F23F41, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3})},
        {"SkinWeights", guidOf(0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB})},
        {"XSkinMeshHeader", guidOf(0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2})},
    };
    for (Case const & c : cases) {
        auto byName = s.byName(c.name);
        ASSERT_NE(byName, nullptr) << c.name;
        EXPECT_EQ(byName->id, c.id) << c.name;
        EXPECT_EQ(s.byId(c.id), byName) << c.name;
    }
    EXPECT_EQ(s.byName("Frame")->openness, Openness::Open);
    EXPECT_EQ(s.byName("Vector")->openness, Openness::Closed);
    EXPECT_EQ(s.byName("AnimationSet")->openness, Openness::Restricted);
    // The standard set holds exactly 50 templates; adding or removing one changes this count.
    EXPECT_EQ(s.all().size(), 50u);
}

// The cells array is sized by two earlier members, rows and cols, so 2 × 3 = 6 WORDs are read once
// both are known. The bracket list limits nested objects to Vector, given by GUID, and Frame.
char const kFileTemplates[] = R"(
template Sample {
 <0A1B2C3D-1111-2222-3333-444455556666>
 DWORD rows;
 DWORD cols;
 array WORD cells[rows][cols];
 Vector where;
 array Coords2d corners[2];
 STRING label;
 [Vector <3D82AB5E-62DA-11CF-AB39-0020AF71E433>, Frame]
}
Sample first {
 2;3;
 1,2,3,4,5,6;
 0.5;1.5;2.5;;
 0.0;1.0;,1.0;0.0;;
 "grid";
 Vector { 9.0;8.0;7.0;; }
 Frame { }
}
)";

TEST(XFileTemplates, FileTemplatesLayOutTheirData) {
    for (bool binary : {false, true}) {
        auto doc = parseBody(kFileTemplates, binary);
        ASSERT_NE(doc->templates().byName("Sample"), nullptr);
        Object const & o = *doc->roots().at(0);
        EXPECT_EQ(o.type->name, "Sample");
        DataReader r(o);
        EXPECT_EQ(r.dword(), 2u);
        EXPECT_EQ(r.dword(), 3u);
        // Two rows of three columns give six WORDs, 1 through 6, in order.
        for (uint16_t v = 1; v <= 6; ++v) EXPECT_EQ(r.word(), v) << binary;
        EXPECT_EQ(r.real(), 0.5f);
        EXPECT_EQ(r.real(), 1.5f);
        EXPECT_EQ(r.real(), 2.5f);
        // Two Coords2d entries, each u then v, give four floats.
        float corners[] = {0, 1, 1, 0};
        for (float c : corners) EXPECT_EQ(r.real(), c);
        EXPECT_EQ(r.string(), "grid");
        // The nested Vector and Frame become children, not data, so no bytes are left after the
        // string.
        EXPECT_EQ(r.left(), 0u);
        EXPECT_EQ(o.children.size(), 2u);
    }
}

TEST(XFileTemplates, ObjectsMustFitTheirTemplatesRestrictions) {
    // Subtracting one drops the array's terminating zero, so the template text can be prefixed to
    // each body.
    std::string const templates(kFileTemplates, sizeof kFileTemplates - 1);
    struct Case {
        char const * body;
        bool ok;
    } const cases[] = {
        // Restricted: only the listed templates may be nested.
        {"Sample { 0;0;; 1.0;1.0;1.0;; 0.0;0.0;,0.0;0.0;; \"x\"; Mesh { 0;; 0;; } }", false},
        // Closed: nothing at all.
        {"Vector { 1.0;2.0;3.0;; Frame { } }", false},
        {"Vector { 1.0;2.0;3.0;; { first } }", false},
        // Open: anything.
        {"Frame { Vector { 1.0;2.0;3.0;; } Sample second { 0;0;; 1.0;1.0;1.0;; 0.0;0.0;,0.0;0.0;; \"x\"; } }", true},
        // The standard restriction of animation sets.
        {"AnimationSet { Animation { } }", true},
        {"AnimationSet { Frame { } }", false},
    };
    // Each body follows Sample's declaration and the object named first, so Sample can be used and
    // { first } can resolve; the closed Vector case with that reference shows that a reference
    // counts as nesting too.
    for (Case const & c : cases) {
        std::string body = templates + c.body;
        if (c.ok) {
            EXPECT_NO_THROW(parseBody(body)) << c.body;
        } else {
            EXPECT_THROW(parseBody(body), Error) << c.body;
        }
    }
}

TEST(XFileTemplates, FileMayRedeclareStandardTemplates) {
    // Exporters repeat the standard templates at the top of their files.
    auto doc = parseBody(R"(
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> float u; float v; }
Vector { 1.0;2.0;3.0;; }
)");
    // The document's own set counts only the two templates the file declares, even though both
    // share names and ids with standard ones; lowercase float is accepted where FLOAT is expected.
    EXPECT_EQ(doc->templates().all().size(), 2u);
    // The Vector's three FLOATs take 3 × 4 = 12 bytes.
    EXPECT_EQ(doc->roots().at(0)->data.size(), 12u);
}

TEST(XFileTemplates, RegisteredTemplatesServeLaterFiles) {
    TemplateSet known = standardTemplates();
    std::string const templ = R"(
template Tagged { <0A1B2C3D-0000-0000-0000-000000000001> DWORD tag; Vector at; }
)";
    for (bool binary : {false, true}) {
        // Each round registers into its own copy, so a template added in the text round cannot
        // make the binary round pass.
        TemplateSet set = known;
        // The binary file uses the "0064" header field and passes 8 to encodeBinaryBody, while the
        // text file keeps "0032"; both must yield the same template.
        Bytes file = binary ? withHeader("bin ", "0064", encodeBinaryBody(templ, 8)) : withHeader("txt ", "0032", bytesOf(templ));
        registerTemplates(file.data(), file.size(), set);
        ASSERT_NE(set.byName("Tagged"), nullptr);
        // The data file is text in both rounds; only the encoding of the template source changes.
        auto doc = parseBody("Tagged { 7; 1.0;2.0;3.0;; }", false, set);
        EXPECT_EQ(DataReader(*doc->roots().at(0)).dword(), 7u);
        // The standard set itself is left alone.
        EXPECT_EQ(standardTemplates().byName("Tagged"), nullptr);
    }
}

TEST(XFileTemplates, RegisteringRefusesDataAndBadTemplates) {
    TemplateSet set = standardTemplates();
    // Registration is all or nothing: after each refused file the set's size must be unchanged,
    // even when valid templates came before the bad part.
    size_t before = set.all().size();
    // These strings carry their own header, so they are passed as they are, without withHeader.
    // The first declares a valid template but then holds a data object, which registration
    // refuses.
    char const * const cases[] = {
        "xof 0303txt 0032 template A { <0A1B2C3D-0000-0000-0000-000000000002> DWORD a; } Vector { 1.0;2.0;3.0;; }",
        // An array sized by a member that comes later, or that is no integer.
        "xof 0303txt 0032 template B { <0A1B2C3D-0000-0000-0000-000000000003> array DWORD a[n]; DWORD n; }",
        "xof 0303txt 0032 template C { <0A1B2C3D-0000-0000-0000-000000000004> FLOAT n; array DWORD a[n]; }",
        // A member of a template nobody declared; a template that uses itself.
        "xof 0303txt 0032 template D { <0A1B2C3D-0000-0000-0000-000000000005> Nowhere n; }",
        "xof 0303txt 0032 template E { <0A1B2C3D-0000-0000-0000-000000000006> E inner; }",
        "xof 0303txt 0032 template F { DWORD a; }",
    };
    for (char const * text : cases) {
        EXPECT_THROW(registerTemplates(text, std::strlen(text), set), Error) << text;
        EXPECT_EQ(set.all().size(), before) << text;
    }
}

}  // namespace
