/*
 * Tests small DirectX helpers and load-progress mapping. A matrix counts as invalid when any
 * element is NaN or has a magnitude of 3000 or more. Scale is read back as row lengths, whatever
 * the rotation and translation. Two spheres merge into the smallest one holding both. A
 * LoadProgress step maps its own 0-to-1 fraction onto its part of the overall range, clamped at
 * the ends.
 */
#include <gtest/gtest.h>

#include "engine/app/LoadProgress.h"
#include "engine/device/dx_aux.h"
#include "support/near.h"

#include <limits>

using d3dx_test::near;

TEST(DxHelpers, MatrixIsInvalidWhenAnElementIsNaNOrBeyond3000) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int element;
        float value;
        bool invalid;
    } const cases[] = {
        {0, 1.0f, false},   {12, 2999.9f, false}, {13, -2999.9f, false}, {12, 3000.0f, true},
        {14, -3000.0f, true}, {5, nan, true},      {15, 1e9f, true},
    };
    for (Case const & c : cases) {
        D3DXMATRIX m = d3dx_test::identity();
        // The element index is split into row e / 4 and column e % 4, so 12 is m[3][0], the x
        // translation.
        m.m[c.element / 4][c.element % 4] = c.value;
        EXPECT_EQ(dx::is_matrix_invalid(m), c.invalid) << "element " << c.element << " = " << c.value;
    }
}

TEST(DxHelpers, ExtractScalingGivesTheRowLengths) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 0.5f, 3);
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
    D3DXMatrixTranslation(&t, 100, 200, 300);
    // Rotation and translation do not change the row lengths, so the scales 2, 0.5 and 3 come
    // back.
    EXPECT_TRUE(near(dx::extract_scaling(s * r * t), D3DXVECTOR3(2, 0.5f, 3)));
}

TEST(DxHelpers, MergedSphereContainsBoth) {
    struct Case {
        char const * what;
        D3DXVECTOR3 c1;
        float r1;
        D3DXVECTOR3 c2;
        float r2;
        D3DXVECTOR3 center;
        float radius;
    } const cases[] = {
        {"apart", {0, 0, 0}, 1, {4, 0, 0}, 1, {2, 0, 0}, 3},
        {"apart, unequal", {0, 0, 0}, 1, {0, 4, 0}, 3, {0, 3, 0}, 4},
        {"second inside the first", {0, 0, 0}, 5, {1, 1, 0}, 1, {0, 0, 0}, 5},
        {"first inside the second", {1, 1, 0}, 1, {0, 0, 0}, 5, {0, 0, 0}, 5},
        {"touching inside", {0, 0, 0}, 2, {1, 0, 0}, 1, {0, 0, 0}, 2},
        {"same centre", {3, 3, 3}, 1, {3, 3, 3}, 2, {3, 3, 3}, 2},
    };
    for (Case const & c : cases) {
        std::pair<D3DXVECTOR3, float> const merged = dx::merge_spheres(c.c1, c.r1, c.c2, c.r2);
        EXPECT_TRUE(near(merged.first, c.center)) << c.what;
        EXPECT_FLOAT_EQ(merged.second, c.radius) << c.what;
    }
}

TEST(LoadProgress, MapsAStepOntoItsPartOfTheRange) {
    LoadProgress const step(0.2f, 0.6f);
    // at(f) is 0.2 + f * 0.4 with f clamped to 0..1: 0.5 gives 0.4, and 1.5 or -1 stick at the
    // ends.
    EXPECT_FLOAT_EQ(step.at(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(step.at(0.5f), 0.4f);
    EXPECT_FLOAT_EQ(step.at(1.0f), 0.6f);
    EXPECT_FLOAT_EQ(step.at(1.5f), 0.6f);
    EXPECT_FLOAT_EQ(step.at(-1.0f), 0.2f);

    LoadProgress copy(0, 1);
    copy = step;
    // After assignment the copy maps 0.25 to 0.2 + 0.1 = 0.3, so assignment took both ends.
    EXPECT_FLOAT_EQ(copy.at(0.25f), 0.3f);
}
