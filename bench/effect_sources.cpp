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
// Shaders a hostile source may hold, each at two sizes or more so that the
// growth shows: the rewrites of shader text before the front end (chained
// and nested swizzles, constructors, casts, flat lists, annotations before
// lists, matrices of one row), and what the compile is asked to do (calls
// nested deep, shader arrays of many compiles, many long strings). Each is
// made within a few seconds, with an error or the effect.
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

namespace {

// An effect whose pixel shader is `PS`, after `head`.
std::string pixelEffect(std::string const & head) {
    return head + "\ntechnique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
}

// `piece` as often as fits in `bytes`.
std::string fill(std::string const & piece, size_t bytes) { return repeated(piece, bytes / piece.size()); }

// `open` as often as fits in `bytes` with as many `close`, `middle` between.
std::string nest(std::string const & open, std::string const & middle, std::string const & close, size_t bytes) {
    size_t const count = bytes / (open.size() + close.size());
    return repeated(open, count) + middle + repeated(close, count);
}

// Made once for each size by `make`.
template <class Make>
std::string const & once(benchmark::State const & state, Make make) {
    static std::map<int64_t, std::string> made;
    std::string & text = made[state.range(0)];
    if (text.empty()) text = make(static_cast<size_t>(state.range(0)));
    return text;
}

// Records whether the effect was made ("made": 1 or 0) instead of expecting
// one or the other, with the start of the message as the label: a bound may
// refuse what is made today.
void runEither(benchmark::State & state, std::string const & text) {
    double peak = 0;
    bool made = false;
    std::string message;
    for (auto _ : state) {
        resetPeak();
        ID3DXEffect * effect = nullptr;
        ID3DXBuffer * errors = nullptr;
        HRESULT const hr = D3DXCreateEffect(headlessDevice(), text.data(), static_cast<UINT>(text.size()), nullptr,
                                            nullptr, 0, nullptr, &effect, &errors);
        made = SUCCEEDED(hr);
        if (errors) {
            message = static_cast<char const *>(errors->GetBufferPointer());
            errors->Release();
        }
        if (effect) effect->Release();
        peak = std::max(peak, peakMiB());
    }
    message = message.substr(0, std::min(message.find('\n'), size_t(100)));
    std::replace(message.begin(), message.end(), ',', ';');   // the label stays one field of a CSV line
    state.SetLabel(message);
    state.counters["peak_MiB"] = peak;
    state.counters["made"] = made ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

}  // namespace

// M._m00_m11._m00_m11...: each element repeats the expression before it.
static void BM_ShaderChainedMatrixSwizzles(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4x4 M;\nfloat4 PS() : COLOR { return M" + fill("._m00_m11", bytes) +
                                     ".xyxy; }");
              }));
}
BENCHMARK(BM_ShaderChainedMatrixSwizzles)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// {float4({float4(...)})}: constructors, each at a statement's start.
static void BM_ShaderNestedConstructors(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4 PS() : COLOR {" + nest("{float4(", "1", ")}", bytes) + " return 0; }");
              }));
}
BENCHMARK(BM_ShaderNestedConstructors)->Arg(64 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// `x > = {}` over and over: an annotation's end before a list, without a start.
static void BM_ShaderListsAfterAngleBrackets(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4 PS() : COLOR { float4 x = 0;" + fill(" x > = {}", bytes) +
                                     " return x; }");
              }));
}
BENCHMARK(BM_ShaderListsAfterAngleBrackets)->Arg(64 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// a[a[a[...]]].
static void BM_ShaderNestedIndexing(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float a[4];\nfloat4 PS() : COLOR { return " + nest("a[", "0", "]", bytes) + "; }");
              }));
}
BENCHMARK(BM_ShaderNestedIndexing)->Arg(16 * kKiB)->Arg(256 * kKiB)->Unit(benchmark::kMillisecond);

// ((((M)._m00_m11)._m00_m11)...).
static void BM_ShaderNestedSwizzles(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4x4 M;\nfloat4 PS() : COLOR { return " + nest("(", "M", ")._m00_m11", bytes) +
                                     ".xyxy; }");
              }));
}
BENCHMARK(BM_ShaderNestedSwizzles)->Arg(64 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// c = (float[4])(c = (float[4])(...)): casts of vectors to arrays, nested.
static void BM_ShaderNestedArrayCasts(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4 V;\nfloat4 PS() : COLOR { float c[4] = (float[4])(" +
                                     nest("c = (float[4])(", "V", ")", bytes) + "); return c[0]; }");
              }));
}
BENCHMARK(BM_ShaderNestedArrayCasts)->Arg(64 * kKiB)->Arg(kMiB + 100 * kKiB)->Unit(benchmark::kMillisecond);

// static float1x2 g0, g1, ...: matrices of one row, each declarator a
// declaration of its own.
static void BM_ShaderOneRowMatrices(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  std::string names;
                  for (size_t i = 0; names.size() < bytes; ++i) names += (i ? ", g" : "g") + std::to_string(i);
                  return pixelEffect("static float1x2 " + names +
                                     ";\nfloat4 PS() : COLOR { return float4(g0, g1._12_11); }");
              }));
}
BENCHMARK(BM_ShaderOneRowMatrices)->Arg(16 * kKiB)->Arg(64 * kKiB)->Arg(256 * kKiB)->Unit(benchmark::kMillisecond);

// a += M._m00_m11_m22_m33; over and over.
static void BM_ShaderFlatMatrixSwizzles(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4x4 M;\nfloat4 PS() : COLOR { float4 a = 0;" +
                                     fill(" a += M._m00_m11_m22_m33;", bytes) + " return a; }");
              }));
}
BENCHMARK(BM_ShaderFlatMatrixSwizzles)->Arg(16 * kKiB)->Arg(64 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// c = (float[4])V; over and over.
static void BM_ShaderFlatArrayCasts(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4 V;\nfloat4 PS() : COLOR { float c[4] = (float[4])V;" +
                                     fill(" { float d[4] = (float[4])V; c[1] += d[2]; }", bytes) +
                                     " return c[1]; }");
              }));
}
BENCHMARK(BM_ShaderFlatArrayCasts)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(kMiB)->Unit(benchmark::kMillisecond);

// A few hundred bytes: a macro that doubles a chain of swizzles up to
// 2^N of them (2^(N+1) tokens), used 64 times.
static void BM_ShaderSwizzlesOfAMacro(benchmark::State & state) {
    runEither(state, once(state, [](size_t doublings) {
                  std::string text = "#define S0 ._m00_m11\n";
                  for (size_t i = 1; i <= doublings; ++i)
                      text += "#define S" + std::to_string(i) + " S" + std::to_string(i - 1) + " S" +
                              std::to_string(i - 1) + "\n";
                  std::string const use = " a.xy += M S" + std::to_string(doublings) + ";";
                  return pixelEffect(text + "float4x4 M;\nfloat4 PS() : COLOR { float4 a = 0;" + repeated(use, 64) +
                                     " return a; }");
              }));
}
BENCHMARK(BM_ShaderSwizzlesOfAMacro)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

// f0 calls f1, which calls f2, ...: the compile follows the chain.
static void BM_ShaderCallChain(benchmark::State & state) {
    runEither(state, once(state, [](size_t count) {
                  std::string text = "float f" + std::to_string(count) + "(float x) { return x; }\n";
                  for (size_t i = count; i-- > 0;)
                      text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i + 1) +
                              "(x) + 1; }\n";
                  return pixelEffect(text + "float4 PS() : COLOR { return f0(0); }");
              }));
}
BENCHMARK(BM_ShaderCallChain)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A shader array of distinct compiles, chosen by a parameter.
static void BM_ShaderArrayOfCompiles(benchmark::State & state) {
    runEither(state, once(state, [](size_t count) {
                  std::string text = "int Index;\nfloat4 PS(uniform float k) : COLOR { return k; }\nPixelShader ps[" +
                                     std::to_string(count) + "] = {";
                  for (size_t i = 0; i < count; ++i)
                      text += (i ? ", compile ps_2_0 PS(" : "compile ps_2_0 PS(") + std::to_string(i) + ")";
                  return text + "};\ntechnique T { pass P { PixelShader = (ps[Index]); } }\n";
              }));
}
BENCHMARK(BM_ShaderArrayOfCompiles)->Arg(64)->Arg(512)->Arg(65536)->Unit(benchmark::kMillisecond);

// string yN = S; for N strings, where S is a 1 MiB string with an escape.
static void BM_ShaderManyLongStrings(benchmark::State & state) {
    runEither(state, once(state, [](size_t count) {
                  std::string text = "#define S \"\\n" + std::string(size_t(1) << 20, 'a') + "\"\n";
                  for (size_t i = 0; i < count; ++i) text += "string y" + std::to_string(i) + " = S;\n";
                  return text;
              }));
}
BENCHMARK(BM_ShaderManyLongStrings)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

// ((((...V...)))) a million deep.
static void BM_ShaderNestedParentheses(benchmark::State & state) {
    runEither(state, once(state, [](size_t bytes) {
                  return pixelEffect("float4 V;\nfloat4 PS() : COLOR { return " + nest("(", "V", ")", bytes) + "; }");
              }));
}
BENCHMARK(BM_ShaderNestedParentheses)->Arg(256 * kKiB)->Arg(2 * kMiB)->Unit(benchmark::kMillisecond);
