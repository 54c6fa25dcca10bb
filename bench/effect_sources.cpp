// Effect sources at the 16 MiB source bound: newlines, text an #if leaves
// out, plain statements (one token a byte, the most a source can have) and
// #if lines. The baseline is a source of one comment, which the preprocessor
// reads once without making a token. Besides the time each reports the peak
// memory of the process while the effect is made ("peak_MiB").
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include "support/headless_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
