/*
 * Binds the picture's parameters to Lua and rebuilds a child ImageRectangle from the watched
 * description on every onSelect. The constructor also calls onSelect, so the first content shows
 * before any notification arrives. draw paints that picture and then the children.
 */
#include "engine/gui/widgets/DynamicContentPicture.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/lua/LuaHeaders.h"

namespace gui {

void SDynamicContentPictureParams::bind(lua_State * L) {
    using namespace luabind;
    module(L, "ui")[
        class_<SDynamicContentPictureParams>("DynamicContentPictureParams")
            .def(constructor<>())
            .def_readwrite("rect", &SDynamicContentPictureParams::rect)
    ];
}

DynamicContentPicture::DynamicContentPicture(Window * parent, DataContext * dc, ImageDesc const & source_,
                                             SDynamicContentPictureParams & params)
    : Window(parent, true), dataContext(dc), source(&source_) {
    setRect(params.rect);
    onSelect();
}

DynamicContentPicture::~DynamicContentPicture() = default;

void DynamicContentPicture::onSelect() {
    // The old picture is dropped first, so a description left without a texture shows no old
    // image.
    pictureWindow.reset();
    if (source->texture.empty()) return;
    // The child starts at the origin with the picture's size and is then placed on the picture's
    // global rectangle.
    pictureWindow = std::make_unique<ImageRectangle>(this, Rect(0, 0, rect().w, rect().h),
                                                     Image::fromDesc(*source, dataContext->getRenderContext()), true);
    pictureWindow->setGlobalRect(rect());
}

void DynamicContentPicture::draw(RenderContext & rc) {
    if (!visible()) return;
    if (pictureWindow) pictureWindow->draw(rc);
    Window::draw(rc);
}

}  // namespace gui
