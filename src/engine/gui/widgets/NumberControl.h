#pragma once
// An int the caller owns, written in decimal like a text control's text;
// the control shows the current value at every frame.
#include "engine/gui/widgets/TextControl.h"

namespace gui {

class NumberControl : public Window {
public:
    NumberControl(Window * parent, DataContext * dc, int const & value, STextControlParams const & params,
                  DataContext::font_id const & fontId);

    void draw(RenderContext & rc) override;

private:
    int const * value;
    DataContext * dataContext;
    DataContext::font_id fontId;
};

}  // namespace gui
