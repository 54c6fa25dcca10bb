// Digest, block cipher, key material and the deciphering stream.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/resource/vfs/Blowfish.h"
#include "engine/resource/vfs/BlowIFStream.h"
#include "engine/resource/vfs/KeyMaterial.h"
#include "engine/resource/vfs/Md5.h"
#include "engine/resource/vfs/VFSErrors.h"
#include "support/volume_writer.h"

namespace {

using vfs_test::ScratchDirectory;

TEST(Md5, KnownAnswers) {
    struct Case { char const * input; char const * digest; } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        // 80 bytes: two blocks and a padding block of its own.
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The length is passed as a count, so the empty case hashes zero bytes.
    for (auto const & c : cases)
        EXPECT_EQ(vfs::md5Hex(c.input, static_cast<int>(std::strlen(c.input))), c.digest) << c.input;
}

// Parses 8 hex digits into one 32-bit half of a block; for example "4EF99745" becomes 0x4EF99745.
std::uint32_t word(std::string const & hex8) { return static_cast<std::uint32_t>(std::stoul(hex8, nullptr, 16)); }

// setStandardKey is checked against the published Blowfish vectors, and decipher must return both
// halves to the plaintext in place.
TEST(Blowfish, StandardScheduleMatchesPublishedVectors) {
    // key, plaintext, ciphertext: 64-bit values, big-endian halves.
    struct Case { char const * key; char const * plain; char const * cipher; } const cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    };
    for (auto const & c : cases) {
        std::string const key = c.key;
        unsigned char keyBytes[8];
        // Two hex digits per key byte, so "30" followed by zeros gives the key bytes 0x30, 0, 0,
        // 0, 0, 0, 0, 0.
        for (int i = 0; i < 8; ++i)
            keyBytes[i] = static_cast<unsigned char>(std::stoul(key.substr(2 * i, 2), nullptr, 16));
        vfs::CBlowfish cipher;
        cipher.setStandardKey(keyBytes, 8);
        std::string const plain = c.plain, expected = c.cipher;
        std::uint32_t l = word(plain.substr(0, 8)), r = word(plain.substr(8));
        cipher.encipher(l, r);
        EXPECT_EQ(l, word(expected.substr(0, 8))) << c.key;
        EXPECT_EQ(r, word(expected.substr(8))) << c.key;
        cipher.decipher(l, r);
        EXPECT_EQ(l, word(plain.substr(0, 8)));
        EXPECT_EQ(r, word(plain.substr(8)));
    }
}

TEST(Blowfish, VolumeScheduleRoundTripsAndDependsOnEveryKeyPart) {
    // The volume key material is the 32-digit stored piece followed by the MD5 hex digest of the
    // key string: 64 characters in all.
    std::string const material = std::string(vfs::kDefaultStoredKeyPiece) + vfs::md5Hex("game", 4);
    vfs::CBlowfish volume;
    volume.setVolumeKey(material);
    unsigned char block[16] = {'v', 'o', 'l', 'u', 'm', 'e', '!', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char original[16];
    std::memcpy(original, block, sizeof block);
    // Two 8-byte blocks, all 16 bytes of block, enciphered in place. They must change, and
    // decipherBlocks must restore them exactly.
    volume.encipherBlocks(block, 2);
    EXPECT_NE(0, std::memcmp(block, original, 16));
    unsigned char firstBlock[8];
    std::memcpy(firstBlock, block, 8);
    volume.decipherBlocks(block, 2);
    EXPECT_EQ(0, std::memcmp(block, original, 16));

    // The schedule is not the published one: the same 64 bytes keyed the
    // published way encipher differently.
    vfs::CBlowfish standard;
    // The same 64 characters fed through the published key schedule give a different first block,
    // so setVolumeKey schedules keys in another way.
    standard.setStandardKey(reinterpret_cast<unsigned char const *>(material.data()), material.size());
    std::memcpy(block, original, 8);
    standard.encipherBlocks(block, 1);
    EXPECT_NE(0, std::memcmp(block, firstBlock, 8));

    // A different stored piece with the same key string gives other tables.
    vfs::CBlowfish other;
    // Only the stored piece differs from material, which proves the piece, and not only the digest
    // of the key string, affects the tables.
    other.setVolumeKey("00000000000000000000000000000000" + vfs::md5Hex("game", 4));
    std::memcpy(block, original, 8);
    other.encipherBlocks(block, 1);
    EXPECT_NE(0, std::memcmp(block, firstBlock, 8));
}

TEST(Blowfish, VolumeScheduleMatchesAKnownAnswer) {
    // Worked out apart from this code by data/make_known_answer.py, from the
    // published cipher and the volumes' schedule (P[16] and P[17] keyless).
    vfs::CBlowfish cipher;
    cipher.setVolumeKey("2b3b2595dba0a75f2c325a574117bbe8" + vfs::md5Hex("known answer", 12));
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    cipher.encipherBlocks(block, 1);
    // Expected bytes for the fixed plaintext 1 to 8, taken from the outside computation;
    // deciphering must then give the plaintext back.
    unsigned char const expected[8] = {0x1d, 0xf0, 0xd3, 0x1d, 0x0d, 0x27, 0xdd, 0xea};
    EXPECT_EQ(std::vector<unsigned char>(block, block + 8), std::vector<unsigned char>(expected, expected + 8));
    cipher.decipherBlocks(block, 1);
    EXPECT_EQ(std::vector<unsigned char>(block, block + 8), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(KeyMaterial, DefaultIsThirtyTwoLowerHexDigitsAndSetterRefusesOthers) {
    std::string const piece = vfs::kDefaultStoredKeyPiece;
    ASSERT_EQ(piece.size(), 32u);
    EXPECT_EQ(piece.find_first_not_of("0123456789abcdef"), std::string::npos);
    // keyMaterial concatenates the current stored piece with md5Hex of the key string.
    EXPECT_EQ(vfs::keyMaterial("k"), piece + vfs::md5Hex("k", 1));

    // Rejected pieces: empty, uppercase digits, 31 digits, and non-hex text. After each refusal
    // the current piece is unchanged.
    for (char const * bad : {"", "2B3B2595DBA0A75F2C325A574117BBE8", "2b3b2595dba0a75f2c325a574117bbe", "xyz"}) {
        EXPECT_THROW(vfs::setStoredKeyPiece(bad), vfs::EVFSError) << bad;
        EXPECT_EQ(vfs::keyMaterial("k"), piece + vfs::md5Hex("k", 1));
    }
    try {
        // The error for a rejected piece must not echo the rejected value.
        vfs::setStoredKeyPiece("secret-that-must-not-show");
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }

    vfs::setStoredKeyPiece("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(vfs::keyMaterial("k"), "0123456789abcdef0123456789abcdef" + vfs::md5Hex("k", 1));
    // Restores the default piece so later tests, including the Volumes fixture, key volumes as
    // usual.
    vfs::setStoredKeyPiece(piece);
}

// A file of bytes 0, 1, 2, ... written through the enciphering stream.
class CipherStream : public ::testing::Test {
protected:
    // Byte i holds i cast to char; the lengths used here are at most 64, so no value wraps.
    // VolumeWriter enciphers the bytes when key is non-empty.
    void writeCounting(std::string const & path, int length, std::string const & key) {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (int i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i);
        vfs_test::VolumeWriter::writeBytes(path, bytes, key);
    }
    // Seeks, reads count bytes, and widens them to int; the unsigned char source keeps every value
    // in 0 to 255 for comparison with range.
    std::vector<int> readAt(vfs::CBlowIFStream & in, int position, unsigned count) {
        in.seekg(position);
        std::vector<unsigned char> out(count);
        in.read(out.data(), count);
        return std::vector<int>(out.begin(), out.end());
    }
    // Consecutive ints from from; for example range(13, 3) is {13, 14, 15}.
    static std::vector<int> range(int from, int count) {
        std::vector<int> v(static_cast<std::size_t>(count));
        std::iota(v.begin(), v.end(), from);
        return v;
    }
    ScratchDirectory scratch;
};

TEST_F(CipherStream, SeeksAndReadsAcrossBlocks) {
    writeCounting("c.bin", 64, "key");
    vfs::CBlowIFStream in("c.bin", "key");
    EXPECT_EQ(readAt(in, 13, 3), range(13, 3));
    EXPECT_EQ(readAt(in, 9, 1), range(9, 1));
    // Partial head, two whole blocks straight into the destination, partial tail.
    EXPECT_EQ(readAt(in, 5, 20), range(5, 20));
    EXPECT_EQ(in.get(), 25);
    // A read within the buffered block, then get moves on to the next block.
    EXPECT_EQ(readAt(in, 5, 3), range(5, 3));
    // Bytes 5 to 7 lie in block 0; the next get crosses into block 1 and returns 8.
    EXPECT_EQ(in.get(), 8);
    EXPECT_TRUE(in.good());
}

TEST_F(CipherStream, WithoutKeyBytesReadAsStored) {
    writeCounting("keyed.bin", 16, "key");
    writeCounting("plain.bin", 16, "");
    vfs::CBlowIFStream plain("plain.bin", "");
    EXPECT_EQ(readAt(plain, 0, 16), range(0, 16));

    std::string const raw = vfs_test::readText("keyed.bin");
    vfs::CBlowIFStream keyed("keyed.bin", "key");
    // With the key cleared, the stream hands back the file's enciphered bytes unchanged.
    keyed.setKey("");
    std::vector<int> stored(raw.begin(), raw.end());
    // Chars read from the raw text may be negative; masking to 0 to 255 matches the unsigned
    // values readAt returns.
    for (int & b : stored)
        b &= 0xff;
    EXPECT_EQ(readAt(keyed, 0, 16), stored);
    // Proves the stored bytes really were enciphered, so the equality above is not trivial.
    EXPECT_NE(stored, range(0, 16));
}

TEST_F(CipherStream, KeyingAfterOpeningDeciphersTheFirstBlockToo) {
    writeCounting("c.bin", 16, "key");
    vfs::CBlowIFStream in;
    in.open("c.bin");
    // A key set after open still deciphers from byte 0 onward.
    in.setKey("key");
    EXPECT_EQ(readAt(in, 0, 16), range(0, 16));
}

TEST_F(CipherStream, ShortLastBlockAndEndOfFile) {
    // Every file length around the block size: all bytes read, one more fails.
    for (int length : {1, 7, 8, 9, 13, 15, 16, 17, 24}) {
        writeCounting("p.bin", length, "");
        vfs::CBlowIFStream in("p.bin", "");
        EXPECT_EQ(readAt(in, 0, static_cast<unsigned>(length)), range(0, length)) << length;
        EXPECT_TRUE(in.good()) << length;
        EXPECT_EQ(in.get(), -1) << length;
        EXPECT_FALSE(in.good()) << length;
        in.clear();
        EXPECT_EQ(readAt(in, length - 1, 1), range(length - 1, 1)) << length;
        in.seekg(length - 1);
        std::vector<unsigned char> two(2);
        in.read(two.data(), 2);
        // A 2-byte read starting at the last byte runs past the end and fails.
        EXPECT_FALSE(in.good()) << length;
    }
    // A read ending on the last block boundary of an enciphered file succeeds.
    writeCounting("k.bin", 24, "key");
    vfs::CBlowIFStream keyed("k.bin", "key");
    // An enciphered 24-byte file read up to byte 24, the end of its third block, stays good.
    EXPECT_EQ(readAt(keyed, 3, 21), range(3, 21));
    EXPECT_TRUE(keyed.good());
}

TEST_F(CipherStream, MissingFileIsNotGood) {
    // Opening a missing file does not throw; the stream is simply not good and get returns -1.
    vfs::CBlowIFStream in("missing.bin", "key");
    EXPECT_FALSE(in.good());
    EXPECT_EQ(in.get(), -1);
}

TEST_F(CipherStream, WriterPadsTheLastBlockWithZeros) {
    vfs::CBlowOFStream out;
    out.open("w.bin");
    // No key is set, so the 10 bytes go out as written, and close pads the last block to 8 bytes
    // with zeros: 16 bytes in all.
    out.write("0123456789");
    out.close();
    EXPECT_EQ(vfs_test::readText("w.bin"), std::string("0123456789\0\0\0\0\0\0", 16));
}

} // namespace
