// The launcher's dialog shown with the desktop's toolkit: the person's
// clicks and choices in the window reach the dialog and the option file.
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"

#include "OptionsDialog.h"
#include "resource.h"
#include "engine/resource/ResourcePrefix.h"
#include "support/temp_dir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace t = platform::testing;

namespace {

// The first image of _NET_WM_ICON (width, height, ARGB pixels) of the shown
// top-level X window with the title; empty when there is none.
std::vector<unsigned long> iconOfWindowTitled(std::string const & title) {
    // Every path that cannot find a matching window or a usable icon returns the vector still
    // empty, so callers can test its size. When an icon is found, the vector holds the width, the
    // height and then width times height pixels.
    std::vector<unsigned long> icon;
    Display * display = XOpenDisplay(nullptr);
    // Without a display connection there is nothing to search, and the empty vector goes back.
    if (!display) return icon;
    ::Window root, parent;
    ::Window * children = nullptr;
    unsigned int count = 0;
    // Only the root window's direct children are looked at; deeper descendants are not searched.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    Atom const utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The loop stops at the first titled window whose icon was taken, so later windows with the
    // same title are ignored.
    for (unsigned int i = 0; i < count && icon.empty(); ++i) {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char * name = nullptr;
        // Xlib counts the length in 32-bit units, so 256 reads up to 1024 bytes of the UTF-8 name.
        // The whole name must equal the title, not just begin with it.
        bool const titled = XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_NAME", False), 0,
                                               256, False, utf8, &type, &format, &n, &after, &name) == Success &&
                            name && title == reinterpret_cast<char const *>(name);
        // The name buffer is freed whether or not it matched, before the loop may move on.
        if (name) XFree(name);
        if (!titled) continue;
        unsigned char * data = nullptr;
        // The icon must have format 32. Xlib then hands the items back as an array of long, which
        // is why the data is read as unsigned long below.
        if (XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data && format == 32) {
            auto const * values = reinterpret_cast<unsigned long const *>(data);
            // The first two values are width and height, and the pixels of the first image must
            // fit in what was returned. For a 32x32 icon that is 2 + 1024 = 1026 values. Only this
            // first image is copied; any further sizes after it are dropped.
            if (n >= 2 && values[0] * values[1] + 2 <= n) icon.assign(values, values + 2 + values[0] * values[1]);
        }
        if (data) XFree(data);
    }
    // The children list comes from XQueryTree and is freed once the search ends.
    if (children) XFree(children);
    XCloseDisplay(display);
    return icon;
}

// Keys here are in no particular order and lines end in LF alone. The expected file checked at the
// end is sorted and ends each line in CR LF, so that check also shows that Save rewrites the whole
// file.
std::string const kOptions =
    "application.width\t=\t1024\n"
    "application.height\t=\t768\n"
    "application.pixelFormat\t=\t0\n"
    "application.maxRefresh\t=\t60\n"
    "application.texturePrefix\t=\t'high/'\n"
    "application.appOptions.enableShadows\t=\ttrue\n"
    "application.appOptions.enableWaterReflection\t=\ttrue\n"
    "application.appOptions.enableGrass\t=\ttrue\n"
    "application.appOptions.enablePostProcessing\t=\ttrue\n"
    "application.appOptions.enableSelfShadows\t=\ttrue\n"
    "application.appOptions.treeK\t=\t1\n";

TEST(LauncherOnTheDesktop, SaveClickedInTheWindowWritesTheOptionFile) {
    // The test cannot run without a display the toolkit can open.
    ASSERT_TRUE(t::desktop::available()) << "the toolkit could not open the display " << std::getenv("DISPLAY");
    TempDir dir;
    // The language file the launcher's example ships.
    dir.write("game/russian.lng", readAll(LAUNCHER_EXAMPLE_DIR "/game/russian.lng"));
    // The returned path is read inside the callback, right after Save is clicked.
    std::string const file = dir.write("game/app_config_incl.lua", kOptions);
    // The trailing slash lets the launcher's relative paths such as game/russian.lng resolve
    // inside the temporary directory.
    global::setGlobalResourcePrefix(dir.path() + "/");
    t::clearResources();
    registerLauncherResources();
    // This makes the dialog a real window on the display instead of a scripted one.
    t::showDialogsOnDesktop(true);

    std::wstring title, saveText, grassText;
    bool choseSize = false, clickedGrass = false, clickedSave = false, clickedExit = false;
    std::string written;
    std::vector<unsigned long> icon;
    // The callback runs while the dialog is shown. It only records results into the captured
    // variables, and they are checked after DoModal returns.
    t::desktop::whenShown([&](HWND dialog) {
        title = t::desktop::shownText(dialog, 0);
        // The window is found by the title the language file gives the dialog.
        icon = iconOfWindowTitled("Настройка");
        saveText = t::desktop::shownText(dialog, IDC_SAVE_BUTTON);
        grassText = t::desktop::shownText(dialog, IDC_GRASS_CHECK);
        // Index 7 is the last entry of the resolution list, 800x600, which yields width 800 and
        // height 600 in the saved file.
        choseSize = t::desktop::choose(dialog, IDC_RESOLUTION_COMBO, 7);
        // Grass starts as true in kOptions, so one click turns it off.
        clickedGrass = t::desktop::click(dialog, IDC_GRASS_CHECK);
        clickedSave = t::desktop::click(dialog, IDC_SAVE_BUTTON);
        // The file is read before Exit is clicked, so it holds what Save alone wrote.
        written = readAll(file);
        EXPECT_TRUE(t::desktop::saveScreenshot(dialog, "launcher_desktop.png"));
        // Exit ends the modal loop, which is why DoModal is expected to return IDCANCEL.
        clickedExit = t::desktop::click(dialog, IDCANCEL);
    });

    COptionsDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Clearing the callback, the desktop mode and the prefix keeps this test's global state out of
    // later tests.
    t::desktop::whenShown(nullptr);
    t::showDialogsOnDesktop(false);
    global::setGlobalResourcePrefix("");

    EXPECT_EQ(title, L"Настройка");
    // The title bar shows the icon the dialog sets for itself: the launcher's
    // green square in its light frame.
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    // icon[0] is the width.
    EXPECT_EQ(icon[0], 32u);
    // icon[2] is the top-left pixel. It is masked to 32 bits because unsigned long can be wider.
    EXPECT_EQ(icon[2] & 0xFFFFFFFFu, 0xFF9CD67Au);
    // Index 2 + 16 * 32 + 16 is row 16, column 16: the centre of the 32x32 image.
    EXPECT_EQ(icon[2 + 16 * 32 + 16] & 0xFFFFFFFFu, 0xFF2E7D32u);
    EXPECT_EQ(saveText, L"Сохранить");
    EXPECT_EQ(grassText, L"Трава");
    EXPECT_TRUE(choseSize);
    EXPECT_TRUE(clickedGrass);
    EXPECT_TRUE(clickedSave);
    EXPECT_TRUE(clickedExit);
    // The keys come out in byte order with CR LF endings. Width and height come from the 800x600
    // choice, grass is false, and every other value is kept from kOptions.
    EXPECT_EQ(written,
              "application.appOptions.enableGrass\t=\tfalse\r\n"
              "application.appOptions.enablePostProcessing\t=\ttrue\r\n"
              "application.appOptions.enableSelfShadows\t=\ttrue\r\n"
              "application.appOptions.enableShadows\t=\ttrue\r\n"
              "application.appOptions.enableWaterReflection\t=\ttrue\r\n"
              "application.appOptions.treeK\t=\t1\r\n"
              "application.height\t=\t600\r\n"
              "application.maxRefresh\t=\t60\r\n"
              "application.pixelFormat\t=\t0\r\n"
              "application.texturePrefix\t=\t'high/'\r\n"
              "application.width\t=\t800\r\n");
}

}  // namespace
