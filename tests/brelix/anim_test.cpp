// Animation sets: the model, the file layout, and the reader's rules for
// track names, lone keys, quaternion keys and hierarchies.
#include "anim_fixtures.h"

#include "brelix/anim_reader.h"
#include "brelix/anim_writer.h"
#include "brelix/errors.h"
#include "brelix/magic_file.h"

#include <gmock/gmock.h>

#include <functional>

using namespace brelix;
using namespace animtest;

namespace {

// One element record.
Bytes & element(Bytes & out, unsigned type, unsigned stride, std::string const & name, std::vector<float> const & keys,
                std::vector<float> const & values) {
    // Record layout: type and stride as single bytes, the name, the key count as int32, then the
    // keys and the values as floats. No count is written for the values.
    out.u8(type).u8(stride).str(name).i32(static_cast<int>(keys.size()));
    for (float key : keys) out.f32(key);
    for (float value : values) out.f32(value);
    return out;
}

// A set of one character "c" with one clip "clip" of one bundle "b" holding
// the given element records.
std::string oneBundleSet(int elementCount, std::string const & elements, float length = 1.0f) {
    // Payload: one character "c" with zero hierarchies and one clip, then clip "clip" with extra
    // 0, the length and one bundle, then bundle "b" with elementCount records.
    return Bytes()
        .i32(1)
        .str("c").i32(0).i32(1)
        .str("clip").i32(0).f32(length).i32(1)
        .str("b").i32(elementCount)
        .raw(elements)
        .data;
}

// Reads a payload as a set; returns the error text, empty when it read.
std::string readSet(std::string const & payload, anim_character_set & set, bool compressed = false,
                    bool verbose = false) {
    // Any std::exception comes back as its text. The set keeps whatever was read before the throw,
    // which EndOfDataKeepsTheCharactersReadBefore checks.
    TempDir dir;
    writeDataFile(dir.file("set.bin"), payload, compressed);
    try {
        anim_reader reader(open_input_file(dir.file("set.bin")));
        reader.verbose = verbose;
        reader.read_set(set);
    } catch (std::exception const & e) {
        return e.what();
    }
    return "";
}

anim_bundle const & onlyBundle(anim_character_set const & set) {
    // The first bundle of the first clip of the first character; at() throws when the character or
    // the clip is missing.
    return *set.characters().at(0).second->clips().at(0).second->bundles().begin()->second;
}

// Covers the empty cases as well: an empty hierarchy, an empty bundle, a clip with no bundles and
// a character with nothing in it. In the skeleton, prop is nobody's child, so it becomes a second
// root.
void buildSampleSet(anim_character_set & set) {
    std::unique_ptr<anim_character> hero(new anim_character);
    hero->add_hierarchy(makeHierarchy("skeleton", {{"root", {1, 3}}, {"spine", {2}}, {"head", {}}, {"leg", {}}, {"prop", {}}}));
    hero->add_hierarchy(makeHierarchy("empty", {}));

    std::unique_ptr<anim_clip> walk(new anim_clip);
    walk->set_length(2.5f);
    walk->set_extra(-7);
    std::unique_ptr<anim_bundle> spine(new anim_bundle);
    addFloatTrack(*walk, *spine, "translateX", {0.0f, 1.0f, 2.5f}, {0.0f, 0.5f, -1.25f}, 1);
    addFloatTrack(*walk, *spine, "vecQuatVec", {0.0f, 1.0f},
                  {1, 2, 3, 0, 0, 0, 1, 1, 1, 1, /**/ 4, 5, 6, 0.5f, 0.5f, 0.5f, 0.5f, 2, 2, 2}, 10);
    addStringTrack(*walk, *spine, "markerMain", {0.0f, 2.0f}, {"step", "stop"}, 1);
    // A single key with stride 2. String tracks are not widened for a lone key, unlike float
    // tracks, so this reads back unchanged.
    addStringTrack(*walk, *spine, "custom", {1.0f}, {"x", "y"}, 2);
    walk->add_bundle("spine", std::move(spine));
    std::unique_ptr<anim_bundle> empty(new anim_bundle);
    walk->add_bundle("empty", std::move(empty));
    hero->add_clip("walk", std::move(walk));

    std::unique_ptr<anim_clip> idle(new anim_clip);
    hero->add_clip("idle", std::move(idle));
    set.add("hero", std::move(hero));
    set.add("extra", std::unique_ptr<anim_character>(new anim_character));
}

}  // namespace

TEST(AnimSet, WrittenSetReadsBackEqual) {
    TempDir dir;
    anim_character_set original;
    buildSampleSet(original);
    // The same set goes through both file types; the reader opens either without being told which.
    for (int type : {plain_file, compressed_file}) {
        anim_writer(open_output_file(dir.file("set.bin"), type)).write_set(original);
        anim_character_set back;
        anim_reader reader(open_input_file(dir.file("set.bin")));
        reader.verbose = false;
        reader.read_set(back);
        expectSameSet(original, back);
        // Parents are not stored; the reader links them again.
        auto const & skeleton = **back.characters()[0].second->hierarchies().find(std::string("skeleton"));
        std::vector<int> parents;
        for (anim_node const & node : skeleton.nodes()) parents.push_back(node.parent);
        // root -1, spine 0, head 1 (under spine), leg 0, and prop -1, because no node lists index
        // 4 as a child.
        EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 0, -1})) << type;
    }
}

// Shows the writer's order: hierarchies sorted by name whatever their insertion order, and float
// tracks before string tracks within a bundle.
TEST(AnimSet, WriterLaysOutRecordsInFileOrder) {
    anim_character_set set;
    std::unique_ptr<anim_character> c(new anim_character);
    c->add_hierarchy(makeHierarchy("zeta", {{"z", {}}}));
    c->add_hierarchy(makeHierarchy("alpha", {{"a", {1}}, {"b", {}}}));
    std::unique_ptr<anim_clip> clip(new anim_clip);
    clip->set_length(3.0f);
    clip->set_extra(9);
    std::unique_ptr<anim_bundle> bundle(new anim_bundle);
    addStringTrack(*clip, *bundle, "markerMain", {0.0f, 1.0f}, {"on", "off"}, 1);
    addFloatTrack(*clip, *bundle, "scaleY", {0.0f, 1.0f}, {2.0f, 4.0f}, 1);
    clip->add_bundle("arm", std::move(bundle));
    c->add_clip("wave", std::move(clip));
    set.add("hero", std::move(c));

    TempDir dir;
    anim_writer(open_output_file(dir.file("set.bin"), plain_file)).write_set(set);
    Bytes expected;
    expected.raw("BRL1").i32(1).str("hero").i32(2).i32(1);
    // Hierarchy record: name, node count, then each node's name, child count and child indices;
    // "a" has one child, index 1.
    expected.str("alpha").i32(2).str("a").i32(1).i32(1).str("b").i32(0);  // hierarchies by name
    expected.str("zeta").i32(1).str("z").i32(0);
    // Clip record: name, extra (9) before length (3.0), bundle count, then bundle "arm" with two
    // elements.
    expected.str("wave").i32(9).f32(3.0f).i32(1).str("arm").i32(2);
    element(expected, 1, 1, "scaleY", {0.0f, 1.0f}, {2.0f, 4.0f});  // float tracks first
    // A string element has the same header as a float one with type 2, followed by its keys and
    // then one string per value.
    expected.u8(2).u8(1).str("markerMain").i32(2).f32(0.0f).f32(1.0f).str("on").str("off");
    EXPECT_EQ(readFile(dir.file("set.bin")), expected.data);
}

// A name that starts with a known name is cut back to it, and the longer known name wins
// ("vecQuatVecArm" gives "vecQuatVec", "vecQuatArm" gives "vecQuat"). Matching is case-sensitive
// and only at the start, so "Visibility", "myTranslateX" and "rotate" stay as they are.
TEST(AnimTracks, StoredNamesAreCutBackToCanonicalNames) {
    struct Case {
        char const * stored;
        char const * read;
    } const cases[] = {
        {"translateXLeft", "translateX"}, {"vecQuatVecArm", "vecQuatVec"}, {"vecQuatVec", "vecQuatVec"},
        {"vecQuatArm", "vecQuat"},        {"vecQuat", "vecQuat"},          {"markerMain2", "markerMain"},
        {"hierarchyDefaultX", "hierarchyDefault"}, {"visibility", "visibility"}, {"Visibility", "Visibility"},
        {"myTranslateX", "myTranslateX"}, {"rotate", "rotate"},            {"", ""},
    };
    for (Case const & c : cases) {
        Bytes elements;
        element(elements, 1, 1, c.stored, {0.0f, 1.0f}, {0.0f, 1.0f});
        anim_character_set set;
        ASSERT_EQ(readSet(oneBundleSet(1, elements.data), set), "");
        auto const & tracks = onlyBundle(set).float_tracks();
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks.begin()->first, c.read) << c.stored;
    }
}

// A single float key at 2.0 gains a second key at 3.0, and the stride-3 values are repeated for
// it. The single string key stays single.
TEST(AnimTracks, LoneFloatKeyIsHeldForOneUnit) {
    Bytes elements;
    element(elements, 1, 3, "translateX", {2.0f}, {1.0f, 2.0f, 3.0f});
    elements.u8(2).u8(1).str("markerMain").i32(1).f32(2.0f).str("hit");
    anim_character_set set;
    ASSERT_EQ(readSet(oneBundleSet(2, elements.data), set), "");
    auto const & floats = onlyBundle(set).float_track("translateX");
    EXPECT_EQ(*floats.keys, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(*floats.values, (std::vector<float>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(floats.stride, 3u);
    auto const & strings = onlyBundle(set).string_track("markerMain");
    EXPECT_EQ(*strings.keys, std::vector<float>{2.0f});
    EXPECT_EQ(*strings.values, std::vector<std::string>{"hit"});
}

// The values at positions 3 to 6 are a quaternion. Components whose size is below 0.001 become
// zero, and the rest are normalised: {3,0,-4,0} has length 5 and becomes {0.6,0,-0.8,0}. A
// quaternion that is all zero after this becomes the identity.
TEST(AnimTracks, QuaternionKeysAreCleanedAndNormalised) {
    struct Case {
        std::vector<float> stored;  // positions 3 to 6 of a 10-value key
        std::vector<float> read;
    } const cases[] = {
        {{0.0004f, 0, 0, 2}, {0, 0, 0, 1}},
        {{3, 0, -4, 0}, {0.6f, 0, -0.8f, 0}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},                     // nothing left: identity
        {{0.0009f, -0.0005f, 0, 0.0001f}, {0, 0, 0, 1}},  // all below the threshold
        {{-0.001f, 0, 0, 0}, {-1, 0, 0, 0}},              // the threshold itself stays
    };
    for (Case const & c : cases) {
        // Positions 0 and 9 hold values below the threshold to show that the cleanup touches only
        // positions 3 to 6.
        std::vector<float> key = {0.0001f, 7, 8, c.stored[0], c.stored[1], c.stored[2], c.stored[3], 9, 10, -0.0002f};
        std::vector<float> values = key;
        values.insert(values.end(), key.begin(), key.end());
        Bytes elements;
        element(elements, 1, 10, "vecQuatVec", {0.0f, 1.0f}, values);
        anim_character_set set;
        ASSERT_EQ(readSet(oneBundleSet(1, elements.data), set), "");
        std::vector<float> const & read = *onlyBundle(set).float_track("vecQuatVec").values;
        ASSERT_EQ(read.size(), 20u);
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 10; ++i) {
                float const want = (i >= 3 && i <= 6) ? c.read[i - 3] : key[i];
                EXPECT_FLOAT_EQ(read[10 * k + i], want) << "key " << k << " value " << i << " of " << c.stored[0];
            }
        }
    }
    // Other strides are left as stored.
    Bytes elements;
    // The same near-zero quaternion under stride 4 ("vecQuat") is left as stored, so only stride
    // 10 is cleaned.
    element(elements, 1, 4, "vecQuat", {0.0f, 1.0f}, {0, 0, 0, 0, 0.0004f, 0, 0, 2});
    anim_character_set set;
    ASSERT_EQ(readSet(oneBundleSet(1, elements.data), set), "");
    EXPECT_EQ(*onlyBundle(set).float_track("vecQuat").values, (std::vector<float>{0, 0, 0, 0, 0.0004f, 0, 0, 2}));
}

TEST(AnimClip, LengthMayBeZeroButNotNegative) {
    anim_character_set set;
    // Zero is accepted. A negative length is refused by the reader with the message below, and by
    // set_length, which leaves the default of 0.
    EXPECT_EQ(readSet(oneBundleSet(0, "", 0.0f), set), "");
    EXPECT_EQ(set.characters()[0].second->clips()[0].second->length(), 0.0f);
    anim_character_set bad;
    EXPECT_EQ(readSet(oneBundleSet(0, "", -0.5f), bad), "anim_clip: Clip length must be a positive number");
    anim_clip clip;
    EXPECT_THROW(clip.set_length(-0.5f), brelix_error);
    EXPECT_EQ(clip.length(), 0.0f);
}

// A node that no other node lists as a child is a root with parent -1. subtree_size counts
// descendants without the node itself, so a chain of four gives 3, 2, 1, 0. Case one: node 0 holds
// 1 and 2, and node 3 is a second root.
TEST(AnimHierarchy, ParentsFollowThePreOrderLayout) {
    struct Case {
        std::vector<std::vector<int>> children;
        std::vector<int> parents;
        std::vector<unsigned> sizes;
    } const cases[] = {
        {{{1, 2}, {}, {}, {}}, {-1, 0, 0, -1}, {2, 0, 0, 0}},          // D is a second root
        {{{1, 3}, {2}, {}, {}}, {-1, 0, 1, 0}, {3, 1, 0, 0}},          // nested
        {{{2, 1}, {}, {}}, {-1, 0, 0}, {2, 0, 0}},                     // siblings listed back to front
        {{{1}, {2}, {3}, {}}, {-1, 0, 1, 2}, {3, 2, 1, 0}},            // a chain
        {{{}, {}, {}}, {-1, -1, -1}, {0, 0, 0}},                       // roots only
    };
    for (Case const & c : cases) {
        std::vector<std::pair<std::string, std::vector<int>>> nodes;
        for (auto const & children : c.children) nodes.emplace_back("n", children);
        auto hierarchy = makeHierarchy("h", nodes);
        for (size_t i = 0; i < c.children.size(); ++i) {
            EXPECT_EQ(hierarchy->nodes()[i].parent, c.parents[i]) << "node " << i;
            EXPECT_EQ(hierarchy->subtree_size(static_cast<int>(i)), c.sizes[i]) << "node " << i;
        }
    }
}

// subtree_size throws on a cycle (0 to 1 to 0), on a child index past the end, and on a negative
// node index.
TEST(AnimHierarchy, SubtreeSizeStopsAtBadLinks) {
    auto hierarchy = makeHierarchy("h", {});
    hierarchy->nodes().resize(2);
    hierarchy->nodes()[0].children = {1};
    hierarchy->nodes()[1].children = {0};  // never linked: built by hand
    EXPECT_THROW(hierarchy->subtree_size(0), brelix_error);
    hierarchy->nodes()[1].children = {2};
    EXPECT_THROW(hierarchy->subtree_size(0), brelix_error);
    EXPECT_THROW(hierarchy->subtree_size(-1), brelix_error);
}

TEST(AnimCharacter, RepeatedNamesFollowTheContainerRules) {
    Bytes payload;
    // One character "c" with two hierarchies and two clips; both hierarchies are named "skel".
    payload.i32(1).str("c").i32(2).i32(2);
    payload.str("skel").i32(1).str("first").i32(0);
    payload.str("skel").i32(2).str("second").i32(1).i32(1).str("x").i32(0);
    for (int extra : {1, 2}) {
        payload.str("walk").i32(extra).f32(1.0f).i32(2);
        for (char const * bundleName : {"arm", "arm"}) {
            payload.str(bundleName).i32(2);
            element(payload, 1, 1, "scaleX", {0.0f, 1.0f}, {float(extra), 1.0f});
            // "scaleXLeft" is cut back to "scaleX", so the bundle holds two tracks of one name.
            // Only the first, with values {extra, 1}, survives.
            element(payload, 1, 1, "scaleXLeft", {0.0f, 1.0f}, {5.0f, 5.0f});  // same name once cut back
        }
    }
    anim_character_set set;
    ASSERT_EQ(readSet(payload.data, set), "");
    anim_character const & c = *set.characters()[0].second;
    // A repeated hierarchy name keeps the first one, two clips named "walk" are both kept in
    // order, and a repeated bundle name leaves one "arm" per clip.
    ASSERT_EQ(c.hierarchies().size(), 1u);
    EXPECT_EQ((*c.hierarchies().begin())->nodes().at(0).name, "first");
    ASSERT_EQ(c.clips().size(), 2u);
    EXPECT_EQ(c.clips()[0].second->extra(), 1);
    EXPECT_EQ(c.clips()[1].second->extra(), 2);
    EXPECT_EQ(c.count_bundles(), 2u);
    anim_bundle const & arm = c.clips()[1].second->get_bundle("arm");
    ASSERT_EQ(arm.float_tracks().size(), 1u);
    EXPECT_EQ(*arm.float_track("scaleX").values, (std::vector<float>{2.0f, 1.0f}));
}

TEST(AnimModel, LookupsOfMissingThingsRaise) {
    anim_clip clip;
    std::unique_ptr<anim_bundle> bundle(new anim_bundle);
    addFloatTrack(clip, *bundle, "scaleX", {0, 1}, {1, 1}, 1);
    clip.add_bundle("arm", std::move(bundle));
    EXPECT_TRUE(clip.has_bundle("arm"));
    EXPECT_FALSE(clip.has_bundle("leg"));
    EXPECT_TRUE(clip.get_bundle("arm").has_float_track("scaleX"));
    EXPECT_FALSE(clip.get_bundle("arm").has_float_track("scaleY"));

    struct Case {
        std::function<void()> action;
        char const * message;
    } const cases[] = {
        {[&] { clip.get_bundle("leg"); }, "No specified bundle `leg' in clip"},
        {[&] { clip.get_bundle("arm").float_track("scaleY"); }, "No specified float-float type animation in anim_bundle"},
        {[&] { clip.get_bundle("arm").string_track("scaleX"); },
         "No specified float-string type animation in anim_bundle"},
        {[&] { clip.adopt(std::unique_ptr<std::vector<float>>()); }, "anim_clip: Trying to register NULL ptr to data"},
        {[&] { clip.adopt(std::unique_ptr<std::vector<std::string>>()); },
         "anim_clip: Trying to register NULL ptr to data"},
    };
    // Each action must throw brelix_error with exactly this text. Other exception types escape the
    // loop and fail the test.
    for (Case const & c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "nothing thrown for " << c.message;
        } catch (brelix_error const & e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(AnimReader, VerboseLinesGoToStandardOutput) {
    Bytes payload;
    payload.i32(1).str("hero").i32(2).i32(1);
    payload.str("skel").i32(1).str("root").i32(0);
    payload.str("none").i32(0);
    payload.str("walk").i32(0).f32(1.0f).i32(1).str("arm").i32(1);
    element(payload, 1, 1, "scaleX", {0.0f, 1.0f}, {1.0f, 2.0f});
    for (bool verbose : {true, false}) {
        anim_character_set set;
        // Captures standard output around the read so the verbose lines can be compared exactly.
        testing::internal::CaptureStdout();
        std::string const error = readSet(payload.data, set, false, verbose);
        std::string const out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(error, "");
        EXPECT_EQ(out, verbose ? "[brelix]: reading character `hero' with 1 clips, 2 hierarchies\n"
                                 "[brelix]: reading hierarchy `skel' with 1 nodes\n"
                                 "[brelix]: WARNING! hierarchy `none' is empty (has 0 nodes)\n"
                                 "[brelix]: reading clip `walk' with 1 bundle(s)\n"
                                 "[brelix]: reading bundle `arm' with 1 anim(s)\n"
                               : "");
        // The empty hierarchy gets a warning when verbose, but it is kept in either mode.
        EXPECT_EQ(set.characters()[0].second->hierarchies().size(), 2u);  // the empty one is kept
    }
}

TEST(AnimReader, EndOfDataKeepsTheCharactersReadBefore) {
    Bytes payload;
    // Declares three characters, but the data ends after the second one's clip name and extra.
    // "first" is complete and kept, and "second" is never added.
    payload.i32(3).str("first").i32(0).i32(0).str("second").i32(0).i32(1).str("clip").i32(0);
    for (bool compressed : {false, true}) {
        anim_character_set set;
        EXPECT_EQ(readSet(payload.data, set, compressed), "Unexpected end-of-file (file may be corrupted)");
        ASSERT_EQ(set.characters().size(), 1u) << compressed;
        EXPECT_EQ(set.characters()[0].first, "first");
    }
}

TEST(AnimReader, UnknownElementTypeIsAnError) {
    // Only types 1 (float) and 2 (string) are known; 0, 3 and 255 are refused.
    for (unsigned type : {0u, 3u, 255u}) {
        Bytes elements;
        element(elements, type, 1, "scaleX", {0.0f, 1.0f}, {1.0f, 2.0f});
        anim_character_set set;
        EXPECT_EQ(readSet(oneBundleSet(1, elements.data), set), "brelix: Invalid animation element type") << type;
    }
}

TEST(AnimWriter, RefusesWhatItCouldNotReadBack) {
    TempDir dir;
    struct Case {
        std::vector<float> keys;
        std::vector<float> values;
        unsigned stride;
    } const cases[] = {
        {{0, 1}, {1, 2, 3}, 1},  // fewer values than keys
        {{0, 1}, {1, 2, 3}, 2},
        {{}, {}, 256},           // stride does not fit in its byte
    };
    for (Case const & c : cases) {
        anim_clip clip;
        std::unique_ptr<anim_bundle> bundle(new anim_bundle);
        addFloatTrack(clip, *bundle, "scaleX", c.keys, c.values, c.stride);
        clip.add_bundle("arm", std::move(bundle));
        anim_writer writer(open_output_file(dir.file("clip.bin"), plain_file));
        EXPECT_THROW(writer.write_clip("clip", clip), brelix_error) << c.stride;
    }
}

TEST(AnimWriter, ClipsWrittenOneByOneReadBack) {
    TempDir dir;
    anim_character_set set;
    buildSampleSet(set);
    anim_character const & hero = *set.characters()[0].second;
    for (int type : {plain_file, compressed_file}) {
        {
            // The writer lives in its own block and is finished before the reader opens the same
            // file.
            anim_writer writer(open_output_file(dir.file("clips.bin"), type));
            for (auto const & clip : hero.clips()) writer.write_clip(clip.first, *clip.second);
            writer.finish();
        }
        anim_reader reader(open_input_file(dir.file("clips.bin")));
        reader.verbose = false;
        for (auto const & clip : hero.clips()) {
            anim_clip back;
            // read_clip returns the name of the clip it read; clips come back in the order they
            // were written.
            EXPECT_EQ(reader.read_clip(back), clip.first);
            expectSameClip(*clip.second, back, clip.first);
        }
    }
}
