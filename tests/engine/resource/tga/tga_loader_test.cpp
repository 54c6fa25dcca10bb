// The TGA loader as the game uses it: pixels of an image file read on the
// processor, shared between copies, with clear errors.
#include "support/channel_capture.h"
#include "support/device_fixture.h"
#include "support/temp_dir.h"

#include "engine/BaseError.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/TGALoader.h"
#include "engine/resource/VFSBundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace t = platform::testing::d3d9;

// An uncompressed true-colour TGA of width x height, pixels given top row
// first as A8R8G8B8, stored in the file's own row order and depth.
std::string tgaFile(int width, int height, int depth, bool topDown, std::vector<std::uint32_t> const & pixels) {
    // This builds the 18-byte TGA header. Byte 2 set to 2 marks an uncompressed true-colour image,
    // and bytes 12 to 15 hold the width and height little-endian. Byte 16 holds the bits per
    // pixel. The descriptor in byte 17 gives 8 alpha bits for 32-bit images and sets 0x20 for a
    // top-down origin.
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>(width & 0xff);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xff);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(depth);
    file[17] = static_cast<char>((depth == 32 ? 8 : 0) | (topDown ? 0x20 : 0));
    // Rows are written in the file's order. A bottom-up file starts with the image's last row, so
    // y maps each file row back to the top-first input.
    for (int row = 0; row < height; ++row) {
        int const y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            std::uint32_t const p = pixels[static_cast<size_t>(y * width + x)];
            // Each pixel is stored as B, G, R, then A for 32-bit images, which is the A8R8G8B8
            // value's low byte first.
            file += static_cast<char>(p);
            file += static_cast<char>(p >> 8);
            file += static_cast<char>(p >> 16);
            if (depth == 32) file += static_cast<char>(p >> 24);
        }
    }
    return file;
}

// Copies four bytes per pixel, as the loader reports bytesPerPixel 4 for both the 24-bit and
// 32-bit files tested.
std::vector<std::uint32_t> pixelsOf(CTGALoader const & loader) {
    CTGALoader::STGA const info = loader.getInfo();
    std::vector<std::uint32_t> pixels(static_cast<size_t>(info.width * info.height));
    std::memcpy(pixels.data(), loader.getData(), pixels.size() * 4);
    return pixels;
}

class TgaLoader : public d3dtest::DeviceTest {
protected:
    // The loader takes its device from the texture cache, so a cache is created here. baseline
    // counts the device objects after that, so tests see only what loads add.
    void SetUp() override {
        d3dtest::DeviceTest::SetUp();
        CVFSBundle::init("");
        CTextureBundle::init(*device, "", "");
        baseline = t::liveObjectCount(device);
    }
    void TearDown() override {
        // The singleton is deleted and cleared directly so that the next test's init starts
        // afresh.
        delete CSingleton<CTextureBundle>::mSingleInstance;
        CSingleton<CTextureBundle>::mSingleInstance = nullptr;
        d3dtest::DeviceTest::TearDown();
    }

    std::string image(std::string const & name, int width, int height, int depth = 32, bool topDown = false) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height));
        // Adding the index to 0x80000000 makes every pixel distinct, so a wrong row or byte order
        // shows up.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u + static_cast<std::uint32_t>(i);
        return dir.write(name, tgaFile(width, height, depth, topDown, pixels));
    }

    TempDir dir;
    size_t baseline = 0;
};

TEST_F(TgaLoader, ReadsBothDepthsAndOriginsPixelExact) {
    std::vector<std::uint32_t> const colours = {0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff,
                                                0x40123456, 0xff000000, 0x01fedcba, 0xc0a0b0c0};
    struct Case {
        char const * name;
        int depth;
        bool topDown;
    } const cases[] = {
        {"32-bit bottom-up", 32, false},
        {"32-bit top-down", 32, true},
        {"24-bit bottom-up", 24, false},
        {"24-bit top-down", 24, true},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.write("image.tga", tgaFile(4, 2, c.depth, c.topDown, colours));
        CTGALoader loader;
        ASSERT_TRUE(loader.load(path));
        std::vector<std::uint32_t> expected = colours;
        // 24-bit files carry no alpha, and the loader fills it in as 0xff.
        if (c.depth == 24)
            for (std::uint32_t & p : expected) p |= 0xff000000u;
        EXPECT_EQ(pixelsOf(loader), expected);

        CTGALoader::STGA const info = loader.getInfo();
        EXPECT_EQ(std::vector<unsigned char>(info.header, info.header + 6), std::vector<unsigned char>(6, 0));
        EXPECT_EQ(info.bytesPerPixel, 4);
        // imageSize is width * height * 4: 4 * 2 * 4 = 32 bytes, for the 24-bit files too.
        EXPECT_EQ(info.imageSize, 32);
        EXPECT_EQ(info.reserved, 0);
        EXPECT_EQ(info.type, 2);
        EXPECT_EQ(info.width, 4);
        EXPECT_EQ(info.height, 2);
        EXPECT_EQ(info.bpp, 4);
    }
}

TEST_F(TgaLoader, DescribesATerrainSizedImage) {
    CTGALoader loader;
    // A fresh loader has no data and reports a zero width.
    EXPECT_EQ(loader.getData(), nullptr);
    EXPECT_EQ(loader.getInfo().width, 0);
    ASSERT_TRUE(loader.load(image("terrain.tga", 256, 128, 24)));
    EXPECT_EQ(loader.getInfo().width, 256);
    EXPECT_EQ(loader.getInfo().height, 128);
    // 256 * 128 * 4 = 131072, even though the file is 24-bit.
    EXPECT_EQ(loader.getInfo().imageSize, 131072);
    EXPECT_NE(loader.getData(), nullptr);
}

// The copy and the assignment share the original's locked image, so the device count stays at held
// until the last holder, assigned, leaves scope.
TEST_F(TgaLoader, CopiesShareOneLockThatTheLastReleases) {
    ChannelCapture error("error");
    {
        std::unique_ptr<CTGALoader> original(new CTGALoader);
        ASSERT_TRUE(original->load(image("a.tga", 4, 4)));
        std::vector<std::uint32_t> const pixels = pixelsOf(*original);
        CTGALoader copy(*original);
        CTGALoader assigned;
        assigned = copy;
        EXPECT_EQ(copy.getData(), original->getData());
        // held is the baseline plus whatever the locked image keeps on the device.
        size_t const held = t::liveObjectCount(device);
        EXPECT_GT(held, baseline);

        original.reset();
        EXPECT_EQ(pixelsOf(copy), pixels);  // still locked and alive
        // Assigning an empty loader drops copy's share, while assigned still holds the image.
        copy = CTGALoader();
        EXPECT_EQ(pixelsOf(assigned), pixels);
        EXPECT_EQ(t::liveObjectCount(device), held);
    }
    EXPECT_EQ(t::liveObjectCount(device), baseline);
    EXPECT_EQ(error.text(), "");  // one unlock, and it succeeded
}

TEST_F(TgaLoader, ASecondLoadDropsTheFirstImage) {
    CTGALoader loader;
    ASSERT_TRUE(loader.load(image("a.tga", 4, 4)));
    size_t const oneImage = t::liveObjectCount(device);
    ASSERT_TRUE(loader.load(image("b.tga", 8, 2)));
    EXPECT_EQ(loader.getInfo().width, 8);
    // The count is back at oneImage because the first image was released when the second loaded.
    EXPECT_EQ(t::liveObjectCount(device), oneImage);

    // A failed load leaves the loader empty.
    EXPECT_THROW(loader.load(dir / "missing.tga"), EDXError);
    EXPECT_EQ(loader.getData(), nullptr);
    EXPECT_EQ(loader.getInfo().width, 0);
    EXPECT_EQ(t::liveObjectCount(device), baseline);
}

TEST_F(TgaLoader, FailuresAreClearErrors) {
    std::string const missing = dir / "missing.tga";
    // Four bytes, far shorter than an 18-byte header.
    std::string const garbage = dir.write("garbage.tga", std::string("\x00\x00\x02\x00", 4));
    for (std::string const & path : {missing, garbage}) {
        SCOPED_TRACE(path);
        CTGALoader loader;
        try {
            loader.load(path);
            FAIL() << "no exception";
        } catch (EDXError const & e) {
            EXPECT_EQ(std::string(e.what()), "TgaLoader: Cannot read terrain texture `" + path + "'");
            EXPECT_TRUE(FAILED(e.getDXResult()));
        }
    }

    std::string const good = image("good.tga", 2, 2);
    // With no texture cache the loader has no device. It fails with its own message, distinct from
    // the read failure above.
    delete CSingleton<CTextureBundle>::mSingleInstance;
    CSingleton<CTextureBundle>::mSingleInstance = nullptr;
    CTGALoader loader;
    try {
        loader.load(good);
        FAIL() << "no exception";
    } catch (EDXError const & e) {
        EXPECT_STREQ(e.what(), "TgaLoader: no texture cache to take the device from");
    }
}

}  // namespace
