// Running a configuration script of 2,000 records, each built through the
// bound parameter classes the way the game's scripts fill them.
#include "engine/app/GameAppParams.h"
#include "engine/lua/LuaConfig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

namespace {

int const kRecords = 2000;

std::string writeScript() {
    // The process id in the name keeps runs started at the same time from writing the same file.
    std::string const path = (std::filesystem::temp_directory_path() /
                              ("lua_config_bench_" + std::to_string(::getpid()) + ".lua"))
                                 .string();
    std::ofstream out(path, std::ios::trunc);
    out << "local records = {}\n";
    // Each record is its own block with a local p, its values varying with i: at i = 1300 the
    // width is 640 + 20 = 660 and the height 480 + 580 = 1060.
    for (int i = 0; i < kRecords; ++i) {
        out << "do local p = ApplicationParams()\n"
            << "  p.title = 'record " << i << "' p.width = " << 640 + i % 1280 << " p.height = " << 480 + i % 720
            << " p.windowed = " << (i % 2 ? "true" : "false") << "\n"
            << "  p.texturePrefix = 'texture/set" << i % 16 << "/' p.renderToFileDeltaTime = " << 0.01 * (i % 10)
            << "\n"
            << "  p.appOptions.enableGrass = " << (i % 3 ? "true" : "false") << " p.appOptions.treeK = " << 0.5 + (i % 4) * 0.25
            << "\n"
            << "  records[#records + 1] = p end\n";
    }
    // The script ends by returning the table of all 2,000 records.
    out << "return records\n";
    return path;
}

void BM_ExecuteRecordScript(benchmark::State & state) {
    CLuaConfig * config = CLuaConfig::createInstance();
    std::string const path = writeScript();
    for (auto _ : state) {
        // The script is run each iteration; one value is popped after each run, and DoNotOptimize
        // keeps that popped value in use.
        config->exec("!" + path);
        benchmark::DoNotOptimize(config->pop());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    // The script file is deleted once timing is over.
    std::remove(path.c_str());
}
BENCHMARK(BM_ExecuteRecordScript)->Unit(benchmark::kMillisecond);

}  // namespace
