/*
 * Checks the Perlin noise generator: the range of its value noise, mirroring on negative
 * coordinates, how results depend on the seed and on copying, and the scaling of its byte noise.
 * Each generator is built right after seeding the C random generator, so the same seed gives the
 * same field.
 */
#include <gtest/gtest.h>

#include "utils/Perlin.h"

#include <cstdlib>
#include <memory>
#include <random>

namespace {

// The seed is set just before construction, so the field comes from this seed and not from
// whatever rand was used for earlier.
std::unique_ptr<CPerlin> seededNoise(unsigned seed) {
    std::srand(seed);
    return std::make_unique<CPerlin>();
}

}  // namespace

TEST(Perlin, ValueNoiseStaysBelowTheSumOfOctaveAmplitudes) {
    auto const noise = seededNoise(1);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-300.0f, 300.0f);
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        float const x = coord(rng), y = coord(rng), z = coord(rng);
        for (float v : {noise->get1D(x, 8), noise->get2D(x, y, 4), noise->get3D(x, y, z, 2)}) {
            ASSERT_GE(v, 0.0f);
            // 0.9375 is 1/2 + 1/4 + 1/8 + 1/16, the bound the test name refers to.
            ASSERT_LT(v, 0.9375f);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // The field really varies.
    EXPECT_LT(low, 0.3f);
    EXPECT_GT(high, 0.6f);
}

TEST(Perlin, NegativeCoordinatesMirrorThePositiveOnes) {
    auto const noise = seededNoise(2);
    float const points[][3] = {{0.3f, 1.7f, 2.2f}, {5.5f, 0.25f, 9.9f}, {17.125f, 33.0f, 0.0f}};
    for (auto const & p : points) {
        EXPECT_EQ(noise->get2D(-p[0], -p[1], 8), noise->get2D(p[0], p[1], 8));
        // Negating only x gives the same value too, so each axis mirrors on its own.
        EXPECT_EQ(noise->get2D(-p[0], p[1], 8), noise->get2D(p[0], p[1], 8));
        EXPECT_EQ(noise->get1D(-p[0], 4), noise->get1D(p[0], 4));
        EXPECT_EQ(noise->get3D(-p[0], -p[1], -p[2], 2), noise->get3D(p[0], p[1], p[2], 2));
    }
}

TEST(Perlin, SameSeedGivesTheSameFieldAndCopiesAgree) {
    auto const a = seededNoise(1234);
    auto const b = seededNoise(1234);
    auto const other = seededNoise(99);
    CPerlin const copy(*a);
    int differences = 0;
    for (int i = 0; i < 200; ++i) {
        float const x = i * 0.37f, y = i * 0.11f, z = i * 0.05f;
        EXPECT_EQ(a->get2D(x, y, 16), b->get2D(x, y, 16));
        EXPECT_EQ(a->get3D(x, y, z, 4), copy.get3D(x, y, z, 4));
        EXPECT_EQ(a->getByte3D(x, y, z), b->getByte3D(x, y, z));
        // A different seed must change most of the 200 samples, more than 100 of them.
        differences += a->get2D(x, y, 16) != other->get2D(x, y, 16);
    }
    EXPECT_GT(differences, 100);
}

TEST(Perlin, ByteNoiseScalesFloatCoordinatesBy65535) {
    auto const noise = seededNoise(3);
    // The float coordinates are multiplied by 65535 and cut down, so 0.5 gives 32767 (from
    // 32767.5) and 0.25 gives 16383.
    EXPECT_EQ(noise->getByte3D(1.0f, 0.5f, 0.25f), noise->getByte3DFP(65535, 32767, 16383));
    EXPECT_EQ(noise->getByte3D(2.0f, 3.0f, 4.0f), noise->getByte3DFP(131070, 196605, 262140));
    int distinct[256] = {};
    for (unsigned i = 0; i < 4096; ++i) ++distinct[noise->getByte3DFP(i * 977, i * 613, i * 211)];
    int used = 0;
    for (int d : distinct) used += d > 0;
    // Over 4096 samples, more than 30 of the 256 byte values must appear.
    EXPECT_GT(used, 30);
}
