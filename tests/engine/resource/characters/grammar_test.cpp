// Which X-file objects reach the character, files that give no character,
// builds from a volume, and the dumps.
#include "support/character_fixture.h"
#include "support/volume_writer.h"

#include "engine/BaseError.h"
#include "engine/geometry/Transform.h"
#include "engine/resource/vfs/VFSErrors.h"
#include "engine/resource/xfile/XFrame.h"

#include <cstdlib>
#include <filesystem>

using namespace chartest;
using xwrite::frame;
using xwrite::frameMatrix;
using xwrite::translation;

namespace {

// Every case must still hand back a character object, only an invalid one, so buildFile yields a
// non-null pointer even when the content has no usable frame tree, is not an X file, or stops
// partway (the last case cuts a valid text file at 300 characters).
TEST_F(CharacterTest, FilesThatGiveNoCharacter) {
    // Strip(n) gives a skinned mesh whose skin, by the counts in later tests, has n bones:
    // Strip(3) gives 3, Strip(4) gives 4 and Strip(5) gives 5.
    Strip const strip(3);
    struct Case {
        char const * what;
        std::string content;
    } const cases[] = {
        {"a top-level mesh only", xwrite::textFile({strip.mesh()})},
        {"a mesh in a top-level unnamed frame", xwrite::textFile({frame("", {strip.mesh()})})},
        {"no objects at all", xwrite::textFile({})},
        {"frames without a mesh", xwrite::textFile({frame("A", {frame("B")})})},
        {"not an X file", "this is not a model\n"},
        {"a header alone", "xof 0303bin 0032"},
        {"a cut-off file", xwrite::textFile({frame("A", {strip.mesh()})}).substr(0, 300)},
    };
    for (Case const & c : cases) {
        CharacterPtr character = buildFile(c.content);
        ASSERT_TRUE(character) << c.what;
        EXPECT_FALSE(character->isValid()) << c.what;
    }
    // A missing file ends the build the same way.
    CBonedCharacterBuilder builder(dir / "missing.x", *device);
    builder.build();
    CharacterPtr missing(builder.takeBonedCharacter());
    EXPECT_FALSE(missing->isValid());
    // takeBonedCharacter hands the character over once; a second call finds nothing left and
    // returns null.
    EXPECT_EQ(builder.takeBonedCharacter(), nullptr);
}

// Two siblings named Bone00 are both kept under R, in file order, instead of the second replacing
// or nesting under the first.
TEST_F(CharacterTest, SiblingsOfOneNameShareTheirParent) {
    auto file = xwrite::textFile({frame("R", {frame("Bone00", {frameMatrix(translation(1, 0, 0))}),
                                              frame("Bone00", {frameMatrix(translation(2, 0, 0))}),
                                              frame("Body", {Strip(3).mesh()})})});
    CharacterPtr character = buildFile(file);
    ASSERT_TRUE(character->isValid());
    EXPECT_EQ(childNames(character->getRootNode()), (std::vector<std::string>{"Bone00", "Bone00", "Body"}));
}

TEST_F(CharacterTest, RepeatedNamesTakeTheirParentFromTheOpenFrames) {
    // Ending the second Y must make Z current again, not the X that holds
    // the first Y: Q belongs to Z.
    auto file = xwrite::textFile(
        {frame("R", {frame("X", {frame("Y")}), frame("Z", {frame("Y", {frame("W")}), frame("Q")}),
                     frame("Body", {Strip(3).mesh()})})});
    // The frames are X{Y}, then Z{Y{W}, Q}, then Body; the checks below pin which parent each
    // repeated name and each later sibling ends up under.
    CharacterPtr character = buildFile(file);
    ASSERT_TRUE(character->isValid());
    auto const & root = character->getRootNode();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"X", "Z", "Body"}));
    EXPECT_EQ(childNames(*root.children[0]), (std::vector<std::string>{"Y"}));
    EXPECT_EQ(childNames(*root.children[1]), (std::vector<std::string>{"Y", "Q"}));
}

TEST_F(CharacterTest, LaterTopLevelFramesJoinTheFirst) {
    // The first frame is the tree's root; frames at the top level after it
    // become its children.
    auto file = xwrite::textFile({frame("Skeleton", {frame("Bone00")}), frame("Mesh", {Strip(3).mesh()})});
    CharacterPtr character = buildFile(file);
    ASSERT_TRUE(character->isValid());
    // Skeleton is the root itself, so its name is not among the children; Bone00 stays under it
    // and the later top-level frame Mesh is added beside it.
    EXPECT_EQ(childNames(character->getRootNode()), (std::vector<std::string>{"Bone00", "Mesh"}));
}

TEST_F(CharacterTest, ReferencesAreNotFollowed) {
    // A frame that refers back to an enclosing frame, and a mesh referred to
    // by name: neither is read twice, nor walked into.
    Object mesh = Strip(3).mesh("shared");
    auto file = xwrite::textFile({frame("R", {frame("A", {xwrite::reference("R"), frame("B")}),
                                              frame("Body", {mesh}), frame("Again", {xwrite::reference("shared")})})});
    ChannelCapture warnings("warning");
    CharacterPtr character = buildFile(file);
    ASSERT_TRUE(character->isValid());
    // Only A, B, Body and Again are counted below the root; the reference to R inside A adds no
    // second copy of the tree.
    EXPECT_EQ(framesUnder(character->getRootNode()).size(), 4u);
    // Neither reference produces a warning, including the one that names the mesh "shared" from a
    // second frame.
    EXPECT_EQ(warnings.text(), "");
}

TEST_F(CharacterTest, FilesOf64BitFloatsKeepTheirFrameMatrices) {
    // The same text with doubles declared: frame matrices lock as 16 doubles.
    std::string file = xwrite::textFile(
        {frame("R", {frame("Helper", {frameMatrix(translation(0, 5, 0))}), frame("Body", {Strip(3).mesh()})})});
    // The first 16 characters are the header; its last four give the float size, so 0064 declares
    // doubles while the body text stays unchanged.
    file.replace(0, 16, "xof 0303txt 0064");
    CharacterPtr character = buildFile(file);
    ASSERT_TRUE(character->isValid());
    auto const & helper = *character->getRootNode().children[0];
    EXPECT_EQ(helper.name, "Helper");
    EXPECT_EQ(helper.matrix, CTransform::translating(0, 5, 0).matrix());
}

TEST_F(CharacterTest, AMeshWithoutBonesCannotBeConverted) {
    // An empty bone list gives a mesh with no skin, which the build cannot turn into an indexed
    // blended mesh.
    Object plain = xwrite::mesh("plain", Strip(3).vertices, Strip(3).faces, {});
    std::string const path = dir.write("plain.x", xwrite::textFile({frame("R", {plain})}));
    CBonedCharacterBuilder builder(path, *device);
    try {
        builder.build();
        FAIL() << "a skin of no bones must fail the build";
    } catch (EDXError const & e) {
        // The failure surfaces as an EDXError thrown out of build(), with this exact message and a
        // source file name containing BonedCharacter.
        EXPECT_STREQ(e.what(), "Cannot convert to indexed blended mesh");
        EXPECT_NE(std::string(e.getFileName()).find("BonedCharacter"), std::string::npos);
    }
    // Even after the throw, the builder still hands over a character, which is invalid.
    CharacterPtr character(builder.takeBonedCharacter());
    EXPECT_FALSE(character->isValid());
}

TEST_F(CharacterTest, ASecondSkinnedMeshIsRefused) {
    Strip const first(3), second(5);
    std::vector<xwrite::Bone> otherSkin = second.skin;
    // The second skin's bones get an Other prefix so that no bone name clashes with the first
    // skin; the refusal below comes only from there being two skinned meshes.
    for (auto & bone : otherSkin) bone.name = "Other" + bone.name;
    Object other = xwrite::mesh("other", second.vertices, second.faces, otherSkin);
    ChannelCapture warnings("warning");
    CharacterPtr character = buildText({frame("R", {frame("A", {first.mesh()}), frame("B", {other})})});
    ASSERT_TRUE(character->isValid());
    // The build stays valid: the second skinned mesh is dropped with a warning, and only the first
    // skin's 3 bones and its 6 faces are kept.
    EXPECT_TRUE(warnings.contains("more than one skinned mesh")) << warnings.text();
    EXPECT_EQ(character->getBoneContainer().size(), 3u);
    EXPECT_EQ(character->getBoneContainer().front()->name, "Bone00");
    EXPECT_EQ(character->getMeshSW()->GetNumFaces(), 6u);
}

// Volumes ------------------------------------------------------------------

TEST_F(CharacterTest, BuildsFromAVolumeWithoutTemporaryFiles) {
    // Opening the volume writes debug.log into the current directory, so the scratch directory
    // keeps that file out of the way.
    vfs_test::ScratchDirectory scratch;  // opening a volume writes debug.log there
    TempDir temporary;
    std::string const previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // TMPDIR is pointed at an empty directory so the check near the end can prove the builds
    // created no temporary files there; the old value is put back at the end of the test.
    setenv("TMPDIR", temporary.path().c_str(), 1);

    vfs_test::VolumeWriter()
        .dir("units")
        .file("soldier.x", xwrite::binaryFile(characterFile(Strip(4))))
        .file("text.x", xwrite::textFile(characterFile(Strip(5))))
        .write("characters.vfs");
    auto volume = vfs::openVolume("characters.vfs", "");
    // The second path differs in case and uses a backslash, yet it still finds units/text.x; each
    // entry's expected bone count follows its Strip size.
    for (auto const & entry : {std::make_pair("units/soldier.x", 4u), std::make_pair("UNITS\\Text.x", 5u)}) {
        CVFSBonedCharacterBuilder builder(*volume, entry.first, *device);
        builder.build();
        CharacterPtr character(builder.takeBonedCharacter());
        ASSERT_TRUE(character->isValid()) << entry.first;
        EXPECT_EQ(character->getBoneContainer().size(), entry.second);
    }
    CVFSBonedCharacterBuilder missing(*volume, "units/general.x", *device);
    // A missing volume entry does throw from build(), unlike a missing plain file, and the builder
    // still yields an invalid character.
    EXPECT_THROW(missing.build(), vfs::EVFSError);
    CharacterPtr none(missing.takeBonedCharacter());
    EXPECT_FALSE(none->isValid());
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    // An unset TMPDIR is restored as unset, not as an empty value.
    if (previous.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", previous.c_str(), 1);
}

// Dumps --------------------------------------------------------------------

TEST_F(CharacterTest, DumpsWriteTheStructure) {
    ChannelCapture out("dump");
    CharacterPtr character = buildText(
        {frame("R", {frame("Bone00", {frame("Bone01", {frame("Tip")})}), frame("Body", {Strip(2).mesh()})})});
    ASSERT_TRUE(character->isValid());
    con::CChannel & channel = con::getChannel("dump");

    // The Strip(2) skin has two bones, so numBones is 2 even though four frames sit below R;
    // numFaces and numVertices match in both sections.
    character->dumpInfo(channel);
    EXPECT_EQ(out.text(),
              "dump> -- SkinMesh properties --\nmaxFaceInfluences:\t2\nmaxVertexInfluences:\t2\nnumBones:\t2\n"
              "numFaces:\t4\nnumVertices:\t6\n\n"
              "dump> -- Mesh SW properties --\nnumFaces:\t4\nnumVertices:\t6\n\n"
              "dump> END\n");

    ChannelCapture names("names");
    // The name dump first draws the tree, adding one '|' per level, then prints every frame below
    // the root joined by colons.
    character->dumpNames(con::getChannel("names"));
    EXPECT_EQ(names.text(),
              "names> +-root\nnames> |+-Bone00\nnames> ||+-Bone01\nnames> |||+-Tip\nnames> |+-Body\n"
              "names> Bone00:Bone01:Tip:Body:\n");

    ChannelCapture combinations("combinations");
    // The expected output lists the skin's bones Bone00 and Bone01 with a colon before each.
    character->dumbCombinations(con::getChannel("combinations"));
    EXPECT_EQ(combinations.text(), "combinations> :Bone00:Bone01:\n");

    ChannelCapture indices("indices");
    // Without matrices, each bone gets only its array index and name, in the order the skin lists
    // them.
    character->dumpBoneIndices(con::getChannel("indices"), false);
    EXPECT_EQ(indices.text(), "indices> Bone array is laid as:\nindices> [0] Bone00\nindices> [1] Bone01\n");
    ChannelCapture withMatrices("matrices");
    // With matrices, each bone line is followed by its matrix printed to two decimals, row by row.
    character->dumpBoneIndices(con::getChannel("matrices"), true);
    EXPECT_NE(withMatrices.text().find("matrices> [1] Bone01\nmatrices>      (1.00 0.00 0.00 0.00;\n"),
              std::string::npos)
        << withMatrices.text();
    EXPECT_NE(withMatrices.text().find("-1.00 0.00 0.00 1.00)"), std::string::npos);
}

TEST_F(CharacterTest, NameDumpStopsSeventeenLevelsDeep) {
    // A chain of 20 frames below the file's root.
    std::vector<std::unique_ptr<xfile::CFrame<xfile::SxBoneFrame>>> frames;
    frames.emplace_back(new xfile::CFrame<xfile::SxBoneFrame>("file root"));
    for (int k = 0; k < 20; ++k) {
        frames.emplace_back(new xfile::CFrame<xfile::SxBoneFrame>("F" + std::to_string(k)));
        // Each new frame becomes the only child of the one before it, which gives a chain of 21
        // frames; the vector owns them all and the children lists hold plain pointers.
        frames[k]->children.push_back(frames.back().get());
    }
    CBonedCharacter character;
    // buildHierarchy reports false because there is no skin and so no frame names a bone, but the
    // character still keeps the tree for dumping.
    EXPECT_FALSE(character.buildHierarchy(*frames[0]));  // no frame names a bone
    ChannelCapture out("deep");
    character.dumpNames(con::getChannel("deep"));
    std::string const text = out.text();
    // Exactly 18 lines are printed: 17 tree lines and one line of names, so the drawing stops
    // after 17 levels.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);  // 17 tree lines and the names
    EXPECT_NE(text.find("|||||||||||||||+-F15\n"), std::string::npos);
    EXPECT_EQ(text.find("+-F16\n"), std::string::npos);
    // The frames cut from the drawing still appear in the colon-joined name list.
    EXPECT_NE(text.find("F16:F17:F18:F19:\n"), std::string::npos);
}

}  // namespace
