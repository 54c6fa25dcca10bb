#pragma once
// Widget tests whose records come from Lua: the engine's state with the gui
// bindings, the HUD records and the widgets' parameter records, registered
// once per process as the library and the game do.
#include "support/widget_fixture.h"

#include "engine/gui/GuiBindings.h"
#include "engine/gui/UIConfig.h"
#include "engine/gui/widgets/MultibuttonDialog.h"
#include "engine/gui/widgets/ScrollTextControl.h"
#include "engine/gui/widgets/TextControl.h"
#include "engine/lua/LuaConfig.h"
#include "support/lua_script.h"

#include <string>

namespace widgettest {

class WidgetLuaTest : public WidgetTest, protected lua_script::Scripted {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The widgets' records come with the library; the HUD records are
        // the game's to register, once per process.
        static bool const bound = (CLuaConfig::registerBindings(&ui::bindUIConfig), true);
        (void)bound;
        attachState();
    }
    void TearDown() override {
        detachState();
        WidgetTest::TearDown();
    }
};

}  // namespace widgettest
