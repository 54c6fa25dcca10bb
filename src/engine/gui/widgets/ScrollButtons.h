#pragma once
// The paging buttons of the scroll counters and scroll windows: image
// buttons from a three-image record, at the record's rectangle (absolute),
// alpha blended and auto-repeating while held. The record's tooltip and
// shortcut are not used.
#include "engine/gui/Target.h"

#include <memory>

namespace ui {
struct UICTristateButton;
}

namespace gui {

class Button;
class DataContext;
class Window;

std::unique_ptr<Button> makeScrollButton(Window * parent, DataContext & dc, ui::UICTristateButton const & desc,
                                         Target1<int> const & onClick);

}  // namespace gui
