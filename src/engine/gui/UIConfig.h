#pragma once
// The HUD configuration records that Lua scripts fill (module "ui"): level,
// state and recharging indicators and the panels of the in-game HUD. The
// game reads them to build its HUD; the library only constructs, copies and
// registers them. Nested records are embedded and reached from Lua through
// pointer properties (see EmbeddedRecord).
#include "engine/gui/widgets/UIButton.h"

#include <map>
#include <string>

struct lua_State;

namespace ui {

// Lua "_uic_UICLevelIndicator".
struct UICLevelIndicator {
    struct Images {
        gui::ImageDesc full;
        gui::ImageDesc empty;
    };

    gui::EmbeddedRecord<Images> images;
    int orient = 0;
    gui::Rect rect;

    static void bind(lua_State * L);
};

// Not bound to Lua.
struct UICStateIndicator {
    struct Images {
        gui::ImageDesc first;
        gui::ImageDesc second;
    };

    gui::EmbeddedRecord<Images> images;
    gui::Rect rect;
};

// Lua "_uic_UICRechargingButton".
struct UICRechargingButton {
    struct Images {
        gui::ImageDesc empty;
        gui::ImageDesc full;
        gui::ImageDesc still;
        gui::ImageDesc over;
        gui::ImageDesc pressed;
    };

    gui::EmbeddedRecord<Images> images;
    int reserved = 0;  // neither read nor bound
    std::wstring toolTip;
    gui::Rect rect;

    static void bind(lua_State * L);
};

// The common base of the panels. Lua "_uic_UIPanelCommon". The record owns
// the images of its map; copies copy them.
struct UICPanelCommon {
    gui::Rect rect;
    gui::ImageDesc panelImage;
    bool panelAlphaBlend = false;
    std::map<std::wstring, gui::ImageDesc *> images;

    UICPanelCommon() = default;
    UICPanelCommon(UICPanelCommon const & other);
    UICPanelCommon & operator=(UICPanelCommon const & other);
    ~UICPanelCommon();

    // Takes ownership of image. A name already present keeps its image and
    // the new one is deleted.
    void addImage(std::wstring const & name, gui::ImageDesc * image);

    static void bind(lua_State * L);

private:
    void clearImages();
};

// Lua "UICommandPanel".
struct UICCommandPanel : UICPanelCommon {
    gui::EmbeddedRecord<UICTristateButton> move;
    gui::EmbeddedRecord<UICTristateButton> attack;
    gui::EmbeddedRecord<UICTristateButton> attackGround;
    gui::EmbeddedRecord<UICTristateButton> hold;
    gui::EmbeddedRecord<UICTristateButton> stop;
    gui::EmbeddedRecord<UICTristateButton> stopShoot;
    gui::EmbeddedRecord<UICTristateButton> patrol;

    static void bind(lua_State * L);
};

// Lua "UIMapImagesPanel".
struct UICMapImagesPanel : UICPanelCommon {
    static void bind(lua_State * L);
};

// Lua "UIMapPanel".
struct UICMapPanel : UICPanelCommon {
    gui::EmbeddedRecord<UICTristateButton> button1;
    gui::EmbeddedRecord<UICTristateButton> button2;
    gui::EmbeddedRecord<UICTristateButton> button3;
    gui::EmbeddedRecord<UICTristateButton> button4;
    gui::EmbeddedRecord<UICPlace> mapArea;
    gui::Color nearCameraColor{0xFFFFFFFFu};
    gui::Color farCameraColor{0xFFFFFFFFu};
    gui::Color mapBackgroundColor{0xFFFFFFFFu};
    bool alphaBlendCameraPoly = false;
    float cameraLower = 5.0f;
    std::wstring mapToolTip;

    static void bind(lua_State * L);
};

// Lua "UIIndicatorPanel".
struct UICIndicatorPanel : UICPanelCommon {
    // Lua "_uic_UIIndicatorPanel".
    struct UICIndicatorItem {
        gui::ImageDesc backImage;
        gui::EmbeddedRecord<UICLevelIndicator> indicator1;
        gui::EmbeddedRecord<UICLevelIndicator> indicator2;
    };

    gui::EmbeddedRecord<UICIndicatorItem> indicatorItem;

    static void bind(lua_State * L);
};

// Lua "UIInfoWindowPanel_SingleUnit".
struct UICInfoWindowPanel_SingleUnit : UICPanelCommon {
    gui::EmbeddedRecord<UICPlace> charView;
    gui::EmbeddedRecord<UICPlace> health;
    gui::EmbeddedRecord<UICPlace> mana;
    gui::EmbeddedRecord<UICPlace> infoText;

    static void bind(lua_State * L);
};

// Lua "UIInfoPanel".
struct UICInfoPanel : UICPanelCommon {
    gui::EmbeddedRecord<UICLevelIndicator> indicator1;
    gui::EmbeddedRecord<UICLevelIndicator> indicator2;
    gui::EmbeddedRecord<UICPlace> charView;
    std::wstring charImagesFileName;
    std::wstring iconsConfigName;
    gui::EmbeddedRecord<UICRechargingButton> spAbilities1;
    gui::EmbeddedRecord<UICRechargingButton> spAbilities2;
    gui::EmbeddedRecord<UICRechargingButton> spAbilities3;
    gui::EmbeddedRecord<UICRechargingButton> spAbilities4;
    gui::EmbeddedRecord<UICPlace> btnPlace1;
    gui::EmbeddedRecord<UICPlace> btnPlace2;
    gui::EmbeddedRecord<UICPlace> btnPlace3;
    gui::EmbeddedRecord<UICPlace> btnPlace4;
    gui::EmbeddedRecord<UICPlace> iconPlace1;
    gui::EmbeddedRecord<UICPlace> iconPlace2;
    gui::EmbeddedRecord<UICPlace> iconPlace3;
    gui::EmbeddedRecord<UICPlace> iconPlace4;

    static void bind(lua_State * L);
};

// Lua "UIStatisticsPanel".
struct UICStatisticsPanel : UICPanelCommon {
    static void bind(lua_State * L);
};

// Registers every record above and those of UIButton.h, bases and nested
// records first. The game calls it on the engine's Lua state before its
// scripts create records.
void bindUIConfig(lua_State * L);

}  // namespace ui
