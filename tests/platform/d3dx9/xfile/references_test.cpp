// Data references: by name, by GUID, to objects at any depth, and to nothing.
#include "support/xfile_fixtures.h"

#include <gtest/gtest.h>

using namespace platform::xfile;
using namespace xfixture;

namespace {

// Tests that data references inside a parsed X file resolve to the object they name, given by
// name, by GUID or by both, at any nesting depth and in either direction through the file, and
// that a reference resolving to nothing makes parsing throw. parseBody wraps a body in a text
// header, or runs it through encodeBinaryBody and gives it a binary header, then parses it against
// the standard templates. Most cases run in both encodings, so the text and binary forms are held
// to the same resolved pointers.
std::shared_ptr<Document> parseBody(std::string const & body, bool binary) {
    Bytes file = binary ? withHeader("bin ", "0032", encodeBinaryBody(body)) : withHeader("txt ", "0032", bytesOf(body));
    return parse(file.data(), file.size(), standardTemplates());
}

// Hips carries the GUID that the second and third animations point at, and Knee is nested one
// level inside it. The last reference, Later, names a root declared only after the AnimationSet,
// so a reference cannot be settled as soon as it is read.
char const kAnimated[] = R"(
Frame Hips {
 <11111111-2222-3333-4444-555555555555>
 Frame Knee { }
}
AnimationSet Walk {
 Animation {
  { Knee }
  AnimationKey { 0; 1; 10; 4; 1.0,0.0,0.0,0.0;;; }
 }
 Animation {
  { <11111111-2222-3333-4444-555555555555> }
 }
 Animation {
  { Hips <11111111-2222-3333-4444-555555555555> }
  { Later }
 }
}
Frame Later { }
)";

TEST(XFileReferences, ResolveByNameGuidOrBothAtAnyDepth) {
    for (bool binary : {false, true}) {
        auto doc = parseBody(kAnimated, binary);
        Object const & hips = *doc->roots().at(0);
        EXPECT_TRUE(hips.hasId);
        Object const & knee = *hips.children.at(0).object;
        Object const & walk = *doc->roots().at(1);
        ASSERT_EQ(walk.children.size(), 3u);

        Object const & first = *walk.children[0].object;
        ASSERT_EQ(first.children.size(), 2u);
        // A reference child is flagged and points at the referenced object itself, so pointer
        // equality with knee holds.
        EXPECT_TRUE(first.children[0].reference);
        EXPECT_EQ(first.children[0].object, &knee) << binary;
        // The AnimationKey is an object declared in place, not a reference.
        EXPECT_FALSE(first.children[1].reference);

        // A GUID-only reference finds Hips by its id alone.
        EXPECT_EQ(walk.children[1].object->children.at(0).object, &hips) << binary;
        Object const & third = *walk.children[2].object;
        // When both a name and a GUID are given and both belong to Hips, it resolves to Hips.
        EXPECT_EQ(third.children.at(0).object, &hips) << binary;
        // A reference may name an object further down the file.
        EXPECT_EQ(third.children.at(1).object, doc->roots().at(2)) << binary;
    }
}

TEST(XFileReferences, AnimationKeyDataNestsTimedKeys) {
    auto doc = parseBody(kAnimated, false);
    // Walk is root 1; its first Animation holds the Knee reference at child 0 and the AnimationKey
    // at child 1.
    Object const & key = *doc->roots().at(1)->children[0].object->children.at(1).object;
    DataReader r(key);
    EXPECT_EQ(r.dword(), 0u);   // keyType
    EXPECT_EQ(r.dword(), 1u);   // nKeys
    EXPECT_EQ(r.dword(), 10u);  // time
    EXPECT_EQ(r.dword(), 4u);   // nValues
    EXPECT_EQ(r.real(), 1.0f);
    // After keyType, nKeys, time, nValues and the first float, three of the four floats remain: 3
    // × 4 bytes = 12.
    EXPECT_EQ(r.left(), 12u);
}

TEST(XFileReferences, UnresolvedReferencesFailTheFile) {
    char const * const cases[] = {
        "Frame A { { Missing } }",
        "Frame A { { <99999999-2222-3333-4444-555555555555> } }",
        // The right name with the wrong id is no match.
        "Frame A { <11111111-2222-3333-4444-555555555555> } Frame B { { A <99999999-2222-3333-4444-555555555555> } }",
        "Frame A { { } }",
    };
    for (char const * body : cases) {
        for (bool binary : {false, true}) {
            EXPECT_THROW(parseBody(body, binary), Error) << body;
        }
    }
    // The error kind is checked only on the text form of the missing-name case; if nothing throws,
    // the catch never runs, so the EXPECT_THROW loop above is what guards the throw itself.
    try {
        parseBody(cases[0], false);
    } catch (Error const & e) {
        EXPECT_EQ(e.kind(), ErrorKind::BadReference);
    }
}

}  // namespace
