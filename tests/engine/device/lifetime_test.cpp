// Device events through CDXObject, CDXObjectContainer and CLostResetContext.
#include "engine/device/DXObjectContainer.h"
#include "engine/device/LostResetContext.h"
#include "support/channel_capture.h"
#include "support/device_fixture.h"

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Writes "<name>.<event>" for every call it gets.
class RecordingObject : public CDXObject {
public:
    // result is what every device callback returns, so a container's handling of non-zero answers
    // can be tested.
    RecordingObject(std::string name, Events & events, long result = 0)
        : mName(std::move(name)), mEvents(&events), mResult(result) {}

    // Records the n of the frame time, so CFrameTime(1.0f, 0.5f, 3, 1.0f) is logged as "update3".
    void update(CFrameTime const & time) override { note("update" + std::to_string(time.n)); }
    void render() override { note("render"); }
    void renderShadow() override { note("shadow"); }
    long onCreateDevice(IDirect3DDevice9 * d) override {
        // The base call stores the device, which heldDevice reads back.
        CDXObject::onCreateDevice(d);
        note("create");
        return mResult;
    }
    long onLostDevice() override {
        note("lost");
        return mResult;
    }
    long onResetDevice() override {
        note("reset");
        return mResult;
    }
    long onDestroyDevice() override {
        note("destroy");
        return mResult;
    }
    // Null until a device has been stored in the base's device member.
    IDirect3DDevice9 * heldDevice() { return device ? &getDevice() : nullptr; }

private:
    void note(std::string const & event) { mEvents->push_back(mName + "." + event); }
    std::string mName;
    Events * mEvents;
    long mResult;
};

class RecordingListener : public ILostResetListener {
public:
    RecordingListener() = default;
    // Default construction exists so an array of listeners can be declared and assigned
    // afterwards.
    RecordingListener(std::string name, Events & events) : name(std::move(name)), events(&events) {}
    void onResetDevice() override {
        events->push_back(name + ".reset");
        // Reads the viewport at the moment it is told of a reset, to show what the context had
        // already read.
        if (context) seenWidth = context->getViewport().Width;
    }
    void onLostDevice() override { events->push_back(name + ".lost"); }

    std::string name;
    Events * events = nullptr;
    CLostResetContext * context = nullptr;
    DWORD seenWidth = 0;
};

// These pointers are only stored and compared, never used to call a device.
IDirect3DDevice9 * fakeDevice(uintptr_t n) { return reinterpret_cast<IDirect3DDevice9 *>(n); }

class ContextTest : public d3dtest::DeviceTest {
protected:
    Events events;
};

}  // namespace

// Default callbacks return 0 and do nothing; a copy keeps the stored device, and onDestroyDevice
// does not clear it.
TEST(DXObjectTest, DefaultsDoNothingButKeepTheDevice) {
    Events events;
    CDXObject plain;
    EXPECT_EQ(plain.onCreateDevice(fakeDevice(0x40)), 0);
    EXPECT_EQ(plain.onLostDevice(), 0);
    EXPECT_EQ(plain.onResetDevice(), 0);
    EXPECT_EQ(plain.onDestroyDevice(), 0);
    plain.update(CFrameTime());
    plain.render();
    plain.renderShadow();

    RecordingObject object("a", events);
    EXPECT_EQ(object.heldDevice(), nullptr);
    object.onCreateDevice(fakeDevice(0x80));
    RecordingObject copy = object;
    EXPECT_EQ(copy.heldDevice(), fakeDevice(0x80));
    object.onDestroyDevice();
    EXPECT_EQ(object.heldDevice(), fakeDevice(0x80));   // destroying does not forget it
}

TEST(DXObjectContainerTest, ForwardsEverythingInOrderOfAddition) {
    Events events;
    RecordingObject a("a", events, 7), b("b", events, -1);
    CDXObjectContainer container;
    container.addObject(a);
    container.addObject(b);
    container.addObject(a);   // duplicates are not checked
    // Children answered 7 and -1, yet the container returns 0.
    EXPECT_EQ(container.onCreateDevice(fakeDevice(0x40)), 0);   // whatever the children say
    // Each call reaches every entry in order of addition, a twice, with b between.
    container.update(CFrameTime(1.0f, 0.5f, 3, 1.0f));
    container.render();
    container.renderShadow();
    EXPECT_EQ(container.onDestroyDevice(), 0);
    EXPECT_EQ(events, (Events{"a.create", "b.create", "a.create", "a.update3", "b.update3", "a.update3", "a.render",
                              "b.render", "a.render", "a.shadow", "b.shadow", "a.shadow", "a.destroy", "b.destroy",
                              "a.destroy"}));
    EXPECT_EQ(b.heldDevice(), fakeDevice(0x40));

    events.clear();
    // Both entries of a go, leaving b alone.
    container.removeObject(a);   // every entry of it
    container.render();
    EXPECT_EQ(events, (Events{"b.render"}));
}

// Reset reaches children only when the container counts as lost; losses always pass. Here the
// first reset passes, the second is dropped, both losses pass and the last reset passes.
TEST(DXObjectContainerTest, ResetReachesChildrenOnlyAfterALoss) {
    Events events;
    RecordingObject a("a", events);
    CDXObjectContainer container;
    container.addObject(a);
    // A new container counts as lost, so the first reset goes through.
    container.onResetDevice();
    container.onResetDevice();
    container.onLostDevice();
    container.onLostDevice();   // losses always go through
    container.onResetDevice();
    EXPECT_EQ(events, (Events{"a.reset", "a.lost", "a.lost", "a.reset"}));

    // Copies keep the children and the flag.
    CDXObjectContainer copy = container;
    events.clear();
    // The copy was usable after the last reset, so this reset is dropped while render still
    // reaches a.
    copy.onResetDevice();
    copy.render();
    EXPECT_EQ(events, (Events{"a.render"}));
}

TEST(DXObjectContainerTest, LateInitCreatesAndResetsWithoutAdding) {
    Events events;
    RecordingObject late("late", events);
    CDXObjectContainer container;
    // The stored device is what lateInit later gives the object.
    container.onCreateDevice(fakeDevice(0x40));
    container.lateInit(late);   // still lost: created only
    EXPECT_EQ(events, (Events{"late.create"}));
    EXPECT_EQ(late.heldDevice(), fakeDevice(0x40));
    // Container now usable, so the next lateInit also resets the object.
    container.onResetDevice();
    events.clear();
    container.lateInit(late);
    EXPECT_EQ(events, (Events{"late.create", "late.reset"}));
    events.clear();
    container.render();
    // lateInit never added the object, so render reaches nothing.
    EXPECT_TRUE(events.empty());
}

TEST_F(ContextTest, ListenersHearOfLossesAndResetsOnce) {
    CLostResetContext context(*device);
    RecordingListener listener("l", events);
    ChannelCapture debug("debug");
    // Registering while usable resets the listener at once.
    context.registerListener(listener);   // usable: reset at once
    CDXObject & asObject = context.getDxObject();
    // Every call on the object side is logged, but only a change of state reaches the listener:
    // this reset and the second of each pair are dropped.
    asObject.onResetDevice();   // never lost: only the log line
    asObject.onLostDevice();
    asObject.onLostDevice();
    asObject.onResetDevice();
    asObject.onResetDevice();
    EXPECT_EQ(events, (Events{"l.reset", "l.lost", "l.reset"}));
    EXPECT_EQ(debug.text(), "debug> CLostResetContext::onResetDevice\n"
                            "debug> CLostResetContext::onLostDevice\n"
                            "debug> CLostResetContext::onLostDevice\n"
                            "debug> CLostResetContext::onResetDevice\n"
                            "debug> CLostResetContext::onResetDevice\n");
    // The public forms do the same without the log line.
    std::string logged = debug.text();
    // Same state rules as the object side, without the debug lines.
    context.doLostDevice();
    context.doResetDevice();
    EXPECT_EQ(events, (Events{"l.reset", "l.lost", "l.reset", "l.lost", "l.reset"}));
    EXPECT_EQ(debug.text(), logged);
    // Create and destroy on the object side both return 0.
    EXPECT_EQ(asObject.onCreateDevice(device), 0);
    EXPECT_EQ(asObject.onDestroyDevice(), 0);
    EXPECT_EQ(&context.device(), device);
    // Removing while usable tells the listener of a loss.
    context.removeListener(listener);
}

// While lost, a new listener waits for the next reset and removing one tells it nothing; while
// usable, removing tells the listener of a loss at once.
TEST_F(ContextTest, RegisteringAndRemovingFollowTheDeviceState) {
    CLostResetContext context(*device);
    RecordingListener early("early", events), late("late", events);
    context.registerListener(early);
    context.doLostDevice();
    context.registerListener(late);   // lost: told at the next reset
    context.removeListener(early);   // lost: nothing to free
    EXPECT_EQ(events, (Events{"early.reset", "early.lost"}));
    context.doResetDevice();
    EXPECT_EQ(events, (Events{"early.reset", "early.lost", "late.reset"}));
    context.removeListener(late);   // usable: frees at once
    EXPECT_EQ(events.back(), "late.lost");
}

TEST_F(ContextTest, ListenersAreNeverToldTwiceOrWhenUnknown) {
    CLostResetContext context(*device);
    RecordingListener listener("l", events), stranger("stranger", events);
    context.registerListener(listener);
    // Registering the same listener again does not reset it a second time.
    context.registerListener(listener);
    context.removeListener(stranger);
    EXPECT_EQ(events, (Events{"l.reset"}));
    context.doLostDevice();
    context.doResetDevice();
    context.removeListener(listener);
    // Removing it again gives no second loss.
    context.removeListener(listener);
    EXPECT_EQ(events, (Events{"l.reset", "l.lost", "l.reset", "l.lost"}));
}

// Registered as 2, 0, 1 but told as 0, 1, 2: array elements sit at increasing addresses, so the
// order is address order. "end" coming last shows that destroying the context tells no listener.
TEST_F(ContextTest, ListenersAreToldInAddressOrderAndForgottenAtDestruction) {
    RecordingListener listeners[3];
    for (int i = 0; i < 3; ++i) listeners[i] = RecordingListener(std::to_string(i), events);
    {
        CLostResetContext context(*device);
        context.registerListener(listeners[2]);
        context.registerListener(listeners[0]);
        context.registerListener(listeners[1]);
        events.clear();
        context.doLostDevice();
        context.doResetDevice();
        events.push_back("end");
    }
    EXPECT_EQ(events, (Events{"0.lost", "1.lost", "2.lost", "0.reset", "1.reset", "2.reset", "end"}));
}

TEST_F(ContextTest, TheViewportIsReadAgainOnReset) {
    CLostResetContext context(*device);
    // The fixture's device starts at 320x240.
    EXPECT_EQ(context.getViewport().Width, 320u);
    EXPECT_EQ(context.getViewport().Height, 240u);
    RecordingListener listener("l", events);
    listener.context = &context;
    context.registerListener(listener);

    // The game's own container holds the context, as it forwards the framework's events.
    CDXObjectContainer scene;
    // The context's object face is forwarded the events like any other child.
    scene.addObject(context.getDxObject());
    // The new container counts as lost, so this reset reaches the context, which was never lost
    // and tells no one; the loss that follows does reach the listener.
    scene.onResetDevice();
    scene.onLostDevice();
    D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters(800, 600);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    scene.onResetDevice();
    EXPECT_EQ(context.getViewport().Width, 800u);
    EXPECT_EQ(context.getViewport().Height, 600u);
    // Seeing 800 shows the viewport is read again before listeners hear of the reset.
    EXPECT_EQ(listener.seenWidth, 800u);   // read before the listeners are told
    context.removeListener(listener);
}
