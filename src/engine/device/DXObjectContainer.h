#pragma once
// A CDXObject that forwards every event and step to its children, in the
// order they were added. The children are not owned.
#include "engine/device/DXObject.h"

#include <list>

class CDXObjectContainer : public CDXObject {
public:
    CDXObjectContainer() : lost(true) {}
    CDXObjectContainer(CDXObjectContainer const &) = default;
    CDXObjectContainer & operator=(CDXObjectContainer const &) = default;
    ~CDXObjectContainer() override;

    // No check for duplicates.
    void addObject(CDXObject & object);
    // Removes every entry of the object.
    void removeObject(CDXObject & object);
    // For a child added after the device exists: creates it with the
    // container's device and resets it unless the container is lost. It
    // does not add the child.
    void lateInit(CDXObject & object);

    void update(CFrameTime const & time) override;
    void render() override;
    void renderShadow() override;
    long onCreateDevice(IDirect3DDevice9 * device) override;
    long onLostDevice() override;
    // Only after a loss (the container starts lost).
    long onResetDevice() override;
    long onDestroyDevice() override;

protected:
    std::list<CDXObject *> children;
    // The children have not had onResetDevice since the last loss.
    bool lost;
};
