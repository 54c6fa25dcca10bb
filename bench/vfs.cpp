// Reading every file of a 64 MiB volume, plain and enciphered, beside the
// two stages alone: zlib's inflate over the same stored data and the block
// cipher over the same number of bytes. Throughput counts volume bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/vfs/BlowOFStream.h"
#include "engine/resource/vfs/Blowfish.h"
#include "engine/resource/vfs/KeyMaterial.h"
#include "engine/resource/vfs/Volume.h"

namespace {

// The volume's target size: the file count is this divided by the stored size, rounded down, so
// the volume holds at most 64 MiB of stored data.
std::size_t const kVolumeBytes = 64u << 20;
std::size_t const kFileBytes = 256u << 10;
char const kKey[] = "benchmark key";

// One 256 KiB file content (4 bits of entropy a byte, about 2:1 in zlib),
// compressed once and stored as every file of the volume.
struct Fixture {
    // The scratch directory made by mkdtemp; it is also the process's working directory while the
    // benchmarks run.
    std::filesystem::path dir;
    std::string stored;
    int files = 0;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_vfs_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so pattern names
        // the created directory afterwards; if it fails, the process ends.
        if (!mkdtemp(&pattern[0]))
            std::abort();
        dir = pattern;
        std::filesystem::current_path(dir); // opening a volume writes debug.log here

        std::string content(kFileBytes, '\0');
        unsigned seed = 12345;
        for (char & c : content) {
            // A linear congruential step; bits 16 to 19 pick one of 16 letters, 'a' to 'p'.
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('a' + ((seed >> 16) & 15));
        }
        uLongf length = compressBound(static_cast<uLong>(content.size()));
        stored.resize(length);
        compress(reinterpret_cast<Bytef *>(&stored[0]), &length, reinterpret_cast<Bytef const *>(content.data()),
                 static_cast<uLong>(content.size()));
        // compressBound sized the buffer for the worst case; this cuts it to what compress wrote.
        stored.resize(length);
        // For example, a stored size of 131,072 bytes gives 512 files; any remainder of the 64 MiB
        // is left out.
        files = static_cast<int>(kVolumeBytes / stored.size());

        std::string table;
        for (int i = 0; i < files; ++i)
            table += std::to_string(kFileBytes) + "\n" + std::to_string(stored.size()) + "\nf" + std::to_string(i) + "\n";
        // The end mark, then the gap byte that separates the table from the stored streams.
        table += "|";
        table += '\0';

        std::ofstream plain("plain.vfs", std::ios::binary);
        plain << table;
        for (int i = 0; i < files; ++i)
            plain << stored;
        plain.close();

        vfs::CBlowOFStream keyed;
        keyed.open("keyed.vfs");
        keyed.setKey(kKey);
        keyed.write(table.c_str()); // stops at the gap byte
        // Puts that gap byte, so the keyed volume enciphers the same bytes that plain.vfs holds.
        keyed.put(0);
        for (int i = 0; i < files; ++i)
            for (char c : stored)
                keyed.put(static_cast<unsigned char>(c));
        keyed.close();
    }
    ~Fixture() {
        std::error_code ignored;
        // Steps out before removing, because the directory is still the working directory.
        std::filesystem::current_path(dir.parent_path(), ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    std::int64_t volumeBytes() const { return static_cast<std::int64_t>(files) * static_cast<std::int64_t>(stored.size()); }
};

// Built once, by whichever benchmark runs first, and shared by all; its constructor moves the
// working directory, so the relative volume paths resolve inside it.
Fixture & fixture() {
    static Fixture f;
    return f;
}

void readAll(benchmark::State & state, char const * path, char const * key) {
    Fixture & f = fixture();
    // Opened once, outside the timed loop, so only the reads are measured.
    auto volume = vfs::openVolume(path, key);
    for (auto _ : state)
        for (int i = 0; i < f.files; ++i)
            benchmark::DoNotOptimize(volume->readFile("f" + std::to_string(i)));
    // Counts stored volume bytes, not the unpacked 256 KiB of each file.
    state.SetBytesProcessed(state.iterations() * f.volumeBytes());
}

void BM_ReadVolumePlain(benchmark::State & state) { readAll(state, "plain.vfs", ""); }
void BM_ReadVolumeEnciphered(benchmark::State & state) { readAll(state, "keyed.vfs", kKey); }

void BM_InflateOnly(benchmark::State & state) {
    Fixture & f = fixture();
    std::vector<unsigned char> out(kFileBytes);
    for (auto _ : state)
        for (int i = 0; i < f.files; ++i) {
            uLongf length = static_cast<uLongf>(out.size());
            // Inflates the same stream files times into one reused buffer: readAll's work without
            // the volume.
            uncompress(out.data(), &length, reinterpret_cast<Bytef const *>(f.stored.data()),
                       static_cast<uLong>(f.stored.size()));
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(state.iterations() * f.volumeBytes());
}

void BM_DecipherOnly(benchmark::State & state) {
    // Deciphering in place means each iteration works on the previous one's output.
    std::vector<unsigned char> data(kVolumeBytes, 0x5a);
    vfs::CBlowfish cipher;
    cipher.setVolumeKey(vfs::keyMaterial(kKey));
    for (auto _ : state) {
        // Eight-byte blocks: 64 MiB gives 8,388,608 blocks an iteration.
        cipher.decipherBlocks(data.data(), data.size() / 8);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

} // namespace

BENCHMARK(BM_ReadVolumePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVolumeEnciphered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecipherOnly)->Unit(benchmark::kMillisecond);
