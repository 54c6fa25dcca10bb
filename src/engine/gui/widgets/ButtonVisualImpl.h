#pragma once
// The visual base of the buttons configured by a ui::UIButton record: a
// background, the over and pressed images (from the record's modifier, else
// the theme's default button modifier), a TrueType label in the record's
// font and colour, the enabled flag, and dimming of a disabled button.
#include "engine/gui/Image.h"
#include "engine/gui/widgets/UIButton.h"
#include "engine/gui/Window.h"

#include <memory>
#include <string>

namespace gui {

class DataContext;
class TTStaticText;

class ButtonVisualImpl : public Window {
public:
    enum EStates { normal = 0, over = 1, pressed = 2 };

    // rect is relative to the parent. A record rectangle of size 0 takes rect.
    ButtonVisualImpl(Window * parent, Rect const & rect, DataContext & dc, ui::UIButton const & config,
                     bool autoDim);
    ~ButtonVisualImpl() override;

    void draw(RenderContext & rc) override = 0;
    // The background, the image of the state and the label (dimmed when
    // disabled with autoDim), then the children.
    virtual void draw(RenderContext & rc, EStates state);
    virtual void enable(bool enabled_) { enabled = enabled_; }
    virtual bool isEnabled() const { return enabled; }

    // An empty text removes the label. A widget of height 0 takes the text's
    // height + 4.
    void setText(std::wstring const & text);
    void setBackgroundImage(Image const & image) { backgroundImage = image; }
    void setOverImage(Image const & image) { overImage = image; }
    void setPressedImage(Image const & image) { pressedImage = image; }
    void setAutoDim(bool autoDim_) { autoDim = autoDim_; }

    DataContext & dataCtx() const { return dataContext; }
    ui::UIButton const & getConfig() const { return config; }
    // The label window, or null while there is no text.
    TTStaticText * getLabel() const { return label.get(); }

private:
    DataContext & dataContext;
    bool autoDim;
    ui::UIButton config;
    Image backgroundImage;
    Image overImage;
    Image pressedImage;
    bool enabled;
    std::unique_ptr<TTStaticText> label;
};

}  // namespace gui
