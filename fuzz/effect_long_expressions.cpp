// Effect creation over long, deeply chained shader text, which the 4 KB
// inputs of effect_source cannot reach: each 3-byte record of the input
// names a piece of expression or statement and how often it repeats, and the
// pieces wrap a pixel shader's returned value. Creation must fail with a
// message or succeed, never run out of stack.
#include <d3dx9.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_device.h"

namespace {

struct Piece {
    char const * before;   // in front of the value (or of the return, for a statement)
    char const * after;    // behind it, in reverse order of the pieces
    bool statement;
};

Piece const kPieces[] = {
    {"- ", "", false},          {"!", "", false},        {"~", "", false},         {"--", "", false},
    {"(float4)", "", false},    {"+", "", false},        {"(", ")", false},        {"abs(", ")", false},
    {"On ? Color : ", "", false}, {"a = ", "", false},   {"", " + Color", false},  {"", " * a", false},
    {"", " && On", false},      {"", ".x", false},       {"", ".wzyx", false},     {"", "[0]", false},
    {"", ", Color", false},     {"(", ", Color)", false}, {"if (On) ", "", true},  {"while (On) ", "", true},
    {"for (;On;) ", "", true},  {"{ ", " }", true},      {"if (On) a = 0; else ", "", true},
};
constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

// Text beyond this is no deeper, only slower to tokenize.
constexpr size_t kMaxText = 256u << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    // Statements go around the return, expression pieces around its value.
    // Closings go in reverse order of their records: kept apart, joined at the end.
    std::string statements, front;
    std::vector<std::string> closings, backs;
    size_t budget = kMaxText;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        Piece const & piece = kPieces[data[i] % kPieceCount];
        size_t count = data[i + 1] | (static_cast<size_t>(data[i + 2]) << 8);
        std::string const before = piece.before, after = piece.after;
        size_t each = before.size() + after.size();
        count = std::min(count, budget / each);
        budget -= count * each;
        std::string opening, closing;
        for (size_t n = 0; n < count; ++n) {
            opening += before;
            closing += after;
        }
        (piece.statement ? statements : front) += opening;
        (piece.statement ? closings : backs).push_back(std::move(closing));
    }
    auto reversed = [](std::vector<std::string> const & parts) {
        std::string joined;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) joined += *it;
        return joined;
    };
    std::string const source = "float4 Color;\nbool On;\nfloat4 PS() : COLOR {\nfloat4 a = Color;\n" + statements +
                               "return " + front + "a" + reversed(backs) + ";" + reversed(closings) + "\nreturn 0;\n}\n"
                               "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                               "technique T { pass { VertexShader = compile vs_2_0 VS(); "
                               "PixelShader = compile ps_2_0 PS(); } }\n";
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    if (SUCCEEDED(D3DXCreateEffect(headlessDevice(), source.data(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                   0, nullptr, &effect, &errors)))
        effect->Release();
    if (errors) errors->Release();
    return 0;
}
