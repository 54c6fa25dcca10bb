// The effect cache: macros chosen from the card's pixel shaders, the pool,
// the first valid technique, and "error.fx" standing in for failures.
#include "support/cache_fixture.h"

#include "engine/BaseError.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

using cachetest::CacheTest;
using cachetest::refs;
namespace t = platform::testing::d3d9;
namespace fx = platform::testing::d3dx9;

// High needs ps_3_0 and Low needs ps_2_0, so on a device below 3.0 the first valid technique is
// Low.
char const kTwoTechniques[] = R"fx(
float4 PS() : COLOR { return 1; }
technique High { pass P { PixelShader = compile ps_3_0 PS(); } }
technique Low { pass P { PixelShader = compile ps_2_0 PS(); } }
)fx";

// Stores the NV3X and ATI macros in floats and compiles with the profile named by PS_2_X, so the
// values and the pass profile show what the cache defined.
char const kMacroEffect[] = R"fx(
float nv = NV3X;
float ati = ATI;
float4 PS() : COLOR { return 1; }
technique T { pass P { PixelShader = compile PS_2_X PS(); } }
)fx";

// The only technique needs ps_3_0, so validation on a device below 3.0 finds no technique.
char const kOnlyHigh[] = R"fx(
float4 PS() : COLOR { return 1; }
technique High { pass P { PixelShader = compile ps_3_0 PS(); } }
)fx";

// Name of the technique the effect is currently set to, or empty when the description has no name.
std::string currentTechnique(ID3DXEffect * effect) {
    D3DXTECHNIQUE_DESC desc{};
    effect->GetTechniqueDesc(effect->GetCurrentTechnique(), &desc);
    return desc.Name ? desc.Name : "";
}

// Returns -1 when the parameter cannot be read, since value keeps its starting value.
float floatOf(ID3DXEffect * effect, char const * name) {
    float value = -1;
    effect->GetFloat(name, &value);
    return value;
}

// A sink that fails on lines naming a given file, the way a broken
// console or an exhausted heap would interrupt a load.
template <class Failure>
struct FailingSink : con::IConsoleRenderingContext {
    explicit FailingSink(std::string trigger) : trigger(std::move(trigger)) {}
    // Throws Failure when a rendered piece contains the trigger text; every other piece is
    // discarded.
    void write(std::string const & piece) override {
        if (piece.find(trigger) != std::string::npos)
            throw Failure();
    }
    void flush() override {}
    std::string trigger;
};

struct Unexpected : std::runtime_error {
    Unexpected() : std::runtime_error("unexpected") {}
};

class EffectCache : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        writeFile("fx/error.fx", cachetest::kErrorEffect);
    }
    // Removes any sink a test installed on the resource channel, so a failing sink does not
    // outlive its test.
    void TearDown() override {
        con::CConsole::getConsole()->removeRenderingContext("resource");
        CacheTest::TearDown();
    }
    CEffectBundle & cache() { return CEffectBundle::instance(); }
    ID3DXEffect * get(std::string const & id) { return cache().getResourceById(CResourceId(id)); }
    ID3DXEffect * errorEffect() { return get("error.fx"); }
};

// Each case sets the fake adapter's pixel shader version and 2.0 caps, then checks the profile
// D3DX reports and the macros and flags the cache derives: ps_2_a gives NV3X=1 with partial
// precision, ps_2_b and ps_1_4 give ATI=1, and no shader support gives no macros.
TEST_F(EffectCache, MacrosAndFlagsFollowThePixelShaderProfile) {
    DWORD const aCaps = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                        D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
    typedef std::map<std::string, std::string> Macros;
    struct Case {
        char const * profile;
        DWORD version;
        D3DPSHADERCAPS2_0 ps20;
        Macros macros;
        DWORD flags;
    } const cases[] = {
        {"ps_3_0", D3DPS_VERSION(3, 0), {}, {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {"ATI", "0"}}, 0},
        {"ps_2_a", D3DPS_VERSION(2, 0), {aCaps, 0, 22, 0, 512},
         {{"PS_2_X", "ps_2_a"}, {"NV3X", "1"}, {"ATI", "0"}}, D3DXSHADER_PARTIALPRECISION},
        {"ps_2_b", D3DPS_VERSION(2, 0), {D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT, 0, 32, 0, 512},
         {{"PS_2_X", "ps_2_b"}, {"NV3X", "0"}, {"ATI", "1"}}, 0},
        {"ps_1_4", D3DPS_VERSION(1, 4), {}, {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {"ATI", "1"}}, 0},
        {"ps_2_0", D3DPS_VERSION(2, 0), {0, 0, 12, 0, 96}, {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {"ATI", "0"}}, 0},
        {"ps_1_1", D3DPS_VERSION(1, 1), {}, {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {"ATI", "0"}}, 0},
        {"none", 0, {}, {}, 0},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.profile);
        t::AdapterDescription adapter = t::defaultAdapter();
        adapter.devices[0].caps.PixelShaderVersion = c.version;
        adapter.devices[0].caps.PS20Caps = c.ps20;
        t::setAdapters({adapter});
        IDirect3D9 * d3d9 = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters();
        IDirect3DDevice9 * card = nullptr;
        ASSERT_EQ(d3d9->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d3dtest::fakeWindow(),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &card),
                  D3D_OK);
        char const * profile = D3DXGetPixelShaderProfile(card);
        EXPECT_EQ(std::string(profile ? profile : "none"), c.profile);

        CEffectBundle::init(*card, "fx/");
        EXPECT_EQ(cache().getMacros(), c.macros);
        EXPECT_EQ(cache().getCompileFlags(), c.flags);
        // Only the ps_2_a case compiles an effect, to show the macro values and the PS_2_X profile
        // reach the compiler.
        if (std::string(c.profile) == "ps_2_a") {
            // The definitions reach the compiler.
            writeFile("fx/macros.fx", kMacroEffect);
            ID3DXEffect * effect = get("macros.fx");
            EXPECT_EQ(floatOf(effect, "nv"), 1.0f);
            EXPECT_EQ(floatOf(effect, "ati"), 0.0f);
            auto const pass = fx::passAssignments(effect, "P");
            ASSERT_EQ(pass.size(), 1u);
            EXPECT_EQ(pass[0].profile, "ps_2_a");
        }
        cachetest::destroyInstance<CEffectBundle>();
        // Both release counts reach zero once the cache is destroyed, so no reference to the
        // device or Direct3D object is left behind.
        EXPECT_EQ(card->Release(), 0u);
        EXPECT_EQ(d3d9->Release(), 0u);
    }
}

// The prefix is prepended to plain ids while a leading '!' names a path used as is; the two
// effects share one pool, and an id differing only in case hits the cache without a second log
// line.
TEST_F(EffectCache, LoadsFromThePrefixWithTheFirstValidTechniqueInOnePool) {
    writeFile("fx/water.fx", kTwoTechniques);
    writeFile("elsewhere/sky.fx", kTwoTechniques);
    CEffectBundle::init(*device, "fx/");
    ChannelCapture resource("resource");

    ID3DXEffect * water = getEffect("water.fx");
    ID3DXEffect * sky = get("!elsewhere/sky.fx");
    EXPECT_EQ(resource.text(), "resource> Loading effect `fx/water.fx'\nresource> Loading effect `elsewhere/sky.fx'\n");
    EXPECT_EQ(currentTechnique(water), "Low");  // High needs pixel shaders 3.0
    EXPECT_NE(water, sky);
    EXPECT_EQ(refs(water), 1u);

    ID3DXEffectPool * first = nullptr;
    ID3DXEffectPool * second = nullptr;
    water->GetPool(&first);
    sky->GetPool(&second);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // GetPool adds a reference to the pool, released here so the pool's count is unchanged.
    if (first) first->Release();
    if (second) second->Release();

    EXPECT_EQ(get("WATER.FX"), water);
    EXPECT_EQ(resource.text().find("WATER"), std::string::npos);
}

// A compile error, a missing file and an effect with no valid technique all return the error
// effect, recognised by marker = 7; for high.fx the no-valid-techniques line is logged twice.
TEST_F(EffectCache, FailuresAreLoggedAndAnsweredWithTheErrorEffect) {
    writeFile("fx/broken.fx", "technique T { pass P { ZEnable = ; } }");
    writeFile("fx/high.fx", kOnlyHigh);
    CEffectBundle::init(*device, "fx/");
    struct Case {
        char const * id;
        std::string lines;  // on "error", after any compiler output
    } const cases[] = {
        {"broken.fx", "error> failed to compile effect 'fx/broken.fx'\n"},
        {"missing.fx", "error> failed to compile effect 'fx/missing.fx'\n"},
        {"high.fx", "error> no valid techniques found for 'high.fx'\nerror> no valid techniques found for 'high.fx'\n"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.id);
        ChannelCapture error("error");
        ID3DXEffect * effect = get(c.id);
        std::string const text = error.text();
        ASSERT_GE(text.size(), c.lines.size());
        EXPECT_EQ(text.substr(text.size() - c.lines.size()), c.lines);
        EXPECT_EQ(effect, errorEffect());
        EXPECT_EQ(floatOf(effect, "marker"), 7.0f);
    }
    ID3DXEffect * fallback = errorEffect();
    EXPECT_EQ(refs(fallback), 4u);  // its own entry and three stand-ins
    cache().rejectResource(CResourceId("broken.fx"));
    EXPECT_EQ(refs(fallback), 3u);
    EXPECT_EQ(cache().findResource(CResourceId("error.fx")), fallback);
}

// Captures the compiler's own message by compiling the file directly, then expects the cache to
// log it on the error channel just before its failure line.
TEST_F(EffectCache, CompilerOutputIsLoggedBeforeTheFailure) {
    writeFile("fx/broken.fx", "technique T { pass P { ZEnable = ; } }");
    CEffectBundle::init(*device, "fx/");
    ID3DXBuffer * output = nullptr;
    ID3DXEffect * direct = nullptr;
    std::string const path = "fx/broken.fx";
    ASSERT_TRUE(FAILED(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &direct,
                                                 &output)));
    ASSERT_NE(output, nullptr);
    std::string const compiler(static_cast<char const *>(output->GetBufferPointer()));
    output->Release();

    ChannelCapture error("error");
    get("broken.fx");
    EXPECT_EQ(error.text(), "error> " + compiler + "\nerror> failed to compile effect 'fx/broken.fx'\n");
}

TEST_F(EffectCache, FailingErrorEffectReachesTheCaller) {
    writeFile("fx/error.fx", "technique T { pass P { ZEnable = ; } }");
    writeFile("fx/high.fx", kOnlyHigh);
    CEffectBundle::init(*device, "fx/");
    for (char const * id : {"high.fx", "error.fx"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(get(id), EDXError);
        EXPECT_EQ(cache().findResource(CResourceId(id)), nullptr);
        EXPECT_EQ(cache().findResource(CResourceId("error.fx")), nullptr);
    }
    writeFile("fx/error.fx", cachetest::kErrorEffect);
    EXPECT_EQ(get("high.fx"), errorEffect());
}

// An unrecognised exception during a load, thrown here from the resource log line, is logged and
// answered with the error effect; std::bad_alloc passes through and leaves no entry.
TEST_F(EffectCache, OtherExceptionsStandInButExhaustedMemoryDoesNot) {
    writeFile("fx/odd.fx", kTwoTechniques);
    writeFile("fx/huge.fx", kTwoTechniques);
    CEffectBundle::init(*device, "fx/");
    ChannelCapture error("error");

    con::CConsole::getConsole()->setChannelRenderingContext(
        "resource", std::make_unique<FailingSink<Unexpected>>("odd.fx"));
    EXPECT_EQ(get("odd.fx"), errorEffect());
    EXPECT_EQ(error.text(), "error> unknown exception, probably dx9beta3 bug (Track ID: 397487876)\n");

    con::CConsole::getConsole()->setChannelRenderingContext(
        "resource", std::make_unique<FailingSink<std::bad_alloc>>("huge.fx"));
    EXPECT_THROW(get("huge.fx"), std::bad_alloc);
    EXPECT_EQ(cache().findResource(CResourceId("huge.fx")), nullptr);

    // The error effect itself is not replaced by itself.
    cache().clear();
    con::CConsole::getConsole()->setChannelRenderingContext(
        "resource", std::make_unique<FailingSink<Unexpected>>("error.fx"));
    EXPECT_THROW(get("error.fx"), Unexpected);
}

// A pool creation failure in a second init throws EDXError carrying the HRESULT and leaves the
// earlier instance in place.
TEST_F(EffectCache, PoolFailureKeepsTheEarlierCache) {
    CEffectBundle::init(*device, "fx/");
    CEffectBundle * earlier = &cache();
    fx::failEffectCall(fx::EffectCall::CreateEffectPool, E_OUTOFMEMORY);
    try {
        CEffectBundle::init(*device, "other/");
        FAIL() << "no exception";
    } catch (EDXError const & e) {
        EXPECT_STREQ(e.what(), "failed to create global effect pool");
        EXPECT_EQ(e.getDXResult(), E_OUTOFMEMORY);
    }
    EXPECT_EQ(&cache(), earlier);
}

}  // namespace
