// Skinned meshes: segments per bone combination, palettes from the pose as
// the effect receives them, the frame's parameters and the selection pair.
#include "skinned_fixture.h"

#include "engine/scene/SelectableSkinnedMesh.h"
#include "engine/scene/SkinnedMesh2.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using skinnedtest::SkinnedTest;
using skinnedtest::identity;
namespace t = platform::testing::d3d9;

class SkinnedMesh : public SkinnedTest {
protected:
    // Creates the device resources and then resets; the mesh has segments only after the reset, as
    // SegmentsExistBetweenResetAndLoss checks.
    void ready(CSkinnedMesh2 & mesh) {
        mesh.onCreateDevice(device);
        mesh.onResetDevice();
    }

    // Draws every segment inside a scene and returns the palette each draw saw.
    std::vector<std::vector<D3DXMATRIX>> drawAll(CSkinnedMesh2 & mesh, std::vector<D3DXMATRIX> const & bones,
                                                 unsigned maxMatrices) {
        // Clearing the log first means draws() holds only this scene's draws, so draw s lines up
        // with segment s.
        t::clearFrameLog();
        device->BeginScene();
        // The number of slots to read back for each draw comes from getPalette() just after that
        // segment's beforeRender.
        std::vector<size_t> sizes;
        for (unsigned s = 0; s < mesh.getSegmentCount(); ++s) {
            mesh.beforeRender(bones.data(), maxMatrices, s);
            sizes.push_back(mesh.getPalette().size());
            mesh.renderSegment(s);
        }
        device->EndScene();
        std::vector<std::vector<D3DXMATRIX>> palettes;
        auto const drawn = draws();
        // One draw per segment is expected; the loop below stops at the shorter list, so a wrong
        // count does not index past either vector.
        EXPECT_EQ(drawn.size(), sizes.size());
        for (size_t s = 0; s < drawn.size() && s < sizes.size(); ++s) {
            std::vector<D3DXMATRIX> palette;
            // Reads slot i of the mWorldMatrixArray array parameter as it was recorded for that
            // draw.
            for (size_t i = 0; i < sizes[s]; ++i)
                palette.push_back(parameter<D3DXMATRIX>(*drawn[s], "mWorldMatrixArray", i));
            palettes.push_back(palette);
        }
        return palettes;
    }
};

// The segment count is zero until the reset, equals the character's bone-combination count after
// it, drops to zero on loss and comes back on the next reset.
TEST_F(SkinnedMesh, SegmentsExistBetweenResetAndLoss) {
    CSkinnedMesh2 mesh(camera, CResourceId("crowd.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    EXPECT_EQ(mesh.getSegmentCount(), 0u);
    EXPECT_EQ(CBonedCharacterBundle::instance().findResource(CResourceId("crowd.x")), nullptr);  // nothing loaded yet
    ready(mesh);
    // The expected count is read from the character that the mesh loaded. More than one
    // combination is required so that one segment per combination can be told apart from a single
    // segment.
    unsigned const combinations = characterOf("crowd.x").getBoneCombsCount();
    ASSERT_GT(combinations, 1u);
    EXPECT_EQ(mesh.getSegmentCount(), combinations);
    // Right after the reset, before any beforeRender, the palette already holds 30 entries for
    // this character.
    EXPECT_EQ(mesh.getPalette().size(), 30u);
    // The second onResetDevice has no onCreateDevice before it and still rebuilds the segments.
    mesh.onLostDevice();
    EXPECT_EQ(mesh.getSegmentCount(), 0u);
    mesh.onResetDevice();
    EXPECT_EQ(mesh.getSegmentCount(), combinations);
}

TEST_F(SkinnedMesh, EachSegmentGetsItsPaletteFromThePose) {
    CSkinnedMesh2 mesh(camera, CResourceId("crowd.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(mesh);
    std::vector<D3DXMATRIX> const bones = pose(30);
    auto const palettes = drawAll(mesh, bones, 30);
    auto const & combinations = characterOf("crowd.x").getBoneCombContainer();
    ASSERT_EQ(palettes.size(), combinations.size());
    // Segment s is matched with the s-th combination in container order, so the iterator moves
    // forward with s.
    auto combination = combinations.begin();
    for (size_t s = 0; s < palettes.size(); ++s, ++combination) {
        // A segment's palette has one slot per bone of its combination, in boneIndices order, and
        // at most 24 slots.
        ASSERT_EQ(palettes[s].size(), (*combination)->bones.size());
        EXPECT_LE(palettes[s].size(), 24u);
        for (size_t i = 0; i < palettes[s].size(); ++i) {
            DWORD const skinBone = (*combination)->boneIndices[i];
            // Offset of bone k is a move of -k: the palette moves by 9 k, raised by k.
            D3DXMATRIX expected;
            // For example, skin bone 3 gives a translation of (27, 3, 0).
            D3DXMatrixTranslation(&expected, 9.0f * skinBone, static_cast<float>(skinBone), 0);
            EXPECT_EQ(palettes[s][i], expected) << "segment " << s << " slot " << i;
        }
    }
}

TEST_F(SkinnedMesh, PaletteEntriesBeyondThePoseAreTheIdentity) {
    CSkinnedMesh2 mesh(camera, CResourceId("small.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(mesh);
    ASSERT_EQ(mesh.getSegmentCount(), 1u);
    // A pose of only 12 matrices: nothing past them is read.
    std::vector<D3DXMATRIX> const bones = pose(12);
    auto const palettes = drawAll(mesh, bones, 12);
    ASSERT_EQ(palettes.size(), 1u);
    // small.x gets a 20-slot palette even though only 12 pose matrices are given, so slots 12 to
    // 19 must hold the identity.
    ASSERT_EQ(palettes[0].size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        D3DXMATRIX expected = identity();
        // Here slot i carries bone i; for example, slot 5 becomes (45, 5, 0).
        if (i < 12) D3DXMatrixTranslation(&expected, 9.0f * i, static_cast<float>(i), 0);
        EXPECT_EQ(palettes[0][i], expected) << i;
    }

    // A larger character's later segments hold bones past the pose in their
    // first slots: those read nothing from it either.
    CSkinnedMesh2 crowd(camera, CResourceId("crowd.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(crowd);
    // The same 12-matrix pose is used, with maxMatrices 12.
    auto const crowdPalettes = drawAll(crowd, bones, 12);
    auto combination = characterOf("crowd.x").getBoneCombContainer().begin();
    int pastThePose = 0;
    for (size_t seg = 0; seg < crowdPalettes.size(); ++seg, ++combination)
        for (size_t i = 0; i < crowdPalettes[seg].size(); ++i) {
            DWORD const skinBone = (*combination)->boneIndices[i];
            D3DXMATRIX expected = identity();
            // Slots from 12 on are the identity whatever their bone. A slot below 12 whose bone is
            // 12 or more is also the identity, and it is counted.
            if (i < 12 && skinBone < 12)
                D3DXMatrixTranslation(&expected, 9.0f * skinBone, static_cast<float>(skinBone), 0);
            else if (i < 12)
                ++pastThePose;
            EXPECT_EQ(crowdPalettes[seg][i], expected) << "segment " << seg << " slot " << i;
        }
    // At least one such slot must occur, or this half of the test proves nothing.
    EXPECT_GT(pastThePose, 0);
}

// small.x has one segment, so index 1 is rejected by both calls. After loss there are no segments,
// so index 0 is rejected too.
TEST_F(SkinnedMesh, SegmentsOutOfRangeAreErrors) {
    CSkinnedMesh2 mesh(camera, CResourceId("small.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(mesh);
    std::vector<D3DXMATRIX> const bones = pose(20);
    EXPECT_THROW(mesh.beforeRender(bones.data(), 20, 1), std::out_of_range);
    EXPECT_THROW(mesh.renderSegment(1), std::out_of_range);
    mesh.onLostDevice();
    EXPECT_THROW(mesh.renderSegment(0), std::out_of_range);
}

TEST_F(SkinnedMesh, TheFrameParametersReachTheEffect) {
    CSkinnedMesh2 mesh(camera, CResourceId("small.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(mesh);
    D3DXMATRIX world;
    // The world translation is (3, 0, 4).
    D3DXMatrixTranslation(&world, 3, 0, 4);
    mesh.setWorldMatrix(world);
    drawAll(mesh, pose(20), 20);
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    // boneCount is 2 for small.x; AnotherEffectIsUsedWithItsOwnHandles expects the same value
    // after the effect changes.
    EXPECT_EQ(parameter<INT>(draw, "boneCount"), 2);
    EXPECT_EQ(parameter<IDirect3DTexture9 *>(draw, "tBase"), getTexture("skin.dds"));
    EXPECT_EQ(parameter<D3DXMATRIX>(draw, "mWorld"), world);
    EXPECT_EQ(parameter<D3DXMATRIX>(draw, "mViewProj"), camera.getViewProjectionMatrix());
    // D3DX multiplies row vectors, so the world matrix comes first in the product.
    EXPECT_EQ(parameter<D3DXMATRIX>(draw, "mWorldViewProj"), world * camera.getViewProjectionMatrix());
    // The segment's faces, drawn with the blended mesh's layout.
    CBonedCharacter & character = characterOf("small.x");
    // The only segment draws every face of the software mesh.
    EXPECT_EQ(draw.primitiveCount, character.getMeshSW()->GetNumFaces());
    EXPECT_FALSE(draw.elements.empty());

    // A new texture is used from the next draw on.
    mesh.setTexture(CResourceId("paint.dds"));
    drawAll(mesh, pose(20), 20);
    // drawAll has cleared the log, so index 0 is the draw made after setTexture.
    EXPECT_EQ(parameter<IDirect3DTexture9 *>(*draws()[0], "tBase"), getTexture("paint.dds"));
}

TEST_F(SkinnedMesh, AnotherEffectIsUsedWithItsOwnHandles) {
    CSkinnedMesh2 mesh(camera, CResourceId("small.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    ready(mesh);
    // effectId reports the new id at once, before any draw.
    mesh.setEffect(CResourceId("other.fx"));
    EXPECT_EQ(mesh.effectId().getId(), "other.fx");
    auto const palettes = drawAll(mesh, pose(20), 20);
    ASSERT_EQ(draws().size(), 1u);
    // The recorded effect object is the one loaded for other.fx. Slot 5 below still gets (45, 5,
    // 0), as it does with skin.fx.
    EXPECT_EQ(draws()[0]->effect->effect, getEffect("other.fx"));
    D3DXMATRIX expected;
    D3DXMatrixTranslation(&expected, 9.0f * 5, 5.0f, 0);
    EXPECT_EQ(palettes[0][5], expected);
    EXPECT_EQ(parameter<INT>(*draws()[0], "boneCount"), 2);
}

TEST_F(SkinnedMesh, SelectionGoesToTheEffectByTheStencilMask) {
    SSkinnedMeshParams const params(CResourceId("small.x"), CResourceId("skin.fx"), CResourceId("skin.dds"));
    // Before the device exists, the mesh id is already known, the mask is 0 and the mesh is not
    // selected.
    CSelectableSkinnedMesh mesh(camera, params);
    EXPECT_EQ(mesh.meshId().getId(), "small.x");
    EXPECT_EQ(mesh.getStencilMask(), 0u);
    EXPECT_FALSE(mesh.isSelected());
    ready(mesh);
    struct Case {
        unsigned mask;
        bool selected;
        BOOL enabled;
    } const cases[] = {{0, false, FALSE}, {0, true, FALSE}, {5, false, TRUE}, {0x80, true, TRUE}};
    for (Case const & c : cases) {
        mesh.setStencilMask(c.mask);
        mesh.setSelected(c.selected);
        EXPECT_EQ(mesh.isSelected(), c.selected);
        drawAll(mesh, pose(20), 20);
        ASSERT_EQ(draws().size(), 1u);
        // stencil_ref carries the mask itself; for example, 0x80 arrives as 128.
        EXPECT_EQ(parameter<INT>(*draws()[0], "stencil_ref"), static_cast<INT>(c.mask));
        EXPECT_EQ(parameter<BOOL>(*draws()[0], "stencil_enabled"), c.enabled) << c.mask;
        // No world matrix has been set, so mWorld stays the identity.
        EXPECT_EQ(parameter<D3DXMATRIX>(*draws()[0], "mWorld"), identity());
    }
}

}  // namespace
