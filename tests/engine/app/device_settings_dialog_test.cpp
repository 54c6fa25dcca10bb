// The device settings dialog: every choice narrows the lists that follow it,
// on the enumeration of two described adapters; and the framework's device
// change through it.
#include "support/app_fixture.h"
#include "win32/utf8.h"

#include <functional>
#include <map>

namespace t = platform::testing;

namespace {

// Adapter A: a hardware and a reference device, modes in two formats, and
// 2x multisampling that the 16-bit depth format cannot take.
t::d3d9::AdapterDescription adapterA() {
    // Starts from the platform's default adapter, which supplies the HAL device listed first in
    // the device combo. Only the reference device is added here.
    auto a = t::d3d9::defaultAdapter();
    a.description = "Adapter A";
    // Five X8R8G8B8 modes and two R5G6B5 ones. 800 x 600 appears twice in the first format, at 60
    // and 75 Hz, yet shows only once as a resolution.
    a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},   {800, 600, 60, D3DFMT_X8R8G8B8},  {800, 600, 75, D3DFMT_X8R8G8B8},
               {1024, 768, 60, D3DFMT_X8R8G8B8},  {1024, 768, 85, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
               {800, 600, 60, D3DFMT_R5G6B5}};
    // The windowed start shows exactly this mode, disabled, in the format, resolution and rate
    // combos.
    a.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    t::d3d9::DeviceDescription ref;
    ref.type = D3DDEVTYPE_REF;
    ref.caps = t::d3d9::defaultCaps();
    a.devices.push_back(ref);
    a.depthStencilFormats = {D3DFMT_D24S8, D3DFMT_D16};
    // 2x multisampling has 3 quality levels, listed as 0, 1 and 2. Its format list lacks D16, so
    // it is absent while D16 is the depth choice. 4x has one quality level and an empty list, and
    // stays listed with D16.
    a.multiSampleTypes = {{D3DMULTISAMPLE_2_SAMPLES, 3, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D24S8}},
                          {D3DMULTISAMPLE_4_SAMPLES, 1, {}}};
    return a;
}

// Adapter B: cannot render into a window.
t::d3d9::AdapterDescription adapterB() {
    auto b = t::d3d9::defaultAdapter();
    b.description = "Adapter B";
    b.modes = {{1280, 1024, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 75, D3DFMT_X8R8G8B8}};
    b.desktopMode = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    // With windowed rendering off, the dialog disables the window radio button and checks full
    // screen.
    b.windowedRendering = false;
    // With no multisample types, only D3DMULTISAMPLE_NONE is offered.
    b.multiSampleTypes = {};
    return b;
}

// A combo box as the person sees it: its entries, the chosen one in
// brackets, "(off)" in front when it is disabled.
std::string shown(t::DialogUser const & user, int id) {
    // Example: entries "A" and "B" in a disabled box with B selected give "(off) A, [B]".
    std::string out = user.enabled(id) ? "" : "(off) ";
    std::vector<std::wstring> items = user.items(id);
    // Read once before the loop. A selection that matches no index leaves every entry unbracketed.
    int const selection = user.selection(id);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        // The dialog holds wide strings; narrow converts them so the expectations can be plain
        // char literals.
        std::string const text = platform::win32::narrow(items[i]);
        out += static_cast<int>(i) == selection ? "[" + text + "]" : text;
    }
    return out;
}

// A radio button: "on" or "off", "(off) " in front when it is disabled.
std::string radio(t::DialogUser const & user, int id) {
    // Example: a checked but disabled button gives "(off) on".
    return std::string(user.enabled(id) ? "" : "(off) ") + (user.checkState(id) == BST_CHECKED ? "on" : "off");
}

// One scripted visit to the dialog. It holds a name for the trace, the depth-buffer setting
// applied to the app before Create, an optional action, and the text expected for each control id.
// Controls not listed in expected are never read.
struct CascadeCase {
    char const * name;
    bool usesDepthBuffer;
    std::function<void(t::DialogUser &)> act;
    std::map<int, std::string> expected;
};

using DeviceSettingsDialog = FrameworkTest;

TEST_F(DeviceSettingsDialog, EachChoiceFillsTheListsThatFollowIt) {
    // Builds an action. An ASSERT inside the inner lambda ends only that lambda, so a case's later
    // steps still run after a failed select.
    auto const selectText = [](int id, wchar_t const * text) {
        return [id, text](t::DialogUser & user) { ASSERT_TRUE(user.select(id, text)) << id; };
    };
    std::vector<CascadeCase> const cases = {
        {"windowed start shows the desktop mode, fixed", true, nullptr,
         {{IDC_ADAPTER_COMBO, "[Adapter A], Adapter B"},
          {IDC_DEVICE_COMBO, "[D3DDEVTYPE_HAL], D3DDEVTYPE_REF"},
          {IDC_WINDOW, "on"},
          {IDC_FULLSCREEN, "off"},
          {IDC_ADAPTERFORMAT_COMBO, "(off) [D3DFMT_X8R8G8B8]"},
          {IDC_RESOLUTION_COMBO, "(off) [1024 by 768]"},
          {IDC_REFRESHRATE_COMBO, "(off) [60 Hz]"},
          {IDC_BACKBUFFERFORMAT_COMBO, "D3DFMT_A8R8G8B8, [D3DFMT_X8R8G8B8]"},
          {IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "[D3DFMT_D16], D3DFMT_D24S8"},
          {IDC_MULTISAMPLE_COMBO, "[D3DMULTISAMPLE_NONE], D3DMULTISAMPLE_4_SAMPLES"},
          {IDC_MULTISAMPLE_QUALITY_COMBO, "[0]"},
          {IDC_VERTEXPROCESSING_COMBO, "[PURE_HARDWARE_VP], HARDWARE_VP, SOFTWARE_VP"},
          {IDC_PRESENTINTERVAL_COMBO,
           "[D3DPRESENT_INTERVAL_IMMEDIATE], D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE"}}},
        {"fullscreen offers the adapter's formats, sizes and rates", true,
         [](t::DialogUser & user) { ASSERT_TRUE(user.click(IDC_FULLSCREEN)); },
         {{IDC_WINDOW, "off"},
          {IDC_FULLSCREEN, "on"},
          {IDC_ADAPTERFORMAT_COMBO, "[D3DFMT_X8R8G8B8], D3DFMT_R5G6B5"},
          {IDC_RESOLUTION_COMBO, "640 by 480, 800 by 600, [1024 by 768]"},
          {IDC_REFRESHRATE_COMBO, "[60 Hz], 85 Hz"},
          {IDC_BACKBUFFERFORMAT_COMBO, "D3DFMT_A8R8G8B8, [D3DFMT_X8R8G8B8]"},
          {IDC_PRESENTINTERVAL_COMBO,
           "D3DPRESENT_INTERVAL_IMMEDIATE, [D3DPRESENT_INTERVAL_DEFAULT], D3DPRESENT_INTERVAL_ONE, "
           "D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR"}}},
        {"a resolution offers its own refresh rates", true,
         [selectText](t::DialogUser & user) {
             // Full screen has to be chosen first, because the resolution combo is disabled while
             // windowed.
             ASSERT_TRUE(user.click(IDC_FULLSCREEN));
             selectText(IDC_RESOLUTION_COMBO, L"800 by 600")(user);
         },
         {{IDC_RESOLUTION_COMBO, "640 by 480, [800 by 600], 1024 by 768"},
          {IDC_REFRESHRATE_COMBO, "[60 Hz], 75 Hz"}}},
        {"an adapter format keeps the chosen size where it exists", true,
         [selectText](t::DialogUser & user) {
             ASSERT_TRUE(user.click(IDC_FULLSCREEN));
             selectText(IDC_RESOLUTION_COMBO, L"800 by 600")(user);
             // Switching to R5G6B5 narrows the sizes to 640 and 800. The 800 x 600 choice stays
             // selected, and the back-buffer list follows the new adapter format.
             selectText(IDC_ADAPTERFORMAT_COMBO, L"D3DFMT_R5G6B5")(user);
         },
         {{IDC_RESOLUTION_COMBO, "640 by 480, [800 by 600]"},
          {IDC_REFRESHRATE_COMBO, "[60 Hz]"},
          {IDC_BACKBUFFERFORMAT_COMBO, "[D3DFMT_R5G6B5]"}}},
        {"a depth format takes away the multisample types it conflicts with", true,
         [selectText](t::DialogUser & user) {
             // The depth format is picked first; while D16 is still selected, 2x is not in the
             // list to pick.
             selectText(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, L"D3DFMT_D24S8")(user);
             selectText(IDC_MULTISAMPLE_COMBO, L"D3DMULTISAMPLE_2_SAMPLES")(user);
         },
         {{IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_NONE, [D3DMULTISAMPLE_2_SAMPLES], D3DMULTISAMPLE_4_SAMPLES"},
          {IDC_MULTISAMPLE_QUALITY_COMBO, "[0], 1, 2"}}},
        {"an adapter without windowed rendering shows fullscreen only", true,
         selectText(IDC_ADAPTER_COMBO, L"Adapter B"),
         {{IDC_DEVICE_COMBO, "[D3DDEVTYPE_HAL]"},
          {IDC_WINDOW, "(off) off"},
          {IDC_FULLSCREEN, "on"},
          {IDC_ADAPTERFORMAT_COMBO, "[D3DFMT_X8R8G8B8]"},
          {IDC_RESOLUTION_COMBO, "[1280 by 1024]"},
          {IDC_REFRESHRATE_COMBO, "[60 Hz], 75 Hz"},
          {IDC_MULTISAMPLE_COMBO, "[D3DMULTISAMPLE_NONE]"}}},
        {"the reference device lists its own combinations", true, selectText(IDC_DEVICE_COMBO, L"D3DDEVTYPE_REF"),
         {{IDC_DEVICE_COMBO, "D3DDEVTYPE_HAL, [D3DDEVTYPE_REF]"},
          {IDC_WINDOW, "on"},
          {IDC_BACKBUFFERFORMAT_COMBO, "D3DFMT_A8R8G8B8, [D3DFMT_X8R8G8B8]"}}},
        {"without a depth buffer the depth list is not used", false, nullptr,
         {{IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "(off) [(not used)]"},
          {IDC_MULTISAMPLE_COMBO, "[D3DMULTISAMPLE_NONE], D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES"}}},
        {"a back-buffer format without a combination changes nothing else", true,
         [](t::DialogUser & user) {
             // An entry no device combination has, put there from outside.
             LRESULT at = SendMessageA(user.control(IDC_BACKBUFFERFORMAT_COMBO), CB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>("D3DFMT_A2R10G10B10"));
             // CB_ADDSTRING returns the new entry's index, which is used to attach the format
             // value as that entry's item data.
             SendMessageA(user.control(IDC_BACKBUFFERFORMAT_COMBO), CB_SETITEMDATA, static_cast<WPARAM>(at),
                          D3DFMT_A2R10G10B10);
             // D24S8 is chosen first, so the unchanged multisample list expected below includes
             // 2x.
             ASSERT_TRUE(user.select(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, L"D3DFMT_D24S8"));
             ASSERT_TRUE(user.select(IDC_BACKBUFFERFORMAT_COMBO, L"D3DFMT_A2R10G10B10"));
         },
         {{IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D16, [D3DFMT_D24S8]"},
          {IDC_MULTISAMPLE_COMBO, "[D3DMULTISAMPLE_NONE], D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES"},
          {IDC_VERTEXPROCESSING_COMBO, "[PURE_HARDWARE_VP], HARDWARE_VP, SOFTWARE_VP"}}},
    };

    for (CascadeCase const & c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the platform and sets both adapters again before installing its own
        // dialog script.
        resetPlatform();
        t::d3d9::setAdapters({adapterA(), adapterB()});
        std::map<int, std::string> seen;
        // The script runs while UserSelectNewDevice has the dialog open; the controls can only be
        // read during that time.
        t::scriptDialog([&](t::DialogUser & user) {
            if (c.act) c.act(user);
            for (auto const & expected : c.expected) {
                bool const isRadio = expected.first == IDC_WINDOW || expected.first == IDC_FULLSCREEN;
                seen[expected.first] = isRadio ? radio(user, expected.first) : shown(user, expected.first);
            }
            // Cancelling keeps the current device, so UserSelectNewDevice still returns S_OK.
            user.cancel();
        });
        TestApp app;
        app.enumeration.appUsesDepthBuffer = c.usesDepthBuffer;
        ASSERT_EQ(app.Create(instance()), S_OK);
        EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
        // Comparing whole maps reports every control that differs, and a read that never happened
        // shows up as a missing key.
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(DeviceSettingsDialog, OkRecreatesTheDeviceWithTheChosenSettings) {
    t::d3d9::setAdapters({adapterA(), adapterB()});
    t::scriptDialog([](t::DialogUser & user) {
        // The choices follow the cascade order: mode, rate, depth, then the multisample type that
        // the quality list depends on.
        ASSERT_TRUE(user.click(IDC_FULLSCREEN));
        ASSERT_TRUE(user.select(IDC_RESOLUTION_COMBO, L"800 by 600"));
        ASSERT_TRUE(user.select(IDC_REFRESHRATE_COMBO, L"75 Hz"));
        ASSERT_TRUE(user.select(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, L"D3DFMT_D24S8"));
        ASSERT_TRUE(user.select(IDC_MULTISAMPLE_COMBO, L"D3DMULTISAMPLE_2_SAMPLES"));
        // Quality 2 exists only because 2x offers three levels.
        ASSERT_TRUE(user.select(IDC_MULTISAMPLE_QUALITY_COMBO, L"2"));
        ASSERT_TRUE(user.select(IDC_VERTEXPROCESSING_COMBO, L"SOFTWARE_VP"));
        ASSERT_TRUE(user.select(IDC_PRESENTINTERVAL_COMBO, L"D3DPRESENT_INTERVAL_ONE"));
        user.confirm();
    });
    TestApp app;
    app.enumeration.appUsesDepthBuffer = true;
    ASSERT_EQ(app.Create(instance()), S_OK);
    IDirect3DDevice9 * before = app.getDevice();
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(before->GetCreationParameters(&creation), D3D_OK);
    // The first device uses hardware vertex processing, so a software flag later can only come
    // from a new creation.
    ASSERT_EQ(creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0u);
    // Held here, the old device cannot hand its address to the new one.
    before->AddRef();
    // Hook entries recorded after this index belong to the device change.
    size_t const created = app.hooks.size();

    EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.settings.isWindowed);
    // The game let go of the old device and made another, with the chosen
    // behaviour, which only creation sets.
    EXPECT_EQ(before->Release(), 0u);
    ASSERT_NE(app.getDevice(), before);
    ASSERT_EQ(app.getDevice()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_NE(creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0u);
    EXPECT_EQ(app.count("InitDeviceObjects"), 2);
    // The old device's objects come down (invalidate, then delete) before the new device's come up
    // (init, then restore).
    EXPECT_EQ(hooksFrom(app, created), (std::vector<std::string>{"InvalidateDeviceObjects", "DeleteDeviceObjects",
                                                                 "InitDeviceObjects", "RestoreDeviceObjects"}));
    D3DPRESENT_PARAMETERS const & p = app.presentParams;
    EXPECT_FALSE(p.Windowed);
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 600u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 75u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(p.MultiSampleQuality, 2u);
    EXPECT_EQ(p.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
    EXPECT_EQ(app.settings.GetVertexProcessingType(), SOFTWARE_VP);
    // The device stats text marks software vertex processing.
    EXPECT_NE(std::string(app.deviceStats).find("(sw vp)"), std::string::npos);
    ASSERT_EQ(t::dialogBoxCalls().size(), 1u);
    // The dialog is created from this template name, with the main window as its owner.
    EXPECT_EQ(t::dialogBoxCalls()[0].templateName, "#144");
    EXPECT_TRUE(t::dialogBoxCalls()[0].hasOwner);
}

TEST_F(DeviceSettingsDialog, CancelChangesNothingEvenAfterChoices) {
    t::d3d9::setAdapters({adapterA(), adapterB()});
    t::scriptDialog([](t::DialogUser & user) {
        ASSERT_TRUE(user.select(IDC_ADAPTER_COMBO, L"Adapter B"));
        user.cancel();
    });
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // A copy, so the comparison below sees the state from before the dialog.
    CD3DSettings const before = app.settings;
    IDirect3DDevice9 * device = app.getDevice();
    EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
    EXPECT_EQ(app.getDevice(), device);
    // Choosing adapter B inside the dialog and then cancelling leaves both adapter info pointers
    // unchanged.
    EXPECT_EQ(app.settings.PAdapterInfo(), before.PAdapterInfo());
    EXPECT_EQ(app.settings.fullscreenAdapterInfo, before.fullscreenAdapterInfo);
    EXPECT_TRUE(app.windowed);
    // No invalidate means no reset took place at all.
    EXPECT_EQ(app.count("InvalidateDeviceObjects"), 0);
}

// The dialog opened in full screen shows over a window; Cancel puts the full
// screen back, at its mode.
TEST_F(DeviceSettingsDialog, CancelFromFullScreenPutsFullScreenBack) {
    t::d3d9::setAdapters({adapterA()});
    t::scriptDialog([](t::DialogUser & user) { user.cancel(); });
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // The dialog is opened from full screen. Afterwards the back buffer still has the mode's width
    // and the window still has no menu.
    ASSERT_EQ(app.ToggleFullscreen(), S_OK);
    UINT const modeWidth = app.backBufferDesc.Width;
    EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.presentParams.Windowed);
    EXPECT_EQ(app.backBufferDesc.Width, modeWidth);
    EXPECT_EQ(GetMenu(app.hWnd), nullptr);
    // Cancelling puts full screen back without showing any message box.
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

TEST_F(DeviceSettingsDialog, AFailedRecreationIsReportedAndClosesTheGame) {
    t::d3d9::setAdapters({adapterA()});
    t::scriptDialog([](t::DialogUser & user) {
        ASSERT_TRUE(user.select(IDC_VERTEXPROCESSING_COMBO, L"SOFTWARE_VP"));
        user.confirm();
    });
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    // Every creation fails, the reference fallback's included.
    t::d3d9::failCall(t::d3d9::Op::CreateDevice, E_FAIL, 10);
    // The failure is reported as D3DAPPERR_RESETFAILED, and the device pointer ends up null.
    EXPECT_EQ(app.UserSelectNewDevice(), static_cast<HRESULT>(D3DAPPERR_RESETFAILED));
    EXPECT_EQ(app.getDevice(), nullptr);
    EXPECT_EQ(app.hWnd, nullptr);  // the fatal message closed the window
    EXPECT_EQ(app.ToggleFullscreen(), E_FAIL);  // nothing left to switch
    std::vector<t::MessageBoxCall> boxes = t::messageBoxCalls();
    ASSERT_FALSE(boxes.empty());
    // The last box is the fatal one, shown with an error icon and no other flags.
    EXPECT_EQ(boxes.back().text, L"Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_EQ(boxes.back().type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(DeviceSettingsDialog, WithoutItsTemplateTheDialogChangesNothing) {
    // Removing every resource takes the dialog template with it, so the dialog cannot open and the
    // app keeps its device.
    t::clearResources();
    TestApp app;
    ASSERT_EQ(app.Create(instance()), S_OK);
    IDirect3DDevice9 * device = app.getDevice();
    EXPECT_EQ(app.UserSelectNewDevice(), S_OK);
    EXPECT_EQ(app.getDevice(), device);
    ASSERT_EQ(t::dialogBoxCalls().size(), 1u);
    // -1 is the result recorded for the dialog that could not be shown.
    EXPECT_EQ(t::dialogBoxCalls()[0].result, -1);
}

}  // namespace
