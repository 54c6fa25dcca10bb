// Reading a compressed animation-set file of about 20 MB, beside zlib's
// inflate alone on the same payload. Rates are of inflated payload bytes.
#include "brelix/anim_reader.h"
#include "brelix/anim_writer.h"
#include "brelix/magic_file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The file is made once per run and removed at exit.
struct Fixture {
    // The process id in the name keeps concurrent runs from sharing one file.
    std::string path = "/tmp/bench_brelix_" + std::to_string(getpid()) + ".bin";
    std::string compressed;  // the file after its magic
    // Stays 0 until the constructor's first inflate, which makes that first inflateAll call fall
    // back to its 64 MiB buffer.
    size_t payloadBytes = 0;

    Fixture() {
        brelix::anim_character_set set;
        std::unique_ptr<brelix::anim_character> character(new brelix::anim_character);
        std::unique_ptr<brelix::anim_hierarchy> skeleton(new brelix::anim_hierarchy("skeleton"));
        // 64 nodes in a single chain, each the parent of the next.
        for (int i = 0; i < 64; ++i) {
            skeleton->nodes().emplace_back();
            skeleton->nodes().back().name = "bone" + std::to_string(i);
            if (i + 1 < 64) skeleton->nodes().back().children.push_back(i + 1);
        }
        skeleton->link_parents();
        character->add_hierarchy(std::move(skeleton));
        // 50 clips × 50 bundles × 5 tracks, each with 100 keys and 300 values, come to 5,000,000
        // floats or 20,000,000 bytes before compression. Bundles cover only bones 0 to 49 of the
        // 64.
        for (int c = 0; c < 50; ++c) {
            std::unique_ptr<brelix::anim_clip> clip(new brelix::anim_clip);
            clip->set_length(4.0f);
            for (int b = 0; b < 50; ++b) {
                std::unique_ptr<brelix::anim_bundle> bundle(new brelix::anim_bundle);
                for (char const * name : {"translateX", "translateY", "scaleX", "rotateY", "vecQuat"}) {
                    std::unique_ptr<std::vector<float>> keys(new std::vector<float>);
                    std::unique_ptr<std::vector<float>> values(new std::vector<float>);
                    for (int k = 0; k < 100; ++k) {
                        keys->push_back(k * 0.04f);
                        for (int v = 0; v < 3; ++v) values->push_back(std::sin(0.37f * k + 1.3f * v + c + 0.1f * b));
                    }
                    brelix::anim_bundle::float_knots track;
                    track.keys = clip->adopt(std::move(keys));
                    track.values = clip->adopt(std::move(values));
                    track.stride = 3;
                    bundle->add_float_track(name, track);
                }
                clip->add_bundle("bone" + std::to_string(b), std::move(bundle));
            }
            character->add_clip("clip" + std::to_string(c), std::move(clip));
        }
        set.add("hero", std::move(character));
        brelix::anim_writer(brelix::open_output_file(path, brelix::compressed_file)).write_set(set);

        std::ifstream in(path, std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Drops the 4 bytes ahead of the zlib stream, so compressed starts at the stream itself.
        compressed = file.substr(4);
        // payloadBytes is still 0 here, so this inflate runs into the 64 MiB buffer; its total_out
        // becomes the exact buffer size for every later call.
        payloadBytes = inflateAll().size();
    }
    ~Fixture() { std::remove(path.c_str()); }

    std::vector<unsigned char> inflateAll() const {
        // 64u << 20 is 67,108,864 bytes. A payload larger than the buffer would be cut at the
        // buffer's size.
        std::vector<unsigned char> out(payloadBytes ? payloadBytes : 64u << 20);
        z_stream zip{};
        inflateInit(&zip);
        zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
        zip.avail_in = static_cast<uInt>(compressed.size());
        zip.next_out = out.data();
        zip.avail_out = static_cast<uInt>(out.size());
        // All input and output space is supplied at once, so a single Z_FINISH call inflates the
        // whole stream. The result is the first total_out bytes.
        inflate(&zip, Z_FINISH);
        out.resize(zip.total_out);
        inflateEnd(&zip);
        return out;
    }
};

Fixture const & fixture() {
    // Built on the first benchmark's first call, outside its timed loop; the destructor at exit
    // deletes the file.
    static Fixture const instance;
    return instance;
}

void BM_ReadCompressedAnimationSet(benchmark::State & state) {
    Fixture const & f = fixture();
    for (auto _ : state) {
        brelix::anim_character_set set;
        // The file is opened anew each iteration, so opening, inflating and parsing are all timed.
        brelix::anim_reader reader(brelix::open_input_file(f.path));
        reader.verbose = false;
        reader.read_set(set);
        benchmark::DoNotOptimize(set.characters().data());
    }
    // Rates count inflated payload bytes rather than file bytes, so the two benchmarks' rates
    // compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.payloadBytes));
}
BENCHMARK(BM_ReadCompressedAnimationSet)->Unit(benchmark::kMillisecond);

void BM_InflateSamePayload(benchmark::State & state) {
    Fixture const & f = fixture();
    for (auto _ : state) {
        // Each iteration also allocates a fresh buffer of payloadBytes.
        std::vector<unsigned char> payload = f.inflateAll();
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.payloadBytes));
}
BENCHMARK(BM_InflateSamePayload)->Unit(benchmark::kMillisecond);

}  // namespace
