// The IUnknown part that the layer's COM objects share, seen through each
// family's public creation calls: the interfaces an object answers, the
// pointer it answers with, and its reference count down to destruction.
#include "support/device_fixture.h"

#include <d3dx9.h>
#include <dsound.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Case {
    char const * name;
    std::function<IUnknown *(IDirect3DDevice9 *)> make;
    std::vector<IID const *> answered;  // beside IID_IUnknown
};

class ComObjects : public d3dtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::testing::resetSound();
        platform::testing::setSoundSink(platform::testing::SoundSink::Capture);
    }
    void TearDown() override {
        platform::testing::resetSound();
        DeviceTest::TearDown();
    }
};

TEST_F(ComObjects, AnswerTheirOwnInterfacesWithOneIdentityAndCountReferences) {
    static char const effect[] = "technique T { pass P { ZEnable = true; } }";
    std::vector<Case> const cases = {
        {"buffer",
         [](IDirect3DDevice9 *) {
             ID3DXBuffer * b = nullptr;
             EXPECT_EQ(D3DXCreateBuffer(16, &b), D3D_OK);
             return static_cast<IUnknown *>(b);
         },
         {&IID_ID3DXBuffer}},
        {"mesh",
         [](IDirect3DDevice9 * d) {
             ID3DXMesh * m = nullptr;
             EXPECT_EQ(D3DXCreateBox(d, 1, 1, 1, &m, nullptr), D3D_OK);
             return static_cast<IUnknown *>(m);
         },
         {}},
        {"effect pool",
         [](IDirect3DDevice9 *) {
             ID3DXEffectPool * p = nullptr;
             EXPECT_EQ(D3DXCreateEffectPool(&p), D3D_OK);
             return static_cast<IUnknown *>(p);
         },
         {&IID_ID3DXEffectPool}},
        {"effect",
         [](IDirect3DDevice9 * d) {
             ID3DXEffect * e = nullptr;
             EXPECT_EQ(D3DXCreateEffect(d, effect, static_cast<UINT>(std::strlen(effect)), nullptr, nullptr, 0,
                                        nullptr, &e, nullptr),
                       D3D_OK);
             return static_cast<IUnknown *>(e);
         },
         {&IID_ID3DXEffect}},
        {"font",
         [](IDirect3DDevice9 * d) {
             ID3DXFont * f = nullptr;
             EXPECT_EQ(D3DXCreateFontA(d, -13, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH, "Arial", &f),
                       D3D_OK);
             return static_cast<IUnknown *>(f);
         },
         {&IID_ID3DXFont}},
        {"x file",
         [](IDirect3DDevice9 *) {
             ID3DXFile * f = nullptr;
             EXPECT_EQ(D3DXFileCreate(&f), D3D_OK);
             return static_cast<IUnknown *>(f);
         },
         {}},
        {"sound device",
         [](IDirect3DDevice9 *) {
             IDirectSound8 * s = nullptr;
             EXPECT_EQ(DirectSoundCreate8(nullptr, &s, nullptr), DS_OK);
             return static_cast<IUnknown *>(s);
         },
         {&IID_IDirectSound8}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown * object = c.make(device);
        ASSERT_NE(object, nullptr);

        std::vector<IID const *> asked = c.answered;
        asked.push_back(&IID_IUnknown);
        for (IID const * iid : asked) {
            void * answer = nullptr;
            ASSERT_EQ(object->QueryInterface(*iid, &answer), S_OK);
            EXPECT_EQ(answer, static_cast<void *>(object));
            EXPECT_EQ(object->Release(), 1u) << "the answer carried a reference";
        }

        void * answer = &answer;
        EXPECT_EQ(object->QueryInterface(IID_IDirect3DVertexBuffer9, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(object->Release(), 0u);
    }
}

}  // namespace
