// Making effects from a set of effect files on disk: every .fx file directly
// inside the directories EFFECT_CORPUS_DIR names (separated by ':'), with the
// macros EFFECT_CORPUS_DEFINES gives ("NAME=VALUE,NAME=VALUE", for all files).
// Without files every benchmark here is skipped with a message.
//
// - First: each file made once in a process of its own, after a device and a
//   small effect were made there: the one-time set-up of the compiler and
//   the device is left out, and no shader of the file was compiled before
//   (the compile cache lives as long as its process). The child measures; a
//   file that ends or hangs its process is counted ("crashed_or_hung") and
//   left out of the in-process benchmarks.
// - Repeated: each file made again in this process right after it was made
//   there: what the compile cache leaves.
// - Baseline: the same files through the effect preprocessor alone.
//
// Counters: the median and total time per file in ms (refused files
// included: refusing is part of making), the same over the files made alone,
// how many were made, the shader compiles timed ("shader_compiles"), the
// total as a multiple of the baseline's total ("x_preprocess"), and the
// median as a multiple of making a small two-shader effect the same way,
// first or repeated ("median_x_small").
//
// With EFFECT_CORPUS_TABLE set, First and Repeated also write a line per file to
// stderr ("first|repeated<TAB>file<TAB>outcome<TAB>ms<TAB>compiles"), to
// compare the same files between builds that make different sets of them.
//
// The device is OpenGL (headless, through EGL) unless PLATFORM_D3D9_BACKEND
// says otherwise; it falls back to the reference backend when OpenGL cannot
// be had. The label names the backend.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include "platform/testing.h"
#include "support/headless_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char ** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace d3d9 = platform::testing::d3d9;

char const kChildFlag[] = "--effect-create-child";
constexpr int kChildSeconds = 120;

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    char const * dirs = std::getenv("EFFECT_CORPUS_DIR");
    if (!dirs) return files;
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (dir.empty()) continue;
        DIR * d = opendir(dir.c_str());
        if (!d) continue;
        std::vector<std::string> here;
        while (dirent * e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".fx") == 0) here.push_back(dir + "/" + name);
        }
        closedir(d);
        std::sort(here.begin(), here.end());
        files.insert(files.end(), here.begin(), here.end());
    }
    return files;
}

std::vector<std::string> const & files() {
    static std::vector<std::string> const list = corpusFiles();
    return list;
}

// The macros, kept alive for the D3DXMACRO pointers.
struct Macros {
    std::vector<std::string> names, values;
    std::vector<D3DXMACRO> list;
};

Macros const & macros() {
    static Macros const made = [] {
        Macros m;
        if (char const * text = std::getenv("EFFECT_CORPUS_DEFINES")) {
            std::stringstream in(text);
            std::string item;
            while (std::getline(in, item, ',')) {
                if (item.empty()) continue;
                size_t eq = item.find('=');
                m.names.push_back(item.substr(0, eq));
                m.values.push_back(eq == std::string::npos ? "1" : item.substr(eq + 1));
            }
        }
        for (size_t i = 0; i < m.names.size(); ++i) m.list.push_back({m.names[i].c_str(), m.values[i].c_str()});
        m.list.push_back({nullptr, nullptr});
        return m;
    }();
    return made;
}

bool skipWithoutFiles(benchmark::State & state) {
    if (!files().empty()) return false;
    state.SkipWithError("EFFECT_CORPUS_DIR is unset or names no directory with .fx files");
    return true;
}

// Makes the effect; true when it was made.
bool make(IDirect3DDevice9 * device, std::string const & file) {
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device, file.c_str(), macros().list.data(), nullptr, 0, nullptr, &effect,
                                           &errors);
    if (errors) errors->Release();
    bool made = SUCCEEDED(hr) && effect;
    if (effect) effect->Release();
    return made;
}

// A small effect with a vertex and a pixel shader; `scale` goes into both
// shaders' code, so each value is a text the compile cache has not seen.
void makeSmallEffect(IDirect3DDevice9 * device, int scale) {
    std::string const k = std::to_string(scale);
    std::string const text = R"(
float4x4 WorldViewProj;
texture tBase;
sampler2D sBase = sampler_state { Texture = <tBase>; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT VS(float4 p : POSITION, float2 uv : TEXCOORD0) { VS_OUT o; o.pos = mul(p, WorldViewProj); o.uv = uv * )" +
                             k + R"(; return o; }
float4 PS(VS_OUT i) : COLOR { return tex2D(sBase, i.uv) * )" + k + R"(; }
technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    ID3DXEffect * effect = nullptr;
    if (FAILED(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                                &effect, nullptr)) ||
        !effect)
        std::abort();
    effect->Release();
}

bool tableWanted() {
    char const * value = std::getenv("EFFECT_CORPUS_TABLE");
    return value && *value;
}

char const * outcomeName(bool made) { return made ? "made" : "refused"; }

double secondsOf(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The child: after the warm-up, a new small effect and then the file, each
// made once. Prints "made|refused FILE_NS SMALL_NS COMPILES", COMPILES being
// the shaders the file's making compiled rather than found in the cache.
int childMain(char const * file) {
    IDirect3DDevice9 * device = headlessDevice();
    if (!device) return 2;
    makeSmallEffect(device, 1);
    auto start = Clock::now();
    makeSmallEffect(device, 2);
    double small = secondsOf(start);
    auto const before = platform::testing::d3dx9::shaderCompiles();
    start = Clock::now();
    bool made = make(device, file);
    double seconds = secondsOf(start);
    auto const after = platform::testing::d3dx9::shaderCompiles();
    std::printf("%s %lld %lld %llu\n", made ? "made" : "refused", static_cast<long long>(seconds * 1e9),
                static_cast<long long>(small * 1e9), after.compiled - before.compiled);
    std::fflush(stdout);
    return 0;
}

enum class Outcome { Made, Refused, Crashed, Hung, NotStarted };

struct FirstResult {
    Outcome outcome = Outcome::Crashed;
    double seconds = 0;
    double smallSeconds = 0;   // the new small effect before it
    unsigned long long compiles = 0;
};

// Runs this program as a child for one file, killing it after kChildSeconds.
FirstResult firstCreation(std::string const & file) {
    FirstResult result;
    int out[2];
    result.outcome = Outcome::NotStarted;
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string self = "/proc/self/exe";
    char * argv[] = {const_cast<char *>(self.c_str()), const_cast<char *>(kChildFlag), const_cast<char *>(file.c_str()),
                     nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    std::string text;
    auto deadline = Clock::now() + std::chrono::seconds(kChildSeconds);
    bool hung = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            hung = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    result.outcome = Outcome::Crashed;
    if (hung) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (hung) {
        result.outcome = Outcome::Hung;
        return result;
    }
    char word[16] = {};
    long long ns = 0, smallNs = 0;
    unsigned long long compiles = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%15s %lld %lld %llu", word, &ns, &smallNs, &compiles) != 4)
        return result;
    result.compiles = compiles;
    result.outcome = std::strcmp(word, "made") == 0 ? Outcome::Made : Outcome::Refused;
    result.seconds = ns * 1e-9;
    result.smallSeconds = smallNs * 1e-9;
    return result;
}

// Files that neither crashed nor hung in a child, found by the first-creation
// pass (run here if that benchmark was not).
std::vector<FirstResult> & lastFirstPass() {
    static std::vector<FirstResult> results;
    return results;
}

std::vector<std::string> safeFiles() {
    if (lastFirstPass().size() != files().size()) {
        lastFirstPass().clear();
        for (std::string const & f : files()) lastFirstPass().push_back(firstCreation(f));
    }
    std::vector<std::string> safe;
    for (size_t i = 0; i < files().size(); ++i)
        if (lastFirstPass()[i].outcome == Outcome::Made || lastFirstPass()[i].outcome == Outcome::Refused)
            safe.push_back(files()[i]);
    return safe;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double sum(std::vector<double> const & v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

std::string readAll(std::string const & file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Preprocessing alone, per file, seconds.
std::vector<double> preprocessTimes(std::vector<std::string> const & list) {
    std::vector<double> times;
    for (std::string const & f : list) {
        std::string text = readAll(f);
        auto start = Clock::now();
        auto out = platform::testing::d3dx9::preprocessEffectSource(text, macros().list.data(), f, false);
        benchmark::DoNotOptimize(out.count);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return times;
}

// The baseline's total over `list`, the least of a few runs.
double baselineTotal(std::vector<std::string> const & list) {
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        double total = sum(preprocessTimes(list));
        if (run == 0 || total < best) best = total;
    }
    return best;
}

std::string backendLabel() {
    IDirect3DDevice9 * device = headlessDevice();
    if (!device) return "no device";
    return d3d9::backendOf(device) == d3d9::BackendKind::OpenGL ? "OpenGL" : "reference";
}

// perFile: seconds per file; madeEach: whether it was made; baseline: the
// preprocessor's total over the same files; small: seconds for the small
// effect made the same way.
void report(benchmark::State & state, std::vector<double> const & perFile, std::vector<char> const & madeEach,
            double baseline, double small) {
    std::vector<double> madeOnly;
    for (size_t i = 0; i < perFile.size(); ++i)
        if (madeEach[i]) madeOnly.push_back(perFile[i]);
    state.counters["files"] = static_cast<double>(perFile.size());
    state.counters["made"] = static_cast<double>(madeOnly.size());
    state.counters["median_ms"] = median(perFile) * 1e3;
    state.counters["total_ms"] = sum(perFile) * 1e3;
    state.counters["made_median_ms"] = median(madeOnly) * 1e3;
    state.counters["made_total_ms"] = sum(madeOnly) * 1e3;
    state.counters["x_preprocess"] = baseline > 0 ? sum(perFile) / baseline : 0;
    state.counters["median_x_small"] = small > 0 ? median(perFile) / small : 0;
}

}  // namespace

static void BM_CorpusCreateFirst(benchmark::State & state) {
    if (skipWithoutFiles(state)) return;
    std::vector<std::vector<FirstResult>> runs;
    for (auto _ : state) {
        std::vector<FirstResult> run;
        double total = 0;
        for (std::string const & f : files()) {
            run.push_back(firstCreation(f));
            total += run.back().seconds;
        }
        state.SetIterationTime(total);
        runs.push_back(run);
        lastFirstPass() = run;
    }
    std::vector<double> perFile, small;
    std::vector<std::string> timed;
    std::vector<char> madeEach;
    int failed = 0;
    double compiles = 0;
    for (size_t i = 0; i < files().size(); ++i) {
        Outcome outcome = runs.front()[i].outcome;
        if (outcome == Outcome::NotStarted) {
            state.SkipWithError("no child process could be started");
            return;
        }
        compiles += static_cast<double>(runs.front()[i].compiles);
        if (outcome == Outcome::Crashed || outcome == Outcome::Hung) {
            ++failed;
            std::fprintf(stderr, "%s: %s in its process\n", files()[i].c_str(),
                         outcome == Outcome::Hung ? "hung" : "crashed");
            continue;
        }
        madeEach.push_back(outcome == Outcome::Made);
        std::vector<double> each;
        for (auto const & run : runs) {
            each.push_back(run[i].seconds);
            small.push_back(run[i].smallSeconds);
        }
        perFile.push_back(median(each));
        timed.push_back(files()[i]);
        if (tableWanted())
            std::fprintf(stderr, "first\t%s\t%s\t%.3f\t%llu\n", files()[i].c_str(),
                         outcomeName(outcome == Outcome::Made), perFile.back() * 1e3, runs.front()[i].compiles);
    }
    report(state, perFile, madeEach, baselineTotal(timed), median(small));
    state.counters["crashed_or_hung"] = failed;
    state.counters["shader_compiles"] = compiles;
    state.SetLabel(backendLabel());
}
BENCHMARK(BM_CorpusCreateFirst)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_CorpusPreprocessBaseline(benchmark::State & state) {
    if (skipWithoutFiles(state)) return;
    std::vector<std::string> const & list = files();
    std::vector<std::vector<double>> runs;
    for (auto _ : state) runs.push_back(preprocessTimes(list));
    std::vector<double> perFile(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<double> each;
        for (auto const & run : runs) each.push_back(run[i]);
        perFile[i] = median(each);
    }
    state.counters["files"] = static_cast<double>(list.size());
    state.counters["median_ms"] = median(perFile) * 1e3;
    state.counters["total_ms"] = sum(perFile) * 1e3;
}
BENCHMARK(BM_CorpusPreprocessBaseline)->Unit(benchmark::kMillisecond);

static void BM_CorpusCreateRepeated(benchmark::State & state) {
    if (skipWithoutFiles(state)) return;
    std::vector<std::string> const list = safeFiles();
    IDirect3DDevice9 * device = headlessDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    makeSmallEffect(device, 1);
    unsigned long long compiles = 0;
    std::vector<double> perFile(list.size()), small;
    std::vector<char> madeEach(list.size());
    for (auto _ : state) {
        double total = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            // Right after its own first making: more files than the cache
            // holds would otherwise push each other's shaders out.
            make(device, list[i]);
            auto const before = platform::testing::d3dx9::shaderCompiles().compiled;
            auto start = Clock::now();
            madeEach[i] = make(device, list[i]);
            double seconds = secondsOf(start);
            compiles += platform::testing::d3dx9::shaderCompiles().compiled - before;
            perFile[i] += seconds;
            total += seconds;
        }
        // The small effect takes a fraction of a millisecond: many samples.
        for (int k = 0; k < 50; ++k) {
            auto start = Clock::now();
            makeSmallEffect(device, 1);
            small.push_back(secondsOf(start));
        }
        state.SetIterationTime(total);
    }
    for (double & t : perFile) t /= static_cast<double>(state.iterations());
    if (tableWanted())
        for (size_t i = 0; i < list.size(); ++i)
            std::fprintf(stderr, "repeated\t%s\t%s\t%.3f\t\n", list[i].c_str(), outcomeName(madeEach[i]),
                         perFile[i] * 1e3);
    report(state, perFile, madeEach, baselineTotal(list), median(small));
    // Compiles per pass over the files while timed: 0 when the cache answered.
    state.counters["shader_compiles"] = static_cast<double>(compiles) / static_cast<double>(state.iterations());
    state.SetLabel(backendLabel());
}
// A set number of passes: each is long, and the table is written once.
BENCHMARK(BM_CorpusCreateRepeated)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char ** argv) {
    // OpenGL, as a game gets it, unless the environment chooses.
    char const * backend = std::getenv("PLATFORM_D3D9_BACKEND");
    if (!backend || !*backend) d3d9::setBackendChoice(d3d9::BackendChoice::OpenGL);
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return childMain(argv[2]);
    if (files().empty())
        std::fprintf(stderr, "EFFECT_CORPUS_DIR is unset or names no directory with .fx files: nothing to measure\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
