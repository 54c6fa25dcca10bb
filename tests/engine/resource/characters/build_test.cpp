// Characters built from X files the tests write themselves, in text and
// binary form: bones, combinations, influences and the frame hierarchy.
#include "support/character_fixture.h"

#include "engine/BaseError.h"
#include "engine/geometry/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace chartest;

namespace {

enum class Form { Text, Binary };

class BuildsCharacter : public CharacterTest, public ::testing::WithParamInterface<Form> {
protected:
    CharacterPtr build(std::vector<Object> const & objects) {
        return GetParam() == Form::Text ? buildText(objects) : buildBinary(objects);
    }
};

// The offsets of the converted mesh's blend weights and palette indices,
// and the number of weights stored (the last one is implicit).
struct BlendLayout {
    int weightOffset = -1, weightCount = 0, indexOffset = -1, indexType = -1;
};

BlendLayout blendLayout(ID3DXMesh * mesh) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    EXPECT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
    BlendLayout layout;
    for (int i = 0; declaration[i].Stream != 0xFF; ++i) {
        auto const & e = declaration[i];
        if (e.Usage == D3DDECLUSAGE_BLENDWEIGHT) {
            layout.weightOffset = e.Offset;
            layout.weightCount = e.Type - D3DDECLTYPE_FLOAT1 + 1;
        }
        if (e.Usage == D3DDECLUSAGE_BLENDINDICES && e.UsageIndex == 0) {
            layout.indexOffset = e.Offset;
            layout.indexType = e.Type;
        }
    }
    return layout;
}

// Every vertex's bones, named through its combination's palette, with the
// weights the file gave them.
void expectInfluences(CBonedCharacter const & character, Strip const & strip) {
    ID3DXMesh * mesh = character.getMeshSW();
    BlendLayout const layout = blendLayout(mesh);
    ASSERT_GE(layout.indexOffset, 0);
    EXPECT_EQ(layout.indexType, D3DDECLTYPE_D3DCOLOR);
    D3DXBONECOMBINATION const * table = character.getCombinationTable();
    std::vector<CBonedCharacter::CBoneComb const *> combs(character.getBoneCombContainer().begin(),
                                                          character.getBoneCombContainer().end());
    DWORD const stride = mesh->GetNumBytesPerVertex();
    BYTE const * vertices = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void **)&vertices), D3D_OK);
    for (unsigned r = 0; r < character.getAttributeTableSize(); ++r) {
        D3DXATTRIBUTERANGE const & range = character.getAttributeTable()[r];
        ASSERT_LT(range.AttribId, combs.size());
        CBonedCharacter::CBoneComb const & comb = *combs[range.AttribId];
        for (DWORD v = range.VertexStart; v < range.VertexStart + range.VertexCount; ++v) {
            BYTE const * vertex = vertices + v * stride;
            float position[3], weights[4] = {0, 0, 0, 0};
            std::memcpy(position, vertex, 12);
            std::memcpy(weights, vertex + layout.weightOffset, 4 * layout.weightCount);
            float sum = 0;
            for (int k = 0; k < layout.weightCount; ++k) sum += weights[k];
            weights[layout.weightCount] = 1.0f - sum;
            std::map<std::string, float> found;
            for (int k = 0; k <= layout.weightCount; ++k) {
                if (weights[k] < 1e-4f) continue;
                DWORD const bone = table[range.AttribId].BoneId[vertex[layout.indexOffset + k]];
                // The combination pairs each bone with its skin number.
                auto const at = std::find(comb.boneIndices.begin(), comb.boneIndices.end(), bone);
                ASSERT_NE(at, comb.boneIndices.end()) << "bone " << bone << " is not in combination " << range.AttribId;
                found[comb.bones[at - comb.boneIndices.begin()]->name] += weights[k];
            }
            auto const expected = strip.weightsAt(position[0]);
            ASSERT_EQ(found.size(), expected.size()) << "vertex at x " << position[0];
            for (auto const & e : expected) EXPECT_NEAR(found[e.first], e.second, 1e-5f) << e.first;
        }
    }
    mesh->UnlockVertexBuffer();
}

TEST_P(BuildsCharacter, ThirtyBonesSplitIntoPalettesOf24) {
    ChannelCapture resource("resource");
    Strip const strip(30);
    CharacterPtr character = build(characterFile(strip));
    ASSERT_TRUE(character);
    ASSERT_TRUE(character->isValid());
    EXPECT_TRUE(resource.contains("resource> 2 weights per vertex, 3 weights per face, split by 24\n"))
        << resource.text();

    // Bones in the skin's order, with its names and offsets.
    auto const & bones = character->getBoneContainer();
    ASSERT_EQ(bones.size(), 30u);
    EXPECT_EQ(bones.front()->name, "Bone00");
    EXPECT_EQ(bones.back()->name, "Bone29");
    EXPECT_FLOAT_EQ(bones.back()->offsetMatrix._41, -29.0f);
    EXPECT_EQ(character->getBone("Bone07"), *std::next(bones.begin(), 7));
    EXPECT_EQ(character->getBone("bone07"), nullptr);
    EXPECT_EQ(character->getBone("Helper"), nullptr);

    // Combinations: palette-sized, one per attribute range, bones paired.
    EXPECT_GE(character->getBoneCombsCount(), 2u);
    EXPECT_EQ(character->getCombinationTableSize(), character->getBoneCombsCount());
    EXPECT_EQ(character->getAttributeTableSize(), character->getBoneCombsCount());
    unsigned c = 0;
    for (auto const * comb : character->getBoneCombContainer()) {
        EXPECT_EQ(comb->attribId, character->getAttributeTable()[c].AttribId);
        EXPECT_EQ(comb->mesh, character->getMeshSW());
        ASSERT_EQ(comb->bones.size(), comb->boneIndices.size());
        EXPECT_LE(comb->bones.size(), 24u);
        for (size_t k = 0; k < comb->bones.size(); ++k)
            EXPECT_EQ(comb->bones[k], *std::next(bones.begin(), comb->boneIndices[k]));
        ++c;
    }
    EXPECT_EQ(character->getMaxFaceInfluences(), 3u);
    EXPECT_EQ(character->getHardwareMaxMatrices(), 0u);
    EXPECT_EQ(character->getMeshSW()->GetNumFaces(), 60u);
    // Blend weights and palette indices after the position; a normal and
    // one texture coordinate.
    DWORD const fvf = character->getMeshSW()->GetFVF();
    EXPECT_EQ(fvf & D3DFVF_POSITION_MASK, static_cast<DWORD>(D3DFVF_XYZB2));
    EXPECT_EQ(fvf & (D3DFVF_NORMAL | D3DFVF_TEX1), static_cast<DWORD>(D3DFVF_NORMAL | D3DFVF_TEX1));
    expectInfluences(*character, strip);
}

TEST_P(BuildsCharacter, FramesNameBonesOrKeepTheirTransforms) {
    CharacterPtr character = build(characterFile(Strip(3)));
    ASSERT_TRUE(character->isValid());
    auto const & root = character->getRootNode();
    EXPECT_EQ(root.name, "root");
    EXPECT_EQ(root.kind, CBonedCharacter::FRAME_ROOT);
    EXPECT_EQ(root.matrix, CTransform::identityMatrix());
    // The file's root frame is not copied; the unnamed frame adds no level.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Bone00", "Helper", "Body"}));
    auto const frames = framesUnder(root);
    std::vector<std::string> names;
    for (auto const * f : frames) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bone00", "Bone01", "Bone02", "Helper", "Body", "InUnnamed"}));

    EXPECT_EQ(frames[1]->kind, CBonedCharacter::FRAME_BONE);
    EXPECT_FLOAT_EQ(frames[1]->matrix._41, -1.0f);  // the bone's offset, not the frame's move
    EXPECT_EQ(frames[3]->kind, CBonedCharacter::FRAME_OTHER);
    EXPECT_FLOAT_EQ(frames[3]->matrix._42, 5.0f);
    // Body keeps its own matrix: the one inside the unnamed frame is ignored.
    EXPECT_FLOAT_EQ(frames[4]->matrix._43, 7.0f);
    EXPECT_FLOAT_EQ(frames[4]->matrix._41, 0.0f);
    EXPECT_EQ(frames[5]->matrix, CTransform::identityMatrix());

    // A copy of a frame copies its subtree.
    CBonedCharacter::CFrame copy = root;
    ASSERT_EQ(copy.children.size(), 3u);
    EXPECT_NE(copy.children[0], root.children[0]);
    EXPECT_EQ(copy.children[0]->children[0]->name, "Bone01");
}

INSTANTIATE_TEST_SUITE_P(Forms, BuildsCharacter, ::testing::Values(Form::Text, Form::Binary),
                         [](::testing::TestParamInfo<Form> const & info) {
                             return info.param == Form::Text ? "Text" : "Binary";
                         });

TEST_F(CharacterTest, SmallSkinsUseTheirBoneCountAsPalette) {
    ChannelCapture resource("resource");
    CharacterPtr character = buildText(characterFile(Strip(10)));
    ASSERT_TRUE(character->isValid());
    EXPECT_TRUE(resource.contains("weights per face, split by 10\n")) << resource.text();
    EXPECT_EQ(character->getBoneCombsCount(), 1u);
    auto const * comb = character->getBoneCombContainer().front();
    // Ten bones in a palette of ten; unused slots would hold 0xFFFFFFFF.
    EXPECT_EQ(comb->bones.size(), 10u);
}

TEST_F(CharacterTest, UnusedPaletteSlotsAreLeftOut) {
    // Twenty bones of which only the first three reach a vertex.
    Strip strip(3);
    for (int k = 3; k < 20; ++k) {
        xwrite::Bone unused;
        unused.name = boneName(k);
        strip.skin.push_back(unused);
    }
    CharacterPtr character = buildText(characterFile(strip));
    ASSERT_TRUE(character->isValid());
    EXPECT_EQ(character->getBoneContainer().size(), 20u);
    auto const * comb = character->getBoneCombContainer().front();
    EXPECT_EQ(comb->bones.size(), 3u);
    EXPECT_EQ(comb->boneIndices, (std::vector<DWORD>{0, 1, 2}));
    EXPECT_EQ(character->getCombinationTable()[0].BoneId[3], 0xFFFFFFFFu);
}

}  // namespace
