/*
 * Builds one paging button from a three-image record. The still, over and pressed images are
 * loaded through the context's render context, the button is moved to the record's absolute
 * rectangle, and the caller's click handler is attached.
 */
#include "engine/gui/widgets/ScrollButtons.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/UIButton.h"

namespace gui {

std::unique_ptr<Button> makeScrollButton(Window * parent, DataContext & dc, ui::UICTristateButton const & desc,
                                         Target1<int> const & onClick) {
    RenderContext & rc = dc.getRenderContext();
    auto button = std::make_unique<Button>(parent, desc.rect, dc, Image::fromDesc(desc.images->still, rc),
                                           Image::fromDesc(desc.images->over, rc),
                                           Image::fromDesc(desc.images->pressed, rc), true, true);
    button->setGlobalRect(desc.rect);
    button->registerOnClickListener(onClick);
    return button;
}

}  // namespace gui
