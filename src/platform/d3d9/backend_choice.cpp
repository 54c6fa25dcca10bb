// Which backend a new device gets, falling back with a console line when OpenGL cannot be had.
#include "d3d9/backend.h"
#include "d3d9/backend_factory.h"
#include "d3d9/device.h"
#include "platform/testing/under_test.h"
#include "win32/desktop_windows.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace d3d9 {

namespace {

using testing::d3d9::BackendChoice;

// Writes of the testing choice, the factory and the test presenter all take this one mutex, as do
// the reads in wantedBackend and chooseBackend.
std::mutex choiceLock;
BackendChoice choice = BackendChoice::Automatic;
// Made once on the heap and never deleted, so it stays usable through static destruction at
// process exit.
BackendFactory & factory() {
    static auto * instance = new BackendFactory;
    return *instance;
}
WindowPresenter & testPresenter() {
    static auto * instance = new WindowPresenter;
    return *instance;
}

// Only the exact lowercase values "gl" and "reference" choose a backend; unset, empty or any other
// value leaves the choice automatic.
BackendChoice environmentChoice() {
    char const * value = std::getenv("PLATFORM_D3D9_BACKEND");
    if (!value || !*value) return BackendChoice::Automatic;
    if (std::strcmp(value, "gl") == 0) return BackendChoice::OpenGL;
    if (std::strcmp(value, "reference") == 0) return BackendChoice::Reference;
    return BackendChoice::Automatic;
}

}  // namespace

void setBackendFactory(BackendFactory made) {
    std::lock_guard<std::mutex> guard(choiceLock);
    factory() = std::move(made);
}

testing::d3d9::BackendKind wantedBackend() {
    BackendChoice wanted;
    {
        std::lock_guard<std::mutex> guard(choiceLock);
        wanted = choice;
    }
    // With the testing choice Automatic, PLATFORM_D3D9_BACKEND=gl and a test running, the
    // environment wins and the answer is OpenGL; the underTest default applies only when both are
    // automatic.
    if (wanted == BackendChoice::Automatic) wanted = environmentChoice();
    if (wanted == BackendChoice::Automatic)
        wanted = testing::underTest() ? BackendChoice::Reference : BackendChoice::OpenGL;
    return wanted == BackendChoice::Reference ? testing::d3d9::BackendKind::Reference
                                              : testing::d3d9::BackendKind::OpenGL;
}

std::unique_ptr<Backend> chooseBackend() {
    {
        std::lock_guard<std::mutex> guard(choiceLock);
        // A test's factory replaces the whole choice, console line included; it runs under
        // choiceLock, a non-recursive std::mutex, so the factory must not call setBackendFactory,
        // setWindowPresenter or setBackendChoice.
        if (factory()) return factory()();
    }
    if (wantedBackend() == testing::d3d9::BackendKind::Reference) return makeReferenceBackend();
    std::string whyNot;
    // When OpenGL is wanted but EGL cannot give it, the reference backend is used and the reason
    // goes to the console.
    std::unique_ptr<Backend> gl = makeOpenGLBackend(whyNot);
    if (gl) return gl;
    consoleLine("Direct3D 9: rendering nothing (reference backend): " + whyNot);
    return makeReferenceBackend();
}

void setWindowPresenter(WindowPresenter presenter) {
    std::lock_guard<std::mutex> guard(choiceLock);
    testPresenter() = std::move(presenter);
}

WindowPresenter const & windowPresenter() {
    if (testPresenter()) return testPresenter();
    static WindowPresenter const none;
    static WindowPresenter const desktop = [](HWND window, PresentedImage const & image) {
        win32::desktop::presentPixels(window, image.pixels.data(), image.width * 4, image.width, image.height);
    };
    // Outside a desktop that owns the calling thread's windows the empty presenter comes back, and
    // Present only ends the frame; the pitch is width times 4 because the pixels are packed DWORD
    // rows.
    return win32::desktop::ownsWindows() ? desktop : none;
}

}  // namespace d3d9

namespace testing {
namespace d3d9 {

void setBackendChoice(BackendChoice value) {
    std::lock_guard<std::mutex> guard(platform::d3d9::choiceLock);
    platform::d3d9::choice = value;
}

// A pointer that is not one of this front's devices answers Reference.
BackendKind backendOf(IDirect3DDevice9 * device) {
    auto * d = platform::d3d9::deviceOf(device);
    return d ? d->backend().kind() : BackendKind::Reference;
}

// Makes a whole OpenGL backend and drops it at once just to learn whether one can be had; an empty
// string means it can.
std::string openGLUnavailableReason() {
    std::string whyNot;
    std::unique_ptr<platform::d3d9::Backend> gl = platform::d3d9::makeOpenGLBackend(whyNot);
    return gl ? std::string() : whyNot;
}

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
