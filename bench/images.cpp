// Loading the common texture files: a 2048 x 2048 DXT5 DDS with its mip
// chain (decoded, and loaded into a texture as the texture cache does), a
// 1024 x 1024 PNG and a 2048 x 2048 JPG, the last beside libjpeg decoding
// the same file on its own. Throughput counts file bytes.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include "d3dx9/image/image.h"
#include "platform/testing.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
// The Windows types above already name INT32 and INT16, as X11's headers
// do; libjpeg leaves them alone for those.
#define XMD_H
#include <jpeglib.h>

namespace img = platform::d3dx9::image;

namespace {

// Side of the JPG picture, shared by jpgFile and the libjpeg baseline so that the baseline's
// buffer of jpgSide * jpgSide * 4 bytes holds every decoded row.
std::uint32_t const jpgSide = 2048;

// A picture with detail, so PNG compresses it about as well as a photograph.
std::vector<std::uint32_t> picture(std::uint32_t side) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    // The fixed seed makes every call produce the same pixels, so each run reads the same files.
    unsigned seed = 12345;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Five bits from the upper half of the seed, a noise value from 0 to 31.
            std::uint32_t const noise = (seed >> 16) & 0x1f;
            // Opaque alpha; red is x plus noise, green is 3y plus noise, blue is x xor y, each
            // wrapped to a byte: at x = 2, y = 1 with noise 4 this gives red 6, green 7, blue 3.
            pixels[static_cast<std::size_t>(y) * side + x] =
                0xff000000u | (((x + noise) & 0xff) << 16) | (((y * 3 + noise) & 0xff) << 8) | ((x ^ y) & 0xff);
        }
    return pixels;
}

std::vector<std::uint8_t> const & ddsFile() {
    // Built once on the first call, which each benchmark makes before its timed loop, so encoding
    // the file is never timed.
    static std::vector<std::uint8_t> const file = [] {
        std::uint32_t const side = 2048;
        img::Image image;
        image.format = img::format::DXT5;
        image.width = image.height = side;
        // Only the full-size level is pushed here; generateMips then adds the smaller levels to
        // the image before it is written.
        image.levels.push_back(img::fromArgb(img::format::DXT5, picture(side).data(), side, side));
        img::generateMips(image, 0);
        return img::writeImage(image, img::FileFormat::DDS);
    }();
    return file;
}

std::vector<std::uint8_t> const & pngFile() {
    static std::vector<std::uint8_t> const file = [] {
        std::uint32_t const side = 1024;
        img::Image image;
        image.format = img::format::X8R8G8B8;
        image.width = image.height = side;
        // A single level with no mips, as X8R8G8B8, so the PNG reader decodes only the 1024 x 1024
        // pixels.
        image.levels.push_back(img::fromArgb(image.format, picture(side).data(), side, side));
        return img::writeImage(image, img::FileFormat::PNG);
    }();
    return file;
}

// A photograph-like picture: smooth shading, as most textures that are kept
// as JPG are.
std::vector<std::uint8_t> const & jpgFile() {
    static std::vector<std::uint8_t> const file = [] {
        std::uint32_t const side = jpgSide;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
        // Gradients across the whole side: at x = 1024 of 2048, red is 1024 * 255 / 2048 = 127;
        // blue runs up to (4094 * 127) / 2048 = 253.
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x)
                pixels[static_cast<std::size_t>(y) * side + x] =
                    0xff000000u | ((x * 255 / side) << 16) | ((y * 255 / side) << 8) | (((x + y) * 127 / side) & 0xff);
        img::Image image;
        image.format = img::format::X8R8G8B8;
        image.width = image.height = side;
        image.levels.push_back(img::fromArgb(image.format, pixels.data(), side, side));
        return img::writeImage(image, img::FileFormat::JPG);
    }();
    return file;
}

void readFile(benchmark::State & state, std::vector<std::uint8_t> const & file) {
    for (auto _ : state) {
        // The whole file is decoded each iteration; DoNotOptimize on the levels keeps the decode
        // from being dropped.
        img::Image image = img::readImage(file.data(), file.size());
        benchmark::DoNotOptimize(image.levels.data());
    }
    // Throughput is counted in file bytes, not decoded bytes, so the formats are compared by the
    // size of what is read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void BM_ReadDxt5Dds2048(benchmark::State & state) { readFile(state, ddsFile()); }
void BM_ReadPng1024(benchmark::State & state) { readFile(state, pngFile()); }
void BM_ReadJpg2048(benchmark::State & state) { readFile(state, jpgFile()); }

// The baseline of the JPG reader: libjpeg alone, decoding to the same 32-bit
// rows into a buffer that is already there.
void BM_LibjpegAloneJpg2048(benchmark::State & state) {
    std::vector<std::uint8_t> const & file = jpgFile();
    std::vector<std::uint8_t> pixels(std::size_t{jpgSide} * jpgSide * 4);
    for (auto _ : state) {
        // The decompressor is created and destroyed inside the loop, so its setup is timed along
        // with the decode.
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        // JCS_EXT_BGRX gives 4 bytes per pixel, matching the 32-bit rows of the buffer.
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Each row lands at its scanline times the row size: scanline 10 starts at 10 * 2048 *
            // 4 = 81,920 bytes.
            JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * jpgSide * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void BM_CreateTextureFromDxt5Dds2048(benchmark::State & state) {
    // The frame log is off so recording calls does not add to the timed texture creation.
    platform::testing::d3d9::setFrameLogEnabled(false);
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    pp.Windowed = TRUE;
    IDirect3DDevice9 * device = nullptr;
    // Without a hardware device the benchmark reports an error and returns before its loop.
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<std::uint8_t> const & file = ddsFile();
    for (auto _ : state) {
        IDirect3DTexture9 * texture = nullptr;
        // D3DX_DEFAULT sizes and mip count are taken from the file, so the whole chain is loaded
        // into a managed texture.
        if (FAILED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()),
                                                       D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                       D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                       nullptr, &texture))) {
            state.SkipWithError("texture creation failed");
            // Ends the loop after the first failure; the bytes counted still follow the iterations
            // run.
            break;
        }
        texture->Release();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    // The device is released before the Direct3D object that made it.
    device->Release();
    d3d->Release();
}

}  // namespace

BENCHMARK(BM_ReadDxt5Dds2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTextureFromDxt5Dds2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpg2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAloneJpg2048)->Unit(benchmark::kMillisecond);
