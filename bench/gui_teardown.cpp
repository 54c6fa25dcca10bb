// Tearing down a tree of widgets: a window with N children, destroyed oldest
// first (the order an owner that keeps its widgets in creation order uses,
// and the far end of the parent's list). The time per widget must not grow
// with N; the counter "per_widget" (seconds) shows it for 1,000 to 100,000.
#include <benchmark/benchmark.h>

#include "engine/gui/Window.h"

#include <memory>
#include <vector>

namespace {

void BM_TeardownOldestFirst(benchmark::State & state) {
    size_t const count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_unique<gui::Window>(nullptr, true);
        std::vector<std::unique_ptr<gui::Window>> children;
        children.reserve(count);
        for (size_t i = 0; i < count; ++i) children.push_back(std::make_unique<gui::Window>(root.get(), true));
        state.ResumeTiming();
        for (auto & child : children) child.reset();
        benchmark::DoNotOptimize(root.get());
    }
    // Seconds per widget (printed with an SI prefix: 20n is 20 ns).
    state.counters["per_widget"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TeardownOldestFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A tree: 100 panels of N/100 widgets each, the root destroyed last.
void BM_TeardownTree(benchmark::State & state) {
    size_t const count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_unique<gui::Window>(nullptr, true);
        std::vector<std::unique_ptr<gui::Window>> panels;
        std::vector<std::unique_ptr<gui::Window>> widgets;
        for (size_t p = 0; p < 100; ++p) panels.push_back(std::make_unique<gui::Window>(root.get(), true));
        for (size_t i = 0; i < count; ++i)
            widgets.push_back(std::make_unique<gui::Window>(panels[i % 100].get(), true));
        state.ResumeTiming();
        widgets.clear();
        panels.clear();
        root.reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}
BENCHMARK(BM_TeardownTree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
