/*
 * Shows the image at an index that setState keeps inside the list. removeImage leaves that index
 * as it is, so draw checks it again and skips an index the list has outgrown.
 */
#include "engine/gui/widgets/StateIndicator.h"

#include "engine/gui/RenderContext.h"

#include <algorithm>

namespace gui {

StateIndicator::StateIndicator(Window * parent, Rect const & r) : Window(parent, true), current(0) { setRect(r); }

void StateIndicator::removeImage(unsigned index) {
    if (index < images.size()) images.erase(images.begin() + index);
}

void StateIndicator::setState(int s) {
    // With three images, setState(5) gives 2 and setState(-1) gives 0.
    current = images.empty() ? 0 : std::clamp(s, 0, static_cast<int>(images.size()) - 1);
}

void StateIndicator::draw(RenderContext & rc) {
    if (!visible() || current < 0 || current >= static_cast<int>(images.size())) return;
    Image const & image = images[static_cast<size_t>(current)];
    if (image.hasTexture()) rc.drawImageRect(rect(), Color(1, 1, 1, 1), image, true);
}

}  // namespace gui
