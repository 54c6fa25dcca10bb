// Making a named mutex while another process holds N names in the user's
// directory. Each iteration makes (and closes) a batch of new names beside
// the N, and another process makes a batch in a directory with no other
// names; "ratio" is the median of the two batches' times. The cost of a name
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
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 32;

// Another process that holds count names in a runtime directory of its own
// until it is let go.
class Holder {
public:
    Holder(std::string const & runtime, int count) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            for (int i = 0; i < count; ++i) CreateMutexA(nullptr, FALSE, ("held-" + std::to_string(i)).c_str());
            char byte = 1;
            (void)!write(ready[1], &byte, 1);
            (void)!read(release[0], &byte, 1);  // returns once the benchmark closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char byte;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        release_ = release[1];
    }
    ~Holder() {
        close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Holder(Holder const &) = delete;
    Holder & operator=(Holder const &) = delete;

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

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

// Another process that makes a batch of names in a directory of its own
// each time it is asked, and answers with the batch's time: the baseline,
// with no other names beside.
class Baseline {
public:
    explicit Baseline(std::string const & runtime) {
        int ask[2];
        int answer[2];
        if (pipe(ask) != 0 || pipe(answer) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ask[1]);
            close(answer[0]);
            makeNames(runtime, 1);
            char byte;
            while (read(ask[0], &byte, 1) == 1) {
                double const seconds = makeNames(runtime, kBatch);
                if (write(answer[1], &seconds, sizeof seconds) != sizeof seconds) break;
            }
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
    }
    ~Baseline() {
        close(ask_);
        close(answer_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Baseline(Baseline const &) = delete;
    Baseline & operator=(Baseline const &) = delete;

    double batch() {
        char byte = 1;
        double seconds = 0;
        if (write(ask_, &byte, 1) != 1 || read(answer_, &seconds, sizeof seconds) != sizeof seconds) std::abort();
        return seconds;
    }

private:
    pid_t pid_ = -1;
    int ask_ = -1;
    int answer_ = -1;
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_MakeNameBesideHeldNames(benchmark::State & state) {
    TempDir alone;
    TempDir crowded;
    Baseline baseline(alone.path());
    Holder holder(crowded.path(), static_cast<int>(state.range(0)));
    makeNames(crowded.path(), 1);
    std::vector<double> ratios;
    std::vector<double> beside;
    for (auto _ : state) {
        beside.push_back(makeNames(crowded.path(), kBatch));
        ratios.push_back(beside.back() / baseline.batch());
        state.SetIterationTime(beside.back());
    }
    state.counters["ratio"] = median(ratios);
    // Seconds per name beside the held ones (printed with an SI prefix: 20u is 20 us).
    state.counters["per_name"] = median(beside) / kBatch;
}
BENCHMARK(BM_MakeNameBesideHeldNames)->Arg(0)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
