#pragma once
// A picture that shows whatever image an outside description names at the
// moment of the last selection notification. The game registers it as an
// observer of a selection notifier (a selection scroll window, say) whose
// choice rewrites the description.
#include "engine/gui/Notifiers.h"
#include "engine/gui/Window.h"

#include <memory>

struct lua_State;

namespace gui {

class DataContext;
class ImageRectangle;

// Lua "DynamicContentPictureParams".
struct SDynamicContentPictureParams {
    Rect rect;

    static void bind(lua_State * L);
};

class DynamicContentPicture : public Window, public CSelectionObserver {
public:
    // The description is watched, not copied: it must outlive the picture.
    DynamicContentPicture(Window * parent, DataContext * dc, ImageDesc const & source,
                          SDynamicContentPictureParams & params);
    ~DynamicContentPicture() override;

    // Rebuilds the picture from the description's current content; no
    // texture name, no picture.
    void onSelect() override;

    void draw(RenderContext & rc) override;

    ImageRectangle * picture() const { return pictureWindow.get(); }

private:
    DataContext * dataContext;
    std::unique_ptr<ImageRectangle> pictureWindow;
    ImageDesc const * source;
};

}  // namespace gui
