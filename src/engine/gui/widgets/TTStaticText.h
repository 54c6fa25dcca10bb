#pragma once
// A window showing a tagged TrueType text, wrapped by the engine when its
// format has DT_WORDBREAK. It never takes mouse events.
#include "engine/gui/widgets/ParagraphList.h"
#include "engine/gui/Window.h"

#include <string>

namespace gui {

class DataContext;

class TTStaticText : public Window {
public:
    // A visible window under parent at r (relative to the parent).
    TTStaticText(Window * parent, Rect const & r, DataContext & dc);
    ~TTStaticText() override;

    // Queues the text in the window's rectangle (physical, at least one
    // pixel high); the children are not drawn.
    void draw(RenderContext & rc) override;
    // Takes the measured size of the text and moves to the parent's origin.
    virtual void calcRect(RenderContext & rc);
    bool mouseHits(Point const &) const override { return false; }

    void setText(std::wstring const & text);
    std::wstring const & getText() const { return paragraphs.getText(); }
    // DrawText flags.
    void setFormat(int format_) { format = format_; }
    int getFormat(int = 0) const { return format; }
    // Pixels between the lines of the text.
    void setLineSpacing(int spacing) { paragraphs.setLineSpacing(spacing); }
    DataContext & dataContext() const { return *context; }

protected:
    // The window's rectangle in physical pixels, at least one pixel high.
    Rect physicalRect() const;

private:
    CustomParagraphList paragraphs;
    DataContext * context;
    int format;
};

}  // namespace gui
