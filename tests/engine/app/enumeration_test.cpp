/*
 * Tests Direct3D enumeration against adapters described through the testing platform. Each test
 * installs adapter descriptions with setAdapters and then does one of two things. It either builds
 * an Enumerated wrapper, which creates IDirect3D9, lets a callback set the app's requirements and
 * calls Enumerate, or it creates a TestApp whose Create runs the enumeration and picks the initial
 * settings. The helpers walk the result from adapter infos to device infos to device combos, all
 * held in CItemArray. Adapters must be set before either object is built, since enumeration runs
 * during construction. The last test drives CItemArray on its own.
 */
#include "support/app_fixture.h"

namespace t = platform::testing;

// Compares all four fields so that EXPECT_EQ can compare single modes and whole vectors of modes.
// It sits at global scope, beside D3DDISPLAYMODE, so argument-dependent lookup finds it from
// inside gtest.
inline bool operator==(D3DDISPLAYMODE const & a, D3DDISPLAYMODE const & b) {
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

// Gives gtest failure messages a readable mode as width x height @ rate / format, with the format
// printed as its numeric enum value.
inline std::ostream & operator<<(std::ostream & out, D3DDISPLAYMODE const & m) {
    return out << m.Width << "x" << m.Height << "@" << m.RefreshRate << "/" << m.Format;
}

namespace {

// An adapter with one hardware device and the given modes, all in
// X8R8G8B8 unless stated.
t::d3d9::AdapterDescription adapterWith(std::vector<D3DDISPLAYMODE> modes, D3DDISPLAYMODE desktop) {
    // Starts from the default adapter, so its devices, back buffer formats and description stay as
    // they are and only the mode list and desktop change.
    auto adapter = t::d3d9::defaultAdapter();
    adapter.modes = std::move(modes);
    adapter.desktopMode = desktop;
    return adapter;
}

// Copies every item out by value through valueAt so that a whole array can be checked with one
// EXPECT_EQ. T must be the type the array actually stores.
template <class T>
std::vector<T> values(CItemArray const & array) {
    std::vector<T> out;
    for (UINT i = 0; i < array.count; ++i) out.push_back(valueAt<T>(array, i));
    return out;
}

// adapterInfos is reached through a pointer and holds pointers. The index is not range-checked
// here.
D3DAdapterInfo * adapterInfo(CD3DEnumerator const & e, UINT index) {
    return pointerAt<D3DAdapterInfo>(*e.adapterInfos, index);
}

// The defaults select the first device of the first adapter, and comboOf depends on that.
D3DDeviceInfo * deviceInfo(CD3DEnumerator const & e, UINT adapter = 0, UINT device = 0) {
    return pointerAt<D3DDeviceInfo>(adapterInfo(e, adapter)->deviceInfos, device);
}

// The first combo of the first device with these formats and windowed flag.
D3DDeviceCombo * comboOf(CD3DEnumerator const & e, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    // Searches device 0 of adapter 0 only, in stored order, and returns the first match. Callers
    // ASSERT_NE on the nullptr result before they dereference it.
    D3DDeviceInfo * device = deviceInfo(e);
    for (UINT i = 0; i < device->deviceCombos.count; ++i) {
        auto * combo = pointerAt<D3DDeviceCombo>(device->deviceCombos, i);
        if (combo->adapterFormat == adapterFormat && combo->backBufferFormat == backBuffer &&
            combo->isWindowed == windowed)
            return combo;
    }
    return nullptr;
}

// An enumerator over the adapters the test set.
struct Enumerated {
    // The order matters. d3d is handed to the enumerator before configure runs, and Enumerate
    // comes last so the requirements that configure sets take effect. Because this is a plain
    // function pointer, only captureless lambdas fit, and tests pass per-case data through a
    // static pointer.
    explicit Enumerated(void (*configure)(CD3DEnumerator &) = nullptr) {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        enumeration.d3d = d3d;
        if (configure) configure(enumeration);
        result = enumeration.Enumerate();
    }
    // Clears the enumerator's pointer before releasing the reference this struct created. The
    // enumerator member is destroyed only after this body runs, so this keeps it from holding a
    // released object.
    ~Enumerated() {
        enumeration.d3d = nullptr;
        d3d->Release();
    }
    IDirect3D9 * d3d;
    CD3DEnumerator enumeration;
    // Holds Enumerate's HRESULT. Tests that care check it for S_OK.
    HRESULT result;
};

}  // namespace

using Enumeration = FrameworkTest;

// The expected list orders modes by width, then height, then format, then rate. Both 640x480 modes
// come first, with X8R8G8B8 ahead of R5G6B5, and 800x600@60 precedes @75. 1024x480 comes last even
// though it is R5G6B5. The 320x240 and 640x400 modes are absent from the result.
TEST_F(Enumeration, DisplayModesAreFilteredAndSortedByWidthHeightFormatAndRate) {
    t::d3d9::setAdapters({adapterWith({{800, 600, 75, D3DFMT_X8R8G8B8},
                                       {640, 480, 60, D3DFMT_R5G6B5},
                                       {320, 240, 60, D3DFMT_X8R8G8B8},
                                       {800, 600, 60, D3DFMT_X8R8G8B8},
                                       {640, 480, 60, D3DFMT_X8R8G8B8},
                                       {640, 400, 70, D3DFMT_X8R8G8B8},
                                       {1024, 480, 60, D3DFMT_R5G6B5}},
                                      {800, 600, 60, D3DFMT_R5G6B5})});
    Enumerated e;
    ASSERT_EQ(e.result, S_OK);
    ASSERT_EQ(e.enumeration.adapterInfos->count, 1u);
    EXPECT_EQ(values<D3DDISPLAYMODE>(adapterInfo(e.enumeration, 0)->displayModes),
              std::vector<D3DDISPLAYMODE>({{640, 480, 60, D3DFMT_X8R8G8B8},
                                           {640, 480, 60, D3DFMT_R5G6B5},
                                           {800, 600, 60, D3DFMT_X8R8G8B8},
                                           {800, 600, 75, D3DFMT_X8R8G8B8},
                                           {1024, 480, 60, D3DFMT_R5G6B5}}));
    // The description comes unchanged from the default adapter.
    EXPECT_STREQ(adapterInfo(e.enumeration, 0)->adapterIdentifier.Description, "Reference Display Adapter");

    // Eight bits per channel leave the 16-bit modes out.
    Enumerated deep([](CD3DEnumerator & en) { en.appMinColorChannelBits = 8; });
    // setAdapters is still in effect, so this second enumerator sees the same seven modes. Only
    // its channel-bit minimum differs.
    for (auto const & mode : values<D3DDISPLAYMODE>(adapterInfo(deep.enumeration, 0)->displayModes))
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

// The adapter lists depth formats deepest first, yet every expected list runs shallowest first. A
// minimum of 16 depth bits drops D15S1. A minimum stencil of 1 keeps only formats with stencil
// bits. 24/8 leaves D24S8 alone, since D24X4S4 has only 4 stencil bits.
TEST_F(Enumeration, DepthStencilFormatsRunFromTheShallowestThatMeetsTheRequirements) {
    struct Case {
        UINT minDepth;
        UINT minStencil;
        std::vector<D3DFORMAT> expected;
    };
    static Case const cases[] = {
        {15, 0, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
        {16, 0, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
        {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
        {24, 8, {D3DFMT_D24S8}},
        {32, 0, {D3DFMT_D32}},
    };
    auto adapter = t::d3d9::defaultAdapter();
    // Reversed order, so the sort seen in the results must come from the enumerator and not from
    // the adapter.
    adapter.depthStencilFormats = {D3DFMT_D32, D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1, D3DFMT_D16};
    t::d3d9::setAdapters({adapter});
    // Static because the configure callback cannot capture. It is set before each Enumerated is
    // built.
    static Case const * current;
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.minDepth << "/" << c.minStencil);
        current = &c;
        Enumerated e([](CD3DEnumerator & en) {
            en.appUsesDepthBuffer = true;
            en.appMinDepthBits = current->minDepth;
            en.appMinStencilBits = current->minStencil;
        });
        // The windowed combo with X8R8G8B8 for both display and back buffer.
        auto * combo = comboOf(e.enumeration, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(values<D3DFORMAT>(combo->depthStencilFormats), c.expected);
    }
    // Without a depth buffer the lists stay empty, and so do the conflicts.
    Enumerated none;
    // Built with no configure, so the enumerator keeps its defaults and, as the checks show, does
    // not use a depth buffer.
    auto * combo = comboOf(none.enumeration, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->depthStencilFormats.count, 0u);
    EXPECT_EQ(combo->conflicts.count, 0u);
}

// The expected types begin with NONE at quality 1, followed by the adapter's two types ordered
// NONMASKABLE before 4_SAMPLES, each keeping its given quality (3, then 2). Conflicts pair only 4
// samples with D16 and D24X8. D24S8, named in the same entry, is absent.
TEST_F(Enumeration, MultisampleTypesKeepTheirQualitiesAndConflictsNameTheDepthFormats) {
    auto adapter = t::d3d9::defaultAdapter();
    adapter.multiSampleTypes = {{D3DMULTISAMPLE_4_SAMPLES, 2, {D3DFMT_X8R8G8B8, D3DFMT_D24S8}},
                                {D3DMULTISAMPLE_NONMASKABLE, 3, {}}};
    t::d3d9::setAdapters({adapter});
    Enumerated e([](CD3DEnumerator & en) { en.appUsesDepthBuffer = true; });
    // The fullscreen combo, since windowed is false.
    auto * combo = comboOf(e.enumeration, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(values<D3DMULTISAMPLE_TYPE>(combo->multiSampleTypes),
              std::vector<D3DMULTISAMPLE_TYPE>(
                  {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE, D3DMULTISAMPLE_4_SAMPLES}));
    EXPECT_EQ(values<DWORD>(combo->multiSampleQualities), std::vector<DWORD>({1, 3, 2}));
    std::vector<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>> conflicts;
    for (auto const & c : values<DepthStencilMultisampleConflict>(combo->conflicts))
        conflicts.push_back({c.dsFormat, c.msType});
    EXPECT_EQ(conflicts, (std::vector<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>>(
                             {{D3DFMT_D16, D3DMULTISAMPLE_4_SAMPLES}, {D3DFMT_D24X8, D3DMULTISAMPLE_4_SAMPLES}})));
}

// With HWTRANSFORMANDLIGHT, pure hardware is offered when PUREDEVICE is set, then hardware, then
// mixed when appUsesMixedVP is set, then software. Without hardware T&L only SOFTWARE_VP remains,
// even with PUREDEVICE and mixed requested. Each type in rejected is removed by the game's veto.
// The "software vetoed" case, for example, leaves just HARDWARE_VP.
TEST_F(Enumeration, VertexProcessingRunsFromTheMostHardwareAndFollowsTheGamesVeto) {
    struct Case {
        char const * name;
        DWORD devCaps;
        bool usesMixed;
        std::vector<VertexProcessingType> rejected;
        std::vector<VertexProcessingType> expected;
    };
    DWORD const hwtl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    static Case const cases[] = {
        {"pure", hwtl | D3DDEVCAPS_PUREDEVICE, false, {}, {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}},
        {"mixed", hwtl, true, {}, {HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {"pure and mixed", hwtl | D3DDEVCAPS_PUREDEVICE, true, {},
         {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {"no hardware T&L", D3DDEVCAPS_PUREDEVICE, true, {}, {SOFTWARE_VP}},
        {"pure vetoed", hwtl | D3DDEVCAPS_PUREDEVICE, false, {PURE_HARDWARE_VP}, {HARDWARE_VP, SOFTWARE_VP}},
        {"software vetoed", hwtl, false, {SOFTWARE_VP}, {HARDWARE_VP}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        auto adapter = t::d3d9::defaultAdapter();
        adapter.devices[0].caps.DevCaps = c.devCaps;
        t::d3d9::setAdapters({adapter});
        // TestApp enumerates inside Create, so rejected and appUsesMixedVP must be set before
        // Create is called.
        TestApp app;
        app.rejected = c.rejected;
        app.enumeration.appUsesMixedVP = c.usesMixed;
        ASSERT_EQ(app.Create(instance()), S_OK);
        EXPECT_EQ(values<VertexProcessingType>(app.settings.PDeviceCombo()->vertexProcessingTypes), c.expected);
        // The initial settings take the first type in the combo's list.
        EXPECT_EQ(app.settings.GetVertexProcessingType(), c.expected.front());
    }
}

// DevCaps of 0 leaves software as the only vertex processing type, and the callback refuses it.
// The adapter then ends up with no entry at all, while Enumerate still returns S_OK.
TEST_F(Enumeration, ASoftwareOnlyDeviceWhoseSoftwareProcessingIsVetoedIsDropped) {
    auto adapter = t::d3d9::defaultAdapter();
    adapter.devices[0].caps.DevCaps = 0;
    t::d3d9::setAdapters({adapter});
    Enumerated e([](CD3DEnumerator & en) {
        en.confirmDeviceCallback = [](D3DCAPS9 *, VertexProcessingType type, D3DFORMAT, D3DFORMAT) {
            return type != SOFTWARE_VP;
        };
    });
    EXPECT_EQ(e.result, S_OK);
    EXPECT_EQ(e.enumeration.adapterInfos->count, 0u);
}

// The flag values of ONE through FOUR are 1, 2, 4 and 8. In the fullscreen case with all caps,
// immediate comes first, then DEFAULT (0), then those flags. Windowed combos stop at ONE. Without
// the immediate cap, immediate is not listed. With caps of 0, DEFAULT still remains.
TEST_F(Enumeration, PresentIntervalsPutImmediateFirstAndKeepWindowedCombosAtOne) {
    struct Case {
        DWORD caps;
        bool windowed;
        std::vector<UINT> expected;
    };
    UINT const immediate = static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE);
    DWORD const all = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                      D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    static Case const cases[] = {
        {all, false, {immediate, D3DPRESENT_INTERVAL_DEFAULT, 1, 2, 4, 8}},
        {all, true, {immediate, D3DPRESENT_INTERVAL_DEFAULT, 1}},
        {D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_THREE, false, {D3DPRESENT_INTERVAL_DEFAULT, 1, 4}},
        {D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_THREE, true, {D3DPRESENT_INTERVAL_DEFAULT, 1}},
        {0, true, {D3DPRESENT_INTERVAL_DEFAULT}},
    };
    for (Case const & c : cases) {
        // Hex output keeps the caps readable as a set of flags in the trace.
        SCOPED_TRACE(testing::Message() << std::hex << c.caps << (c.windowed ? " windowed" : " fullscreen"));
        auto adapter = t::d3d9::defaultAdapter();
        adapter.devices[0].caps.PresentationIntervals = c.caps;
        t::d3d9::setAdapters({adapter});
        Enumerated e;
        auto * combo = comboOf(e.enumeration, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, c.windowed);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(values<UINT>(combo->presentIntervals), c.expected);
    }
}

// Requiring windowed or fullscreen halves the six combos to three. A minimum alpha of 1 leaves
// only the two A8R8G8B8 combos. A8R8G8B8 always leads. The first combo's windowed flag matches
// requiresWindowed, so with no requirement a fullscreen combo comes before its windowed twin.
TEST_F(Enumeration, CombosFollowTheBackBufferOrderAndTheWindowedRequirements) {
    struct Case {
        bool requiresWindowed;
        bool requiresFullscreen;
        UINT minAlpha;
        size_t expected;
    };
    // The default adapter: X8R8G8B8 and R5G6B5 displays; A8R8G8B8, X8R8G8B8
    // and R5G6B5 back buffers: three pairs, each windowed and fullscreen.
    static Case const cases[] = {{false, false, 0, 6}, {true, false, 0, 3}, {false, true, 0, 3}, {false, false, 1, 2}};
    // Static for the same reason as in the depth test: the captureless configure callback reads
    // each case through it.
    static Case const * current;
    for (Case const & c : cases) {
        current = &c;
        Enumerated e([](CD3DEnumerator & en) {
            en.appRequiresWindowed = current->requiresWindowed;
            en.appRequiresFullscreen = current->requiresFullscreen;
            en.appMinAlphaChannelBits = current->minAlpha;
        });
        CItemArray const & combos = deviceInfo(e.enumeration)->deviceCombos;
        EXPECT_EQ(combos.count, c.expected);
        auto * first = pointerAt<D3DDeviceCombo>(combos, 0);
        EXPECT_EQ(first->backBufferFormat, D3DFMT_A8R8G8B8);
        EXPECT_EQ(first->isWindowed, c.requiresWindowed);
    }
}

// Adapter 0 cannot render windowed, so the windowed settings land on adapter 1 and take its
// 1280x1024 R5G6B5 desktop, and the back buffer format follows. The fullscreen settings stay on
// adapter 0.
TEST_F(Enumeration, WindowedSettingsUseTheDesktopOfTheirOwnAdapter) {
    // The first adapter cannot render into windows; the second has a 16-bit desktop.
    auto first = t::d3d9::defaultAdapter();
    first.windowedRendering = false;
    auto second = t::d3d9::defaultAdapter();
    second.description = "Second Adapter";
    second.desktopMode = {1280, 1024, 75, D3DFMT_R5G6B5};
    second.modes = {{1280, 1024, 75, D3DFMT_R5G6B5}};
    second.backBufferFormats = {D3DFMT_R5G6B5};
    t::d3d9::setAdapters({first, second});

    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    EXPECT_TRUE(app.settings.isWindowed);
    EXPECT_EQ(app.settings.windowedAdapterInfo->adapterOrdinal, 1u);
    EXPECT_EQ(app.settings.windowedDisplayMode, (D3DDISPLAYMODE{1280, 1024, 75, D3DFMT_R5G6B5}));
    EXPECT_EQ(app.settings.windowedWidth, 320);
    EXPECT_EQ(app.settings.windowedHeight, 200);
    EXPECT_EQ(app.presentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(app.settings.fullscreenAdapterInfo->adapterOrdinal, 0u);
}

// The desktop is 1024x768@60 X8R8G8B8 in every case. An exact match wins. Failing that, the mode
// with the desktop size and the higher rate wins (85 over 70). Next comes a size match ahead of a
// later width-only match. Next comes a width-only match such as 1024x600. Otherwise the first mode
// is used.
TEST_F(Enumeration, TheFullscreenModePrefersTheDesktopSizeOverItsWidthAlone) {
    struct Case {
        char const * name;
        std::vector<D3DDISPLAYMODE> modes;
        D3DDISPLAYMODE expected;
    };
    D3DFORMAT const x = D3DFMT_X8R8G8B8;
    static Case const cases[] = {
        {"exact", {{800, 600, 60, x}, {1024, 768, 60, x}, {1024, 768, 85, x}}, {1024, 768, 60, x}},
        {"highest rate of the size", {{1024, 768, 70, x}, {1024, 768, 85, x}, {1280, 1024, 60, x}},
         {1024, 768, 85, x}},
        {"size before a later width match", {{1024, 768, 85, x}, {1024, 1024, 60, x}}, {1024, 768, 85, x}},
        {"width alone", {{800, 600, 60, x}, {1024, 600, 60, x}, {1280, 768, 60, x}}, {1024, 600, 60, x}},
        {"first mode otherwise", {{800, 600, 60, x}, {1280, 1024, 60, x}}, {800, 600, 60, x}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        t::d3d9::setAdapters({adapterWith(c.modes, {1024, 768, 60, x})});
        TestApp app;
        ASSERT_EQ(app.Create(instance()), S_OK);
        EXPECT_EQ(app.settings.fullscreenDisplayMode, c.expected);
        EXPECT_EQ(app.settings.fullscreenPresentInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
        EXPECT_EQ(app.settings.fullscreenDeviceCombo->backBufferFormat, x);
    }
}

// When the game supplies the mode through selectedModes and asks for fullscreen, that mode becomes
// the fullscreen mode, and the back buffer takes its 800x600 size.
TEST_F(Enumeration, AGameThatSelectsTheDisplayModeDecidesAlone) {
    TestApp app;
    app.selectedModes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
    app.windowed = false;
    ASSERT_EQ(app.Create(instance()), S_OK);
    EXPECT_FALSE(app.settings.isWindowed);
    EXPECT_EQ(app.settings.fullscreenDisplayMode, (D3DDISPLAYMODE{800, 600, 60, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(app.presentParams.BackBufferWidth, 800u);
    EXPECT_EQ(app.backBufferDesc.Height, 600u);
}

// The game's request holds only if the adapter can render windowed. The third case asks for
// windowed and gets fullscreen, and app.windowed is rewritten to match the outcome.
TEST_F(Enumeration, InitialSettingsStartWindowedUnlessTheGameAsksOtherwise) {
    struct Case {
        bool gameWindowed;
        bool windowedRendering;
        bool expectWindowed;
    };
    static Case const cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (Case const & c : cases) {
        auto adapter = t::d3d9::defaultAdapter();
        adapter.windowedRendering = c.windowedRendering;
        t::d3d9::setAdapters({adapter});
        TestApp app;
        app.windowed = c.gameWindowed;
        ASSERT_EQ(app.Create(instance()), S_OK);
        EXPECT_EQ(app.settings.isWindowed, c.expectWindowed);
        EXPECT_EQ(app.windowed, c.expectWindowed);
        EXPECT_EQ(app.presentParams.Windowed != FALSE, c.expectWindowed);
    }
}

// After forty adds the capacity is 64. remove(0) shifts everything down. remove(38) then takes the
// last item, which is value 39. That leaves 38 items running from 1 to 38, and contains no longer
// finds 39.
TEST_F(Enumeration, ItemArraysGrowFromSixteenAndRemoveInPlace) {
    CItemArray values(CItemArray::VALUES, sizeof(int));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(values.add(&i), S_OK);
    EXPECT_EQ(values.capacity, 64u);
    values.remove(0);
    values.remove(38);
    EXPECT_EQ(values.count, 38u);
    EXPECT_EQ(valueAt<int>(values, 0), 1);
    EXPECT_EQ(valueAt<int>(values, 37), 38);
    int const present = 17, absent = 39;
    EXPECT_TRUE(values.contains(&present));
    EXPECT_FALSE(values.contains(&absent));

    // A POINTERS array ignores the size it was given and uses 4-byte items. It stores the pointer
    // itself, so contains matches by address: b holds the same value as a but is not found.
    CItemArray pointers(CItemArray::POINTERS, 100);
    EXPECT_EQ(pointers.itemSize, 4u);
    int a = 0, b = 0;
    pointers.add(&a);
    EXPECT_EQ(pointers.itemAt(0), &a);
    EXPECT_TRUE(pointers.contains(&a));
    EXPECT_FALSE(pointers.contains(&b));

    // A VALUES array whose item size is 0 rejects every add with E_FAIL.
    CItemArray empty(CItemArray::VALUES, 0);
    EXPECT_EQ(empty.add(&a), E_FAIL);
}
