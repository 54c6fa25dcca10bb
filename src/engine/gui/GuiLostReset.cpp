/*
 * Forwards the device's loss and reset to a data context and its render context, and draws one
 * frame as two timed blocks: queueing the window tree, then the flush that fills buffers and
 * issues draw calls.
 */
#include "engine/gui/GuiLostReset.h"

#include "engine/device/LostResetContext.h"
#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/stats/Statistics.h"

namespace gui {

GuiLostReset::GuiLostReset(CLostResetContext & context_, DataContext & dataContext_)
    : dataContext(&dataContext_), context(&context_) {
    context->registerListener(*this);
}

GuiLostReset::~GuiLostReset() { context->removeListener(*this); }

void GuiLostReset::onResetDevice() {
    dataContext->onResetDevice();
    dataContext->getRenderContext().init();
}

void GuiLostReset::onLostDevice() {
    dataContext->onLostDevice();
    dataContext->getRenderContext().finit();
}

// Nothing reaches the device until rc.flush, so the first block times only the queueing of
// commands.
void GuiLostReset::renderPrimitives() {
    RenderContext & rc = dataContext->getRenderContext();
    debug::CTimeBlock drawing(true);
    dataContext->draw(rc);
    drawing.end("guidx_draw");
    debug::CTimeBlock flushing(true);
    rc.flush();
    flushing.end("guidx_flush");
}

}  // namespace gui
