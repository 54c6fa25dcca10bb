#pragma once
// A text control whose text wraps at blanks into the window's box; what
// does not fit the box's height is not drawn.
#include "engine/gui/widgets/TextControl.h"

namespace gui {

class ClipTextControl : public TextControl {
public:
    ClipTextControl(Window * parent, DataContext * dc, std::wstring const & text, STextControlParams const & params,
                    DataContext::font_id const & fontId);

    void draw(RenderContext & rc) override;
};

}  // namespace gui
