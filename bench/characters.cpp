// Building a skinned character of 60 bones and 20,000 faces from an X file
// on disk, text and binary, through the character builder (file reading,
// skin loading, conversion into palette combinations). Rates are faces.
#include "support/xfile_writer.h"

#include "engine/resource/BonedCharacter.h"
#include "engine/resource/xfile/BonedCharacterBuilder.h"
#include "support/headless_device.h"

#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

int const kBones = 60;
int const kQuads = 10000;  // two faces each


std::string boneName(int k) { return "Bone" + std::to_string(k); }

// A strip of quads; vertex column c held by bones c % 60 and (c + 1) % 60,
// under a chain of 60 bone frames.
std::vector<xwrite::Object> characterFile() {
    std::vector<xwrite::Vertex> vertices;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<xwrite::Bone> bones(kBones);
    for (int k = 0; k < kBones; ++k) bones[k].name = boneName(k);
    for (int c = 0; c <= kQuads; ++c)
        for (int y = 0; y < 2; ++y) {
            uint32_t const v = static_cast<uint32_t>(vertices.size());
            vertices.push_back({static_cast<float>(c) * 0.01f, static_cast<float>(y), 0.0f});
            bones[c % kBones].vertices.push_back(v);
            bones[c % kBones].weights.push_back(0.7f);
            bones[(c + 1) % kBones].vertices.push_back(v);
            bones[(c + 1) % kBones].weights.push_back(0.3f);
        }
    for (uint32_t c = 0; c < kQuads; ++c) {
        faces.push_back({2 * c, 2 * c + 1, 2 * c + 3});
        faces.push_back({2 * c, 2 * c + 3, 2 * c + 2});
    }
    xwrite::Object chain = xwrite::frame(boneName(kBones - 1));
    for (int k = kBones - 2; k >= 0; --k)
        chain = xwrite::frame(boneName(k), {xwrite::frameMatrix(xwrite::translation(0, 1, 0)), chain});
    return {xwrite::frame("Scene_Root", {chain, xwrite::frame("Body", {xwrite::mesh("body", vertices, faces, bones)})})};
}

// The two files, written once per run and removed at exit.
struct Files {
    std::string text = "/tmp/bench_character_" + std::to_string(getpid()) + "_text.x";
    std::string binary = "/tmp/bench_character_" + std::to_string(getpid()) + "_binary.x";
    Files() {
        auto const objects = characterFile();
        std::ofstream(text, std::ios::binary) << xwrite::textFile(objects);
        std::ofstream(binary, std::ios::binary) << xwrite::binaryFile(objects);
    }
    ~Files() {
        std::remove(text.c_str());
        std::remove(binary.c_str());
    }
};

Files & files() {
    static Files instance;
    return instance;
}

void build(benchmark::State & state, std::string const & path) {
    for (auto _ : state) {
        CBonedCharacterBuilder builder(path, *headlessDevice());
        builder.build();
        CBonedCharacter * character = builder.takeBonedCharacter();
        if (!character || !character->isValid()) {
            state.SkipWithError("the character did not build");
            if (character) character->release();
            break;
        }
        benchmark::DoNotOptimize(character->getBoneCombsCount());
        character->release();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kQuads);
}

void BM_BuildCharacterFromTextFile(benchmark::State & state) { build(state, files().text); }
void BM_BuildCharacterFromBinaryFile(benchmark::State & state) { build(state, files().binary); }

BENCHMARK(BM_BuildCharacterFromTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCharacterFromBinaryFile)->Unit(benchmark::kMillisecond);

}  // namespace
