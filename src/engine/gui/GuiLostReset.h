#pragma once
// Ties an interface (its data context and render context) to the device's
// loss and reset, and draws its frame.
#include "engine/device/LostResetListener.h"

class CLostResetContext;

namespace gui {

class DataContext;

class GuiLostReset : public ILostResetListener {
public:
    // Registers with the context, which resets the interface at once unless
    // the device is lost.
    GuiLostReset(CLostResetContext & context, DataContext & dataContext);
    GuiLostReset(GuiLostReset const &) = delete;
    GuiLostReset & operator=(GuiLostReset const &) = delete;
    ~GuiLostReset() override;

    // The TrueType fonts, then the render context's device objects.
    void onResetDevice() override;
    void onLostDevice() override;

    // Queues the window tree and flushes the render context.
    void renderPrimitives();

private:
    DataContext * dataContext;
    CLostResetContext * context;
};

}  // namespace gui
