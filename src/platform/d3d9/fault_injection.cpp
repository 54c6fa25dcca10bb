// Scripted failures of device calls (testing::d3d9::failCall).
#include "d3d9/hooks.h"
#include "d3d9/scripted_failures.h"

#include <stdexcept>
#include <string>

namespace platform {
namespace testing {
namespace d3d9 {

namespace {

// The registry is allocated once and never deleted, so it stays usable even from calls made during
// static destruction; failCall, clearFailures and scriptedResult all go through this one instance.
ScriptedFailures<Op> & failures() {
    static auto * instance = new ScriptedFailures<Op>;
    return *instance;
}

// Only the operations listed here accept scripted failures; for any other op, failCall throws
// std::invalid_argument before anything is added.
bool scriptable(Op op) {
    switch (op) {
    case Op::Direct3DCreate9: case Op::CreateDevice: case Op::TestCooperativeLevel: case Op::Reset:
    case Op::Present: case Op::CreateTexture: case Op::CreateCubeTexture: case Op::CreateVertexBuffer:
    case Op::CreateIndexBuffer: case Op::CreateRenderTarget: case Op::CreateDepthStencilSurface:
    case Op::CreateOffscreenPlainSurface: case Op::CreateVertexDeclaration: case Op::CreateStateBlock:
        return true;
    default:
        return false;
    }
}

}  // namespace

void failCall(Op op, HRESULT result, int times, int after) {
    if (!scriptable(op)) throw std::invalid_argument(std::string("failCall: ") + opName(op) + " cannot be scripted");
    failures().add(op, result, times, after);
}

void clearFailures() { failures().clear(); }

}  // namespace d3d9
}  // namespace testing

namespace d3d9 {

// This is the device hooks' side of the registry that failCall fills and clearFailures empties.
HRESULT scriptedResult(testing::d3d9::Op op) { return testing::d3d9::failures().next(op); }

}  // namespace d3d9
}  // namespace platform
