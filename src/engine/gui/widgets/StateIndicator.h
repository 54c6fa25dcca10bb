#pragma once
// Shows one image out of a list: the image of the current state.
#include "engine/gui/Image.h"
#include "engine/gui/Window.h"

#include <vector>

namespace gui {

class StateIndicator : public Window {
public:
    StateIndicator(Window * parent, Rect const & rect);

    void addStateImage(Image const & image) { images.push_back(image); }
    // Nothing for an index past the list.
    void removeImage(unsigned index);
    // Clamped to the images; 0 without any.
    void setState(int state);
    int state() const { return current; }

    // The state's image drawn white with alpha blending; not the children.
    void draw(RenderContext & rc) override;

private:
    std::vector<Image> images;
    int current;
};

}  // namespace gui
