// What the frame log's records answer: names of operations, the vertices
// and state of a draw, the calls of a frame.
#include "d3d9/device_state.h"
#include "platform/testing/d3d9.h"

#include <cstring>
#include <ostream>

namespace platform {
namespace testing {
namespace d3d9 {

// ---------------------------------------------------------------- operations

char const * opName(Op op) {
    // One name per operation, made from the same op list as the enumeration, so the nth string
    // names the nth operation.
    static char const * const names[] = {
#define PLATFORM_TESTING_D3D9_OP(name) #name,
        PLATFORM_TESTING_D3D9_OPS(PLATFORM_TESTING_D3D9_OP)
#undef PLATFORM_TESTING_D3D9_OP
    };
    auto index = static_cast<size_t>(op);
    // A value past the table's end, such as a number cast to Op, gets a fixed text instead of a
    // read beyond the array.
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : "unknown operation";
}

std::ostream & operator<<(std::ostream & out, Op op) { return out << opName(op); }

// Only these four operations count as draws; every other call of the log is a state or resource
// call.
bool isDraw(Op op) {
    return op == Op::DrawPrimitive || op == Op::DrawIndexedPrimitive || op == Op::DrawPrimitiveUP ||
           op == Op::DrawIndexedPrimitiveUP;
}

// ---------------------------------------------------------------- records

BYTE const * StreamData::vertex(INT vertexNumber) const {
    // A stride of 0 gives the first bytes for any vertex number, so every vertex reads the same
    // data.
    if (stride == 0) return bytes.empty() ? nullptr : bytes.data();
    // Vertices before the first one kept were not recorded.
    if (vertexNumber < firstVertex) return nullptr;
    // With firstVertex 10 and stride 24, vertex 12 starts at byte 48 and needs bytes up to 72.
    size_t offset = static_cast<size_t>(vertexNumber - firstVertex) * stride;
    if (offset + stride > bytes.size()) return nullptr;
    return bytes.data() + offset;
}

float StreamData::floatAt(INT vertexNumber, UINT byteOffset) const {
    float value = 0.0f;
    BYTE const * v = vertex(vertexNumber);
    // The value is copied rather than cast from the pointer, so unaligned bytes can be read; an
    // offset that does not fit in a vertex, or a missing vertex, gives 0.
    if (v && byteOffset + sizeof(float) <= vertexBytes()) std::memcpy(&value, v + byteOffset, sizeof(value));
    return value;
}

DWORD StreamData::dwordAt(INT vertexNumber, UINT byteOffset) const {
    DWORD value = 0;
    BYTE const * v = vertex(vertexNumber);
    if (v && byteOffset + sizeof(DWORD) <= vertexBytes()) std::memcpy(&value, v + byteOffset, sizeof(value));
    return value;
}

// Returns the first parameter with that name, or null.
EffectParameterValue const * EffectSnapshot::find(std::string const & name) const {
    for (auto const & parameter : parameters)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

// Returns the first recorded stream with that number, or null.
StreamData const * DrawData::stream(UINT number) const {
    for (auto const & s : streams)
        if (s.stream == number) return &s;
    return nullptr;
}

BYTE const * DrawData::vertexOf(UINT n, UINT streamNumber) const {
    StreamData const * s = stream(streamNumber);
    // n counts the vertices the draw used, not the stream's vertex numbers.
    if (!s || n >= vertexCount) return nullptr;
    // User-pointer draws ignore startVertex and count from 0; others start at startVertex.
    if (!indexed) return s->vertex(static_cast<INT>((userPointer ? 0 : startVertex) + n));
    if (n >= indices.size()) return nullptr;
    // An indexed draw reads its nth index and adds the base: base 5 with indices[2] equal to 7
    // gives vertex 12 for n = 2.
    return s->vertex((userPointer ? 0 : baseVertexIndex) + static_cast<INT>(indices[n]));
}

DWORD DrawData::renderState(D3DRENDERSTATETYPE state) const {
    // No history or a state past the table gives 0, which looks the same as a recorded 0.
    if (!history || static_cast<UINT>(state) >= platform::d3d9::kRenderStates) return 0;
    // State is read as it stood at changesBefore in the history, not as it is at the frame's end.
    return history->renderState(changesBefore, state);
}

DWORD DrawData::textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    if (!history || stage >= platform::d3d9::kStages || static_cast<UINT>(type) >= platform::d3d9::kStageStates)
        return 0;
    return history->stageState(changesBefore, stage, type);
}

DWORD DrawData::samplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const {
    // A negative slot means samplerSlot maps no slot to this sampler number.
    int slot = platform::d3d9::samplerSlot(sampler);
    if (!history || slot < 0 || static_cast<UINT>(type) >= platform::d3d9::kSamplerStates) return 0;
    return history->samplerState(changesBefore, static_cast<UINT>(slot), type);
}

IDirect3DBaseTexture9 * DrawData::texture(DWORD sampler) const {
    int slot = platform::d3d9::samplerSlot(sampler);
    if (!history || slot < 0) return nullptr;
    return history->texture(changesBefore, static_cast<UINT>(slot));
}

// No history or an invalid transform gives an all-zero matrix.
D3DMATRIX DrawData::transform(D3DTRANSFORMSTATETYPE state) const {
    if (!history || !platform::d3d9::isValidTransform(state)) return D3DMATRIX{};
    return history->transform(changesBefore, state);
}

D3DVIEWPORT9 DrawData::viewport() const { return history ? history->viewport(changesBefore) : D3DVIEWPORT9{}; }

RECT DrawData::scissorRect() const { return history ? history->scissor(changesBefore) : RECT{}; }

IDirect3DVertexShader9 * DrawData::vertexShader() const {
    return history ? history->vertexShader(changesBefore) : nullptr;
}

IDirect3DPixelShader9 * DrawData::pixelShader() const {
    return history ? history->pixelShader(changesBefore) : nullptr;
}

// Pointers to the matching records, in call order.
std::vector<CallRecord const *> Frame::find(Op op) const {
    std::vector<CallRecord const *> found;
    for (auto const & record : calls)
        if (record.op == op) found.push_back(&record);
    return found;
}

size_t Frame::count(Op op) const {
    size_t n = 0;
    for (auto const & record : calls)
        if (record.op == op) ++n;
    return n;
}

// Calls that carry no draw data are skipped; the order stays that of the calls.
std::vector<DrawData const *> Frame::draws() const {
    std::vector<DrawData const *> found;
    for (auto const & record : calls)
        if (record.draw) found.push_back(record.draw.get());
    return found;
}

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
