/*
 * Tests CTransform, which holds a translation, a rotation quaternion and a scale, and converts to
 * and from a matrix. The matrix applies scale, then rotation, then translation. Building a
 * transform from a matrix recovers the three parts, and products apply the left operand first.
 * Also covered are factory functions, setters and identify, and two text forms: the plain stream
 * output and a two-decimal console channel form.
 */
#include <gtest/gtest.h>

#include "engine/geometry/D3DXStream.h"
#include "engine/geometry/Transform.h"
#include "support/near.h"
#include "support/recording_context.h"

#include <sstream>

using d3dx_test::near;
using d3dx_test::sameRotation;

namespace {

// Same value as D3DXQuaternionRotationAxis, as the identity test confirms.
D3DXQUATERNION about(D3DXVECTOR3 const & axis, float angle) { return CTransform::rotationAxisAngle(axis, angle); }

D3DXVECTOR3 const kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

}  // namespace

TEST(Transform, MatrixAppliesScaleThenRotationThenTranslation) {
    CTransform const t(D3DXVECTOR3(10, 20, 30), about(kY, D3DX_PI / 2), D3DXVECTOR3(2, 3, 4));
    D3DXMATRIX s, r, tr;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationY(&r, D3DX_PI / 2);
    D3DXMatrixTranslation(&tr, 10, 20, 30);
    EXPECT_TRUE(near(t.matrix(), s * r * tr));
    EXPECT_TRUE(near(static_cast<D3DXMATRIX>(t), t.matrix()));

    // (1, 1, 1) scaled to (2, 3, 4), turned about y, moved.
    EXPECT_TRUE(near(t.transformCoord(D3DXVECTOR3(1, 1, 1)), D3DXVECTOR3(10 + 4, 23, 30 - 2)));
    EXPECT_TRUE(near(t.transformNormal(D3DXVECTOR3(1, 1, 1)), D3DXVECTOR3(4, 3, -2)));
    // The rotation alone.
    EXPECT_TRUE(near(t.orientVector(D3DXVECTOR3(1, 1, 1)), D3DXVECTOR3(1, 1, -1)));
}

TEST(Transform, DecomposingAMatrixGivesBackItsParts) {
    // 180-degree turns about each axis and near them take the other
    // branches of the rotation recovery.
    D3DXVECTOR3 const diagonal(0.6f, -0.48f, 0.64f);
    struct Case {
        char const * what;
        D3DXQUATERNION rotation;
    } const cases[] = {
        {"identity", D3DXQUATERNION(0, 0, 0, 1)},
        {"quarter turn about y", about(kY, D3DX_PI / 2)},
        {"half turn about x", about(kX, D3DX_PI)},
        {"half turn about y", about(kY, D3DX_PI)},
        {"half turn about z", about(kZ, D3DX_PI)},
        {"almost a half turn about x", about(kX, D3DX_PI - 0.001f)},
        {"half turn about a diagonal", about(diagonal, D3DX_PI)},
        {"general", about(D3DXVECTOR3(1, 2, -3), 2.5f)},
        {"negative w", about(D3DXVECTOR3(-1, 0.5f, 2), 5.0f)},
    };
    for (Case const & c : cases) {
        D3DXQUATERNION rotation;
        // Each case rotation is normalized before use, so every comparison is against a unit
        // quaternion.
        D3DXQuaternionNormalize(&rotation, &c.rotation);
        CTransform const original(D3DXVECTOR3(-7.5f, 0.25f, 1200), rotation, D3DXVECTOR3(0.5f, 2, 3));
        CTransform const back(original.matrix());
        EXPECT_TRUE(near(back.translation(), original.translation())) << c.what;
        EXPECT_TRUE(near(back.scale(), original.scale(), 1e-5f)) << c.what;
        EXPECT_TRUE(sameRotation(back.rotation(), rotation, 1e-3f)) << c.what;
        EXPECT_NEAR(D3DXQuaternionLength(&back.rotation()), 1.0f, 1e-4f) << c.what;
        // The rebuilt matrix must match too, not only the separate parts.
        EXPECT_TRUE(near(back.matrix(), original.matrix(), 2e-3f)) << c.what;
    }
}

TEST(Transform, AssigningAMatrixReplacesAllThreeParts) {
    CTransform t = CTransform::scaling(D3DXVECTOR3(9, 9, 9));
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    // Assigning a matrix decomposes it, so the earlier scale of 9 is replaced by 1.
    t = m;
    EXPECT_EQ(t.translation(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(sameRotation(t.rotation(), D3DXQUATERNION(0, 0, 0, 1)));
}

TEST(Transform, ProductAppliesTheLeftTransformFirst) {
    CTransform const a(D3DXVECTOR3(1, 0, 0), about(kZ, D3DX_PI / 2), D3DXVECTOR3(2, 2, 2));
    CTransform const b(D3DXVECTOR3(0, 5, 0), about(kY, D3DX_PI / 3), D3DXVECTOR3(1, 1, 1));
    D3DXVECTOR3 const p(0.5f, -1, 2);

    CTransform const ab = a * b;
    // b's scale is 1, so the product keeps a's uniform scale of 2.
    EXPECT_TRUE(near(ab.transformCoord(p), b.transformCoord(a.transformCoord(p)), 1e-4f));
    EXPECT_TRUE(near(ab.scale(), D3DXVECTOR3(2, 2, 2), 1e-5f));

    // Mixing a transform with a matrix gives the plain matrix product, in the same order.
    EXPECT_TRUE(near(a * b.matrix(), a.matrix() * b.matrix()));
    EXPECT_TRUE(near(a.matrix() * b, a.matrix() * b.matrix()));
}

TEST(Transform, IdentityAndOnePartTransforms) {
    // identity() returns a reference to a shared value rather than a new transform.
    CTransform const & identity = CTransform::identity();
    EXPECT_EQ(identity.translation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(identity.rotation(), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(identity.scale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(identity.matrix(), CTransform::identityMatrix());
    EXPECT_TRUE(D3DXMatrixIsIdentity(&CTransform::identityMatrix()));
    EXPECT_EQ(CTransform::nullTranslation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(CTransform::identityRotation(), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(CTransform::identityScale(), D3DXVECTOR3(1, 1, 1));

    CTransform const s = CTransform::scaling(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(s.scale(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(s.translation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(s.rotation(), D3DXQUATERNION(0, 0, 0, 1));
    CTransform const t = CTransform::translating(D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(t.translation(), D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 1, 1));
    D3DXQUATERNION const q = about(kX, 1.0f);
    CTransform const r = CTransform::rotating(q);
    EXPECT_EQ(r.rotation(), q);
    EXPECT_EQ(r.translation(), D3DXVECTOR3(0, 0, 0));

    D3DXQUATERNION expected;
    D3DXQuaternionRotationAxis(&expected, &kX, 1.0f);
    EXPECT_EQ(q, expected);
}

TEST(Transform, SettersAndIdentify) {
    CTransform t(D3DXVECTOR3(1, 2, 3), D3DXQUATERNION(0.6f, 0, 0, 0.8f), D3DXVECTOR3(2, 3, 4));
    // The conjugate negates x, y and z and keeps w.
    EXPECT_EQ(t.rotationConjugate(), D3DXQUATERNION(-0.6f, 0, 0, 0.8f));

    // scaleBy multiplies per component and accepts a negative factor: (2, 3, 4) * (0.5, 2, -1) =
    // (1, 6, -4).
    t.scaleBy(D3DXVECTOR3(0.5f, 2, -1));
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 6, -4));
    t.setScale(7.0f);
    EXPECT_EQ(t.scale(), D3DXVECTOR3(7, 7, 7));
    // translation() gives a writable reference, so one component can be set in place.
    t.translation().y = 9;
    EXPECT_EQ(t.translation(), D3DXVECTOR3(1, 9, 3));

    CTransform copy = t;
    t.identify();
    EXPECT_EQ(t.translation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(t.rotation(), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 1, 1));
    // The copy taken before identify keeps its scale of 7, so the copy does not share state with
    // t.
    EXPECT_EQ(copy.scale(), D3DXVECTOR3(7, 7, 7));
}

TEST(TextOutput, StreamFormsOfTheMathTypes) {
    auto text = [](auto const & value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    EXPECT_EQ(text(D3DXVECTOR2(1.5f, -2)), "(1.5, -2)");
    EXPECT_EQ(text(D3DXVECTOR3(1, 0.25f, -3)), "(1, 0.25, -3)");
    EXPECT_EQ(text(D3DXQUATERNION(0, 0, 0, 1)), "(0, 0, 0, 1)");
    EXPECT_EQ(text(D3DXCOLOR(1, 0.5f, 0, 0.75f)), "(1, 0.5, 0, 0.75)");
    // A matrix prints row by row inside brackets, and a transform prints translation, rotation and
    // scale back to back with no separator.
    EXPECT_EQ(text(D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5f)),
              "[ (1 2 3 4) (5 6 7 8) (9 10 11 12) (13 14 15 16.5) ]");
    EXPECT_EQ(text(CTransform(D3DXVECTOR3(1, 2, 3), D3DXQUATERNION(0, 0, 0, 1), D3DXVECTOR3(2, 2, 2))),
              "(1, 2, 3)(0, 0, 0, 1)(2, 2, 2)");
}

TEST(TextOutput, ChannelFormOfATransform) {
    RecordingContext sink;
    TestConsole console(sink);
    con::CChannel & channel = console.openChannel("debug");
    channel << CTransform(D3DXVECTOR3(1, -2.5f, 3.333f), D3DXQUATERNION(0, 0.6f, 0, 0.8f), D3DXVECTOR3(1, 1, 0.5f))
            << con::endl;
    // The channel prefixes its name and prints each value with two decimals, so 3.333 becomes
    // 3.33.
    EXPECT_EQ(sink.text(), "debug> (1.00 -2.50 3.33) (0.00 0.60 0.00 0.80) (1.00 1.00 0.50)\n");
}
