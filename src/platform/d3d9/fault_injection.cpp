// Scripted failures of device calls (testing::d3d9::failCall).
#include "d3d9/hooks.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>

namespace platform {
namespace testing {
namespace d3d9 {

namespace {

struct Failure {
    HRESULT result;
    int times;
    int after;
};

std::map<Op, std::deque<Failure>> & failures() {
    static auto * instance = new std::map<Op, std::deque<Failure>>;
    return *instance;
}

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
    if (times <= 0) return;
    failures()[op].push_back({result, times, after < 0 ? 0 : after});
}

void clearFailures() { failures().clear(); }

}  // namespace d3d9
}  // namespace testing

namespace d3d9 {

HRESULT scriptedResult(testing::d3d9::Op op) {
    auto & all = testing::d3d9::failures();
    auto it = all.find(op);
    if (it == all.end() || it->second.empty()) return S_OK;
    testing::d3d9::Failure & next = it->second.front();
    if (next.after > 0) {
        --next.after;
        return S_OK;
    }
    HRESULT result = next.result;
    if (--next.times == 0) it->second.pop_front();
    return result;
}

}  // namespace d3d9
}  // namespace platform
