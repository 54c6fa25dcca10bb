// Parameter values: conversions, shapes, textures, strings and pools.
#include "EffectFixture.h"

#include <cstring>

using namespace fxtest;

namespace {

class ValuesTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        effect = create(kMeshEffect);
        ASSERT_NE(effect, nullptr) << errors;
    }
    void TearDown() override {
        if (effect) effect->Release();
        EffectTest::TearDown();
    }

    ID3DXEffect * effect = nullptr;
};

// Fills the matrix row by row with start, start + 1, and so on, so every element differs and any
// transposition shows. For example, numbered(1) gives _11 = 1, _12 = 2, _21 = 5 and _34 = 12;
// element i goes to row i / 4 and column i % 4, so i = 6 lands in m[1][2].
D3DXMATRIX numbered(float start) {
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = start + static_cast<float>(i);
    return m;
}

}  // namespace

TEST_F(ValuesTest, ScalarsConvertToTheParameterType) {
    INT i = 0;
    float f = 0;
    BOOL b = FALSE;
    // A float given to an int parameter is truncated; any non-zero is true.
    EXPECT_EQ(effect->SetFloat("boneCount", 3.75f), D3D_OK);
    EXPECT_EQ(effect->GetInt("boneCount", &i), D3D_OK);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(effect->SetInt("fade", 7), D3D_OK);
    EXPECT_EQ(effect->GetFloat("fade", &f), D3D_OK);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(effect->SetInt("bAlphaBlend", 5), D3D_OK);
    INT raw = 0;
    // Reading the raw four bytes skips GetBool's conversion, which shows that the 5 was stored as
    // TRUE and not as 5.
    EXPECT_EQ(effect->GetValue("bAlphaBlend", &raw, 4), D3D_OK);
    EXPECT_EQ(raw, TRUE);
    EXPECT_EQ(effect->SetBool("bAlphaBlend", FALSE), D3D_OK);
    EXPECT_EQ(effect->GetBool("bAlphaBlend", &b), D3D_OK);
    EXPECT_EQ(b, FALSE);
    // Handles and names reach the same parameter.
    D3DXHANDLE fade = effect->GetParameterByName(nullptr, "fade");
    EXPECT_EQ(effect->SetFloat(fade, 0.125f), D3D_OK);
    EXPECT_EQ(effect->GetFloat("fade", &f), D3D_OK);
    EXPECT_EQ(f, 0.125f);
}

TEST_F(ValuesTest, VectorsAndMatricesKeepTheirShape) {
    D3DXVECTOR4 v(1, 2, 3, 4);
    EXPECT_EQ(effect->SetVector("tint", &v), D3D_OK);
    EXPECT_EQ(effect->GetVector("tint", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(1, 2, 3, 0));   // a float3 keeps three

    D3DXMATRIX in = numbered(1), out;
    EXPECT_EQ(effect->SetMatrix("mWorldViewProj", &in), D3D_OK);
    EXPECT_EQ(effect->GetMatrix("mWorldViewProj", &out), D3D_OK);
    EXPECT_EQ(out, in);
    // With numbered(1), in._21 is 5, so the transposed read must put 5 at _12.
    EXPECT_EQ(effect->GetMatrixTranspose("mWorldViewProj", &out), D3D_OK);
    EXPECT_EQ(out._12, in._21);
    // SetMatrixTranspose stores the transpose, so a plain GetMatrix shows swapped elements:
    // out._43 must equal in._34, which is 12.
    EXPECT_EQ(effect->SetMatrixTranspose("mWorldViewProj", &in), D3D_OK);
    EXPECT_EQ(effect->GetMatrix("mWorldViewProj", &out), D3D_OK);
    EXPECT_EQ(out._12, in._21);
    EXPECT_EQ(out._43, in._34);
    // The stored bytes are the matrix as given, row by row.
    D3DXMATRIX bytes;
    EXPECT_EQ(effect->SetMatrix("mWorldViewProj", &in), D3D_OK);
    EXPECT_EQ(effect->GetValue("mWorldViewProj", &bytes, sizeof(bytes)), D3D_OK);
    // Comparing raw bytes confirms that SetMatrix stores the rows as they are, with no hidden
    // transposition.
    EXPECT_EQ(std::memcmp(&bytes, &in, sizeof(bytes)), 0);

    float values[6] = {9, 8, 7, 6, 5, 4};
    EXPECT_EQ(effect->SetFloatArray("fillColor", values, 3), D3D_OK);
    EXPECT_EQ(effect->GetVector("fillColor", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(9, 8, 7, 1));   // the fourth keeps its initial value
}

TEST_F(ValuesTest, MatrixArraysTakeAtMostTheirElements) {
    D3DXMATRIX palette[5] = {numbered(0), numbered(100), numbered(200), numbered(300), numbered(400)};
    // Only elements 0 to 2 are written; element 3 keeps its initial zeros, which the next lines
    // check.
    EXPECT_EQ(effect->SetMatrixArray("mWorldMatrixArray", palette, 3), D3D_OK);
    D3DXMATRIX out[4];
    EXPECT_EQ(effect->GetMatrixArray("mWorldMatrixArray", out, 4), D3D_OK);
    EXPECT_EQ(out[2], palette[2]);
    EXPECT_EQ(out[3], D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Five matrices exceed the four elements the array takes here, so the whole call is refused.
    // The unchanged zeros in out[3] show that nothing was partly written.
    EXPECT_EQ(effect->SetMatrixArray("mWorldMatrixArray", palette, 5), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetMatrixArray("mWorldMatrixArray", out, 4), D3D_OK);
    EXPECT_EQ(out[3], D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));   // nothing written
    // GetParameter with index 3 returns the handle of element 3, and the name
    // "mWorldMatrixArray[3]" reaches the same element.
    EXPECT_EQ(effect->SetMatrix(effect->GetParameter("mWorldMatrixArray", 3), &palette[4]), D3D_OK);
    EXPECT_EQ(effect->GetMatrix("mWorldMatrixArray[3]", &out[0]), D3D_OK);
    EXPECT_EQ(out[0], palette[4]);
}

TEST_F(ValuesTest, CallsOnTheWrongKindOfParameterAreRefused) {
    D3DXMATRIX m = numbered(0);
    D3DXVECTOR4 v;
    float f = 0;
    LPCSTR s = nullptr;
    IDirect3DBaseTexture9 * texture = nullptr;
    // Every call below runs while the array is being initialized, in order, and only its HRESULT
    // is kept. The loop then requires each one to be D3DERR_INVALIDCALL.
    struct Case {
        char const * what;
        HRESULT result;
    } const cases[] = {
        {"float on a texture", effect->SetFloat("tBase", 1.0f)},
        {"matrix on a sampler", effect->SetMatrix("sBase", &m)},
        {"texture on a float", effect->SetTexture("fade", nullptr)},
        {"string on a float", effect->SetString("fade", "x")},
        {"unknown name", effect->SetFloat("noSuchParameter", 1.0f)},
        {"null handle", effect->GetFloat(nullptr, &f)},
        {"technique handle", effect->SetFloat(effect->GetTechnique(0), 1.0f)},
        {"vector array past the end", effect->GetVectorArray("tint", &v, 2)},
        {"string of a number", effect->GetString("boneCount", &s)},
        {"texture of a sampler", effect->GetTexture("sBase", &texture)},
        {"value too small", effect->GetValue("mWorldViewProj", &v, sizeof(v))},
    };
    for (Case const & c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
}

TEST_F(ValuesTest, TexturesAreHeldWhileSet) {
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(effect->SetTexture("tBase", texture), D3D_OK);
    // AddRef returns the new count, so 3 proves that SetTexture took a reference of its own.
    EXPECT_EQ(texture->AddRef(), 3u);   // ours, the effect's and this one
    texture->Release();
    IDirect3DBaseTexture9 * read = nullptr;
    EXPECT_EQ(effect->GetTexture("tBase", &read), D3D_OK);
    EXPECT_EQ(read, texture);
    // GetTexture hands back an added reference, which must be released here or the counts below
    // would be off by one.
    read->Release();
    // Setting another value lets go of the old one.
    EXPECT_EQ(effect->SetTexture("tBase", nullptr), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    texture->Release();
    // So does releasing the effect.
    EXPECT_EQ(effect->SetTexture("tBase", texture), D3D_OK);
    effect->Release();
    effect = nullptr;
    // The effect drops its reference when it is released, so this Release of ours is the last one.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(ValuesTest, StringsAndRawValuesRoundTrip) {
    // The two adjacent string literals join into a single value, "first half".
    Released<ID3DXEffect> other{create("string label = \"first\" \" half\";\nfloat2 pair;\nint n;\n")};
    ASSERT_NE(other.get(), nullptr) << errors;
    LPCSTR text = nullptr;
    EXPECT_EQ(other->GetString("label", &text), D3D_OK);
    EXPECT_STREQ(text, "first half");
    EXPECT_EQ(other->SetString("label", "second"), D3D_OK);
    EXPECT_EQ(other->GetString("label", &text), D3D_OK);
    EXPECT_STREQ(text, "second");
    float const pair[2] = {1.5f, -2.0f};
    // SetValue copies exactly the 8 bytes of the float2; GetVector fills z and w with 0.
    EXPECT_EQ(other->SetValue("pair", pair, sizeof(pair)), D3D_OK);
    D3DXVECTOR4 v;
    EXPECT_EQ(other->GetVector("pair", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(1.5f, -2.0f, 0, 0));
}

TEST_F(ValuesTest, SharedParametersAreSharedThroughThePool) {
    ID3DXEffectPool * rawPool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&rawPool), D3D_OK);
    Released<ID3DXEffectPool> pool{rawPool};
    // Both effects declare a shared mViewProj in the same pool, so a value set through first must
    // be visible through second.
    Released<ID3DXEffect> first{create(kMeshEffect, nullptr, pool.get())};
    Released<ID3DXEffect> second{create("shared float4x4 mViewProj; float fade = 2;", nullptr, pool.get())};
    ASSERT_NE(first.get(), nullptr) << errors;
    ASSERT_NE(second.get(), nullptr) << errors;

    D3DXMATRIX viewProj = numbered(10), out;
    EXPECT_EQ(first->SetMatrix("mViewProj", &viewProj), D3D_OK);
    EXPECT_EQ(second->GetMatrix("mViewProj", &out), D3D_OK);
    EXPECT_EQ(out, viewProj);
    // Parameters that are not shared stay each effect's own.
    EXPECT_EQ(second->SetFloat("fade", 9.0f), D3D_OK);
    float fade = 0;
    EXPECT_EQ(first->GetFloat("fade", &fade), D3D_OK);
    // The 9 went only to second's fade, so first still reads 0.5.
    EXPECT_EQ(fade, 0.5f);
    // An effect of another pool, or of none, has its own copy.
    Released<ID3DXEffect> alone{create(kMeshEffect)};
    EXPECT_EQ(alone->GetMatrix("mViewProj", &out), D3D_OK);
    EXPECT_NE(out, viewProj);

    ID3DXEffectPool * got = nullptr;
    EXPECT_EQ(first->GetPool(&got), D3D_OK);
    EXPECT_EQ(got, pool.get());
    got->Release();

    // The shared value outlives the effect that declared it.
    first->Release();
    // Nulling the wrapper's object keeps its destructor from releasing first again.
    first.object = nullptr;
    EXPECT_EQ(second->GetMatrix("mViewProj", &out), D3D_OK);
    EXPECT_EQ(out, viewProj);

    // A shared parameter must keep its type across the pool.
    EXPECT_EQ(create("shared float4 mViewProj;", nullptr, pool.get()), nullptr);
    EXPECT_NE(errors.find("shared parameter 'mViewProj'"), std::string::npos) << errors;
}
