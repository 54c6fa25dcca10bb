// Effect sources at the 16 MiB source bound: newlines, text an #if leaves
// out, plain statements (one token a byte, the most a source can have) and
// #if lines. The baseline is a source of one comment, which the preprocessor
// reads once without making a token. Besides the time each reports the peak
// memory of the process while the effect is made ("peak_MiB").
//
// Macros a hostile source may hold, each refused or made in proportion to
// its size: bodies walked to nothing at every use (in text and in #if
// lines), defines with many parameters, and a string with escapes that a
// macro brings thousands of times.
//
// Declarations: a source of `float4 vN;` lines, each a parameter of its own,
// made into an effect, against the preprocessing of the same text alone. The
// smaller counts show how the time grows with the number of parameters.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include "platform/testing/d3dx9.h"
#include "support/headless_device.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr size_t kBound = size_t(16) << 20;

// head, then piece repeated, then tail: kBound bytes at most.
std::string filled(std::string const & head, std::string const & piece, std::string const & tail) {
    std::string out = head;
    size_t const count = (kBound - head.size() - tail.size()) / piece.size();
    out.reserve(kBound);
    for (size_t i = 0; i < count; ++i) out += piece;
    return out + tail;
}

// `float4 vN;` lines with distinct names, up to count of them or kBound bytes.
std::string declarations(size_t count) {
    std::string out;
    out.reserve(std::min(kBound, count * 16));
    for (size_t i = 0; i < count; ++i) {
        std::string const line = "float4 v" + std::to_string(i) + ";\n";
        if (out.size() + line.size() > kBound) break;
        out += line;
    }
    return out;
}

// Made once for each count; 0 stands for the 16 MiB source. It comes last: a
// smaller effect made after it would find the heap it grew, warm and counted
// in peak_MiB.
std::string const & declarationSource(int64_t count) {
    static std::map<int64_t, std::string> made;
    std::string & text = made[count];
    if (text.empty()) text = declarations(count ? static_cast<size_t>(count) : SIZE_MAX);
    return text;
}

// The resident high-water mark of the process, after resetting it.
void resetPeak() {
    if (FILE * f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double peakMiB() {
    double kib = 0;
    if (FILE * f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
        std::fclose(f);
    }
    return kib / 1024;
}

void run(benchmark::State & state, std::string const & text, bool succeeds) {
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        ID3DXEffect * effect = nullptr;
        HRESULT const hr = D3DXCreateEffect(headlessDevice(), text.data(), static_cast<UINT>(text.size()), nullptr,
                                            nullptr, 0, nullptr, &effect, nullptr);
        if (SUCCEEDED(hr) != succeeds) state.SkipWithError("the effect did not come out as expected");
        if (effect) effect->Release();
        peak = std::max(peak, peakMiB());
    }
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

static void BM_EffectSourceBaseline(benchmark::State & state) {
    run(state, filled("/*", " ", "*/\n"), true);
}
BENCHMARK(BM_EffectSourceBaseline)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceNewlines(benchmark::State & state) {
    run(state, filled("", "\n", ""), true);
}
BENCHMARK(BM_EffectSourceNewlines)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceLeftOutByIf(benchmark::State & state) {
    run(state, filled("#if 0\n", "float4 a = tex2D(s, uv) * 0.5; // left out\n", "#endif\n"), true);
}
BENCHMARK(BM_EffectSourceLeftOutByIf)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceStatements(benchmark::State & state) {
    run(state, filled("void unused() {\n", "1;", "}\n"), true);
}
BENCHMARK(BM_EffectSourceStatements)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceIfLines(benchmark::State & state) {
    run(state, filled("", "#if 1\n", ""), false);
}
BENCHMARK(BM_EffectSourceIfLines)->Unit(benchmark::kMillisecond);

namespace {

std::string repeated(std::string const & piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string parameterList(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? ",p" : "p") + std::to_string(i);
    return out;
}

}  // namespace

static void BM_EffectSourceEmptyUsesOfParameterBodies(benchmark::State & state) {
    static std::string const text = "#define F(x)" + repeated(" x", 100000) + "\n" + repeated("F()\n", 100000);
    run(state, text, false);
}
BENCHMARK(BM_EffectSourceEmptyUsesOfParameterBodies)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceEmptyUsesInIfLines(benchmark::State & state) {
    static std::string const text =
        "#define F(x)" + repeated(" x", 100000) + "\n" + repeated("#if F() 1\n#endif\n", 100000);
    run(state, text, false);
}
BENCHMARK(BM_EffectSourceEmptyUsesInIfLines)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceEmptyUsesOfPasteBodies(benchmark::State & state) {
    static std::string const text = "#define P(a) a" + repeated(" ## a", 50000) + "\n" + repeated("P()\n", 50000);
    run(state, text, false);
}
BENCHMARK(BM_EffectSourceEmptyUsesOfPasteBodies)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceLongBodyOfManyParameters(benchmark::State & state) {
    static std::string const text =
        "#define F(" + parameterList(16000) + ")" + repeated(" p15999", 1000000) + "\nfloat v;\n";
    run(state, text, true);
}
BENCHMARK(BM_EffectSourceLongBodyOfManyParameters)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceParameterList(benchmark::State & state) {
    static std::string const text = "#define F(" + parameterList(100000) + ") p0\nfloat v;\n";
    run(state, text, true);
}
BENCHMARK(BM_EffectSourceParameterList)->Unit(benchmark::kMillisecond);

// A 1 MiB string with an escape, used 1,024 times; the parser refuses the
// strings once they are made.
static void BM_EffectSourceEscapedStringUses(benchmark::State & state) {
    static std::string const text =
        "#define S \"\\n" + std::string(size_t(1) << 20, 'a') + "\"\n" + repeated("S\n", 1024);
    run(state, text, false);
}
BENCHMARK(BM_EffectSourceEscapedStringUses)->Unit(benchmark::kMillisecond);

// The same past 2 GiB of unescaped text, then a string of its own.
static void BM_EffectSourceEscapedStringsPastOffsets(benchmark::State & state) {
    static std::string const text = "#define SA \"\\n" + std::string(size_t(1) << 20, 'a') + "\"\n#define SB \"\\n" +
                                    std::string(size_t(1) << 20, 'b') + "\"\n" + repeated("SA\n", 2100) + "SB\n";
    run(state, text, false);
}
BENCHMARK(BM_EffectSourceEscapedStringsPastOffsets)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceDeclarationsPreprocessed(benchmark::State & state) {
    std::string const & text = declarationSource(state.range(0));
    for (auto _ : state) {
        auto const out = platform::testing::d3dx9::preprocessEffectSource(text, nullptr, "", false);
        if (!out.error.empty()) state.SkipWithError(out.error.c_str());
        benchmark::DoNotOptimize(out.count);
    }
    state.counters["declarations"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EffectSourceDeclarationsPreprocessed)->Arg(20000)->Arg(150000)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_EffectSourceDeclarations(benchmark::State & state) {
    std::string const & text = declarationSource(state.range(0));
    run(state, text, true);
    state.counters["declarations"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
}
BENCHMARK(BM_EffectSourceDeclarations)->Arg(20000)->Arg(150000)->Arg(0)->Unit(benchmark::kMillisecond);

// An initialiser that names a large array over and over: `float4x4 a[15000]`
// (240,000 numbers) named 1,000 times in the list of one float.
static void BM_EffectSourceArrayNamedInAnInitialiser(benchmark::State & state) {
    std::string text = "float4x4 a[15000];\nfloat b = {a";
    for (int i = 1; i < 1000; ++i) text += ",a";
    run(state, text + "};\n", true);
}
BENCHMARK(BM_EffectSourceArrayNamedInAnInitialiser)->Unit(benchmark::kMillisecond);
