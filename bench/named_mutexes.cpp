// Making a named mutex while another process holds N names in the user's
// directory. Each iteration makes (and closes) a batch of new names beside
// the N, and another process makes a batch in a directory with no other
// names; "ratio" is the median of the two batches' times' ratio. The cost of a name
// must not grow with N: the ratio stays the same from 2,000 to 5,000 names.
// (A process's first name in a directory lists it once, to choose where its
// sweep for stale files begins: that is left out of the batches.)
#include <benchmark/benchmark.h>

#include <windows.h>

#include "support/temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 32;

// Seconds to make and close count new names in the runtime directory.
double makeNames(std::string const & runtime, int count) {
    static int serial = 0;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto const start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, ("made-" + std::to_string(serial++)).c_str());
        if (!mutex) std::abort();
        CloseHandle(mutex);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another process of the benchmark, running body with a pipe from the
// benchmark and one to it; it ends once the benchmark closes its end.
class Child {
public:
    explicit Child(std::function<void(int from, int to)> const & body) {
        int down[2];
        int up[2];
        if (pipe(down) != 0 || pipe(up) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            body(down[0], up[1]);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    ~Child() {
        close(to_);
        close(from_);
        waitpid(pid_, nullptr, 0);
    }
    Child(Child const &) = delete;
    Child & operator=(Child const &) = delete;

    int to() const { return to_; }
    int from() const { return from_; }

private:
    pid_t pid_;
    int to_;
    int from_;
};

template <class T>
void put(int fd, T const & value) {
    if (write(fd, &value, sizeof value) != sizeof value) std::abort();
}

template <class T>
T take(int fd) {
    T value{};
    if (read(fd, &value, sizeof value) != sizeof value) std::abort();
    return value;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_MakeNameBesideHeldNames(benchmark::State & state) {
    TempDir alone;
    TempDir crowded;
    // Holds the N names until the end.
    Child holder([&](int from, int to) {
        setenv("XDG_RUNTIME_DIR", crowded.path().c_str(), 1);
        for (int64_t i = 0; i < state.range(0); ++i) CreateMutexA(nullptr, FALSE, ("held-" + std::to_string(i)).c_str());
        put(to, '+');
        char end;
        (void)!read(from, &end, 1);
    });
    take<char>(holder.from());
    // Makes a batch in a directory with no other names whenever asked.
    Child baseline([&](int from, int to) {
        makeNames(alone.path(), 1);
        char ask;
        while (read(from, &ask, 1) == 1) put(to, makeNames(alone.path(), kBatch));
    });
    // A process's first name in a directory lists it once.
    makeNames(crowded.path(), 1);
    std::vector<double> ratios;
    std::vector<double> beside;
    for (auto _ : state) {
        beside.push_back(makeNames(crowded.path(), kBatch));
        put(baseline.to(), '?');
        ratios.push_back(beside.back() / take<double>(baseline.from()));
        state.SetIterationTime(beside.back());
    }
    state.counters["ratio"] = median(ratios);
    // Seconds per name beside the held ones (printed with an SI prefix: 20u is 20 us).
    state.counters["per_name"] = median(beside) / kBatch;
}
BENCHMARK(BM_MakeNameBesideHeldNames)->Arg(0)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
