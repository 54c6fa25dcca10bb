/*
 * Copies, frees and registers with Lua the HUD configuration records of module "ui". The panel
 * records derive from UICPanelCommon, which owns a name-keyed map of heap ImageDesc pointers. It
 * deep-copies them on copy and frees them on assignment and destruction. It also takes each
 * pointer passed to addImage, including images that Lua hands over through the adopt policy. Each
 * record's static bind registers its classes, and bindUIConfig runs all of these binds in one
 * fixed order.
 */
#include "engine/gui/UIConfig.h"

#include "engine/lua/LuaHeaders.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/dependency_policy.hpp>

namespace ui {

UICPanelCommon::UICPanelCommon(UICPanelCommon const & other)
    : rect(other.rect), panelImage(other.panelImage), panelAlphaBlend(other.panelAlphaBlend) {
    // Null entries stay null; every other entry gets a fresh ImageDesc, so the two records never
    // free the same pointer.
    for (auto const & entry : other.images)
        images[entry.first] = entry.second ? new gui::ImageDesc(*entry.second) : nullptr;
}

UICPanelCommon & UICPanelCommon::operator=(UICPanelCommon const & other) {
    if (this == &other) return *this;
    // The copy is made before anything of this record is freed, so if allocating an image throws,
    // this record is left as it was.
    UICPanelCommon copy(other);
    // clearImages frees and empties this record's map. The swap below therefore hands copy an
    // empty map, and its destructor deletes nothing, while the copied images now belong to this
    // record.
    clearImages();
    rect = copy.rect;
    panelImage = copy.panelImage;
    panelAlphaBlend = copy.panelAlphaBlend;
    images.swap(copy.images);
    return *this;
}

UICPanelCommon::~UICPanelCommon() { clearImages(); }

void UICPanelCommon::clearImages() {
    // Deleting a null entry does nothing, so entries stored as null need no check.
    for (auto & entry : images) delete entry.second;
    images.clear();
}

void UICPanelCommon::addImage(std::wstring const & name, gui::ImageDesc * image) {
    // The lookup goes through count so that operator[] never overwrites an existing entry. A null
    // image under a new name is stored as a null entry.
    if (images.count(name)) {
        // The record owns what it is given; what it does not keep it frees.
        delete image;
        return;
    }
    images[name] = image;
}

// The nested Images class is registered in the same call, ahead of the record that embeds it.
// Neither class has a constructor bound, so Lua reaches them only through the records that embed
// them.
void UICLevelIndicator::bind(lua_State * L) {
    using namespace luabind;
    using Images = UICLevelIndicator::Images;
    module(L, "ui")[
        class_<Images>("_uic_UICLevelIndicator_Images")
            .def_readwrite("full", &Images::full)
            .def_readwrite("empty", &Images::empty),
        class_<UICLevelIndicator>("_uic_UICLevelIndicator")
            .EMBEDDED_PROPERTY(UICLevelIndicator, Images, images)
            .def_readwrite("rect", &UICLevelIndicator::rect)
            .def_readwrite("orient", &UICLevelIndicator::orient)
    ];
}

// Follows the same pattern as UICLevelIndicator::bind. The reserved field is left out, so Lua can
// neither read nor set it.
void UICRechargingButton::bind(lua_State * L) {
    using namespace luabind;
    using Images = UICRechargingButton::Images;
    module(L, "ui")[
        class_<Images>("_uic_UICRechargingButton_Images")
            .def_readwrite("empty", &Images::empty)
            .def_readwrite("full", &Images::full)
            .def_readwrite("still", &Images::still)
            .def_readwrite("over", &Images::over)
            .def_readwrite("pressed", &Images::pressed),
        class_<UICRechargingButton>("_uic_UICRechargingButton")
            .EMBEDDED_PROPERTY(UICRechargingButton, Images, images)
            .def_readwrite("rect", &UICRechargingButton::rect)
            .def_readwrite("toolTip", &UICRechargingButton::toolTip)
    ];
}

// adopt(_3) passes ownership of the third argument (the ImageDesc, since _1 is the panel) from Lua
// to C++, so the Lua collector does not free an image that the record will delete. No constructor
// is bound here, so Lua creates only the derived panels.
void UICPanelCommon::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<UICPanelCommon>("_uic_UIPanelCommon")
            .def("addImage", &UICPanelCommon::addImage, adopt(_3))
            .def_readwrite("rect", &UICPanelCommon::rect)
            .def_readwrite("panelImage", &UICPanelCommon::panelImage)
            .def_readwrite("panelAlphaBlend", &UICPanelCommon::panelAlphaBlend)
    ];
}

// Binding with UICPanelCommon as the base gives this panel addImage, rect, panelImage and
// panelAlphaBlend in Lua. The seven commands are embedded UICTristateButton records.
void UICCommandPanel::bind(lua_State * L) {
    using namespace luabind;
    using C = UICCommandPanel;
    using T = UICTristateButton;
    module(L, "ui")[
        class_<C, UICPanelCommon>("UICommandPanel")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(C, T, move)
            .EMBEDDED_PROPERTY(C, T, attack)
            .EMBEDDED_PROPERTY(C, T, attackGround)
            .EMBEDDED_PROPERTY(C, T, hold)
            .EMBEDDED_PROPERTY(C, T, stop)
            .EMBEDDED_PROPERTY(C, T, stopShoot)
            .EMBEDDED_PROPERTY(C, T, patrol)
    ];
}

// Adds nothing to the base except a constructor, so Lua can create this panel and fill only the
// common fields.
void UICMapImagesPanel::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[class_<UICMapImagesPanel, UICPanelCommon>("UIMapImagesPanel").def(constructor<>())];
}

// Unless a script sets them, the three colours start as opaque white (ARGB 0xFFFFFFFF, each
// component 1.0) and cameraLower starts at 5.0.
void UICMapPanel::bind(lua_State * L) {
    using namespace luabind;
    using C = UICMapPanel;
    using T = UICTristateButton;
    module(L, "ui")[
        class_<C, UICPanelCommon>("UIMapPanel")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(C, T, button1)
            .EMBEDDED_PROPERTY(C, T, button2)
            .EMBEDDED_PROPERTY(C, T, button3)
            .EMBEDDED_PROPERTY(C, T, button4)
            .EMBEDDED_PROPERTY(C, UICPlace, mapArea)
            .def_readwrite("nearCameraColor", &C::nearCameraColor)
            .def_readwrite("farCameraColor", &C::farCameraColor)
            .def_readwrite("alphaBlendCameraPoly", &C::alphaBlendCameraPoly)
            .def_readwrite("cameraLower", &C::cameraLower)
            .def_readwrite("mapBackgroundColor", &C::mapBackgroundColor)
            .def_readwrite("mapToolTip", &C::mapToolTip)
    ];
}

// The item class is registered as "_uic_UIIndicatorPanel" in the same call, before the panel that
// embeds it. The panel itself is "UIIndicatorPanel".
void UICIndicatorPanel::bind(lua_State * L) {
    using namespace luabind;
    using Item = UICIndicatorPanel::UICIndicatorItem;
    module(L, "ui")[
        class_<Item>("_uic_UIIndicatorPanel")
            .def_readwrite("backImage", &Item::backImage)
            .EMBEDDED_PROPERTY(Item, UICLevelIndicator, indicator1)
            .EMBEDDED_PROPERTY(Item, UICLevelIndicator, indicator2),
        class_<UICIndicatorPanel, UICPanelCommon>("UIIndicatorPanel")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(UICIndicatorPanel, Item, indicatorItem)
    ];
}

// The order of the properties differs from the order of the fields, and this has no effect on the
// record's layout.
void UICInfoWindowPanel_SingleUnit::bind(lua_State * L) {
    using namespace luabind;
    using C = UICInfoWindowPanel_SingleUnit;
    module(L, "ui")[
        class_<C, UICPanelCommon>("UIInfoWindowPanel_SingleUnit")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(C, UICPlace, charView)
            .EMBEDDED_PROPERTY(C, UICPlace, health)
            .EMBEDDED_PROPERTY(C, UICPlace, infoText)
            .EMBEDDED_PROPERTY(C, UICPlace, mana)
    ];
}

// This panel embeds two level indicators, four recharging buttons, one character view and eight
// places, plus two wide-string names. UICLevelIndicator and UICRechargingButton are therefore
// bound before it.
void UICInfoPanel::bind(lua_State * L) {
    using namespace luabind;
    using C = UICInfoPanel;
    using R = UICRechargingButton;
    module(L, "ui")[
        class_<C, UICPanelCommon>("UIInfoPanel")
            .def(constructor<>())
            .EMBEDDED_PROPERTY(C, UICLevelIndicator, indicator1)
            .EMBEDDED_PROPERTY(C, UICLevelIndicator, indicator2)
            .EMBEDDED_PROPERTY(C, UICPlace, charView)
            .EMBEDDED_PROPERTY(C, R, spAbilities1)
            .EMBEDDED_PROPERTY(C, R, spAbilities2)
            .EMBEDDED_PROPERTY(C, R, spAbilities3)
            .EMBEDDED_PROPERTY(C, R, spAbilities4)
            .def_readwrite("charImagesFileName", &C::charImagesFileName)
            .def_readwrite("iconsConfigName", &C::iconsConfigName)
            .EMBEDDED_PROPERTY(C, UICPlace, btnPlace1)
            .EMBEDDED_PROPERTY(C, UICPlace, btnPlace2)
            .EMBEDDED_PROPERTY(C, UICPlace, btnPlace3)
            .EMBEDDED_PROPERTY(C, UICPlace, btnPlace4)
            .EMBEDDED_PROPERTY(C, UICPlace, iconPlace1)
            .EMBEDDED_PROPERTY(C, UICPlace, iconPlace2)
            .EMBEDDED_PROPERTY(C, UICPlace, iconPlace3)
            .EMBEDDED_PROPERTY(C, UICPlace, iconPlace4)
    ];
}

// Like UICMapImagesPanel, this binds only the common fields plus a constructor.
void UICStatisticsPanel::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[class_<UICStatisticsPanel, UICPanelCommon>("UIStatisticsPanel").def(constructor<>())];
}

// The order keeps UICTristateButton, UICPlace, UICLevelIndicator and UICRechargingButton ahead of
// the panels that embed them, and UICPanelCommon ahead of every panel that names it as its base.
void bindUIConfig(lua_State * L) {
    UIButtonStateModifier::bind(L);
    UIButton::bind(L);
    UICTristateButton::bind(L);
    STextButtonParams::bind(L);
    UICPlace::bind(L);
    UICLevelIndicator::bind(L);
    UICRechargingButton::bind(L);
    UIImageRect::bind(L);
    // Must stay ahead of every panel bind below, since each panel names this class as its base.
    UICPanelCommon::bind(L);
    UICCommandPanel::bind(L);
    UICMapImagesPanel::bind(L);
    UICMapPanel::bind(L);
    UICIndicatorPanel::bind(L);
    UICInfoWindowPanel_SingleUnit::bind(L);
    UICInfoPanel::bind(L);
    UICStatisticsPanel::bind(L);
}

}  // namespace ui
