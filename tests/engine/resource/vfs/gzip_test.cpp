// The gzip file reader.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>

#include "engine/resource/vfs/GzipInputFile.h"
#include "support/volume_writer.h"

namespace {

// The file holds "0123456789abcdef" compressed by zlib. After get and a 4-byte read the position
// is 5, so seeking 3 forward from the current position gives 8.
TEST(GzipInputFile, ReadsBytesBlocksAndSeeksForward) {
    vfs_test::ScratchDirectory scratch;
    gzFile out = gzopen("t.gz", "wb");
    ASSERT_NE(out, nullptr);
    gzputs(out, "0123456789abcdef");
    gzclose(out);

    CGzipInputFile in("t.gz");
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.get(), '0');
    char block[4] = {};
    EXPECT_EQ(in.read(block, 4), 4);
    EXPECT_EQ(std::string(block, 4), "1234");
    EXPECT_EQ(in.seek(3, SEEK_CUR), 8);
    EXPECT_EQ(in.get(), '8');
    EXPECT_EQ(in.seek(1, SEEK_SET), 1);
    EXPECT_EQ(in.get(), '1');
    EXPECT_TRUE(in.good());

    // From the end is refused.
    EXPECT_EQ(in.seek(0, SEEK_END), -1);
    EXPECT_FALSE(in.good());

    in.close();
    EXPECT_FALSE(in.isOpen());
    // A closed file returns -1 from get.
    EXPECT_EQ(in.get(), -1);
}

TEST(GzipInputFile, NullPathOpensNothingAndMissingFileIsNotGood) {
    vfs_test::ScratchDirectory scratch;
    // A null path opens nothing but stays good; only a failed open, as with missing.gz, marks the
    // file not good.
    CGzipInputFile none(nullptr);
    EXPECT_FALSE(none.isOpen());
    EXPECT_TRUE(none.good());

    CGzipInputFile missing("missing.gz");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.good());
}

} // namespace
