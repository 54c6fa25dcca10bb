/*
 * Value noise from random tables: each query splits its coordinates into lattice cell and
 * fraction, blends the cell's corner values with a cosine curve and sums several octaves, each at
 * double the frequency and half the weight. The float queries wrap at the period; the byte query
 * works in 16.16 fixed point over a byte table and a fade curve.
 */
#include "utils/Perlin.h"

#include <cmath>
#include <cstdlib>

namespace {

float const kPi = 3.14159265358979323846f;

// 0 at f = 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends.
float cosineWeight(float f) { return (1.0f - std::cos(f * kPi)) * 0.5f; }

float lerp(float a, float b, float w) { return a + (b - a) * w; }

// Integer and fractional part of |v|. Only the low bits of the integer part
// ever reach a table index, so large values are folded (exactly) first.
void split(float v, unsigned & i, float & f) {
    float a = std::fabs(v);
    if (a >= 65536.0f) a = std::fmod(a, 65536.0f);
    i = static_cast<unsigned>(a);
    f = a - static_cast<float>(i);
}

// Doubles the coordinate in split form: 2.75 splits into 2 and 0.75, then becomes 5 and 0.5, as
// 5.5 would.
void nextOctave(unsigned & i, float & f) {
    i *= 2;
    f *= 2.0f;
    if (f >= 1.0f) {
        f -= 1.0f;
        i += 1;
    }
}

// The result carries eight extra fraction bits: w = 0 gives a times 256, and w runs up to 255
// toward b.
int lerpByte(int a, int b, int w) { return (b - a) * w + a * 256; }

unsigned toFixed(float v) {
    return static_cast<unsigned>(static_cast<long long>(static_cast<double>(v) * 65535.0));
}

}  // namespace

CPerlin::CPerlin() {
    // rand() may give more than 15 bits; the table needs values below 1.
    for (float & v : mValues) v = static_cast<float>(std::rand() & 0x7FFF) * (1.0f / 32768.0f);
    for (unsigned char & b : mBytes) b = static_cast<unsigned char>(std::rand() & 0xFF);
    for (int i = 0; i < FADE_COUNT; ++i) {
        // A cosine ramp of 8-bit weights from 0 up to 254, sampled at 256 steps.
        double const fade = (1.0 - std::cos(i * 3.14159265358979323846 / 256.0)) * 0.5 * 255.0;
        mFade[i] = static_cast<unsigned char>(fade);
    }
}

float CPerlin::get1D(float x, int period) const {
    unsigned ix;
    float fx;
    split(x, ix, fx);
    // With period a power of two, period - 1 masks the cell index so it wraps at the period;
    // period 4 gives masks 3, 7, 15 and 31 over the four octaves, matching the doubling
    // coordinate.
    unsigned mask = static_cast<unsigned>(period - 1);
    float sum = 0.0f;
    float amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        float const v0 = mValues[(ix & mask) & 0xFFF];
        float const v1 = mValues[((ix + 1) & mask) & 0xFFF];
        // Amplitudes 0.5, 0.25, 0.125 and 0.0625 sum to 0.9375, the bound on the result.
        sum += lerp(v0, v1, cosineWeight(fx)) * amplitude;
        amplitude *= 0.5f;
        mask = mask * 2 + 1;
        nextOctave(ix, fx);
    }
    return sum;
}

float CPerlin::get2D(float x, float y, int period) const {
    unsigned ix, iy;
    float fx, fy;
    split(x, ix, fx);
    split(y, iy, fy);
    unsigned mask = static_cast<unsigned>(period - 1);
    float sum = 0.0f;
    float amplitude = 0.5f;
    auto value = [&](unsigned i, unsigned j) { return mValues[((j & mask) * 16 + (i & mask)) & 0xFFF]; };
    for (int octave = 0; octave < 4; ++octave) {
        float const wx = cosineWeight(fx);
        float const a = lerp(value(ix, iy), value(ix + 1, iy), wx);
        float const b = lerp(value(ix, iy + 1), value(ix + 1, iy + 1), wx);
        sum += lerp(a, b, cosineWeight(fy)) * amplitude;
        amplitude *= 0.5f;
        mask = mask * 2 + 1;
        nextOctave(ix, fx);
        nextOctave(iy, fy);
    }
    return sum;
}

float CPerlin::get3D(float x, float y, float z, int period) const {
    unsigned ix, iy, iz;
    float fx, fy, fz;
    split(x, ix, fx);
    split(y, iy, fy);
    split(z, iz, fz);
    unsigned mask = static_cast<unsigned>(period - 1);
    float sum = 0.0f;
    float amplitude = 0.5f;
    auto value = [&](unsigned i, unsigned j, unsigned k) {
        return mValues[(((k & mask) * 16 + (j & mask)) * 16 + (i & mask)) & 0xFFF];
    };
    for (int octave = 0; octave < 4; ++octave) {
        float const wx = cosineWeight(fx);
        float const wy = cosineWeight(fy);
        float layer[2];
        for (unsigned dz = 0; dz < 2; ++dz) {
            float const a = lerp(value(ix, iy, iz + dz), value(ix + 1, iy, iz + dz), wx);
            float const b = lerp(value(ix, iy + 1, iz + dz), value(ix + 1, iy + 1, iz + dz), wx);
            layer[dz] = lerp(a, b, wy);
        }
        sum += lerp(layer[0], layer[1], cosineWeight(fz)) * amplitude;
        amplitude *= 0.5f;
        mask = mask * 2 + 1;
        nextOctave(ix, fx);
        nextOctave(iy, fy);
        nextOctave(iz, fz);
    }
    return sum;
}

unsigned char CPerlin::getByte3DFP(unsigned x, unsigned y, unsigned z) const {
    unsigned char sum = 0;
    for (int s = 17; s <= 24; ++s) {
        // The integer parts of the 16.16 coordinates pick the cell, with strides 1, 32 and 1024 in
        // the byte table.
        unsigned const base = (z >> 16) * 1024 + (y >> 16) * 32 + (x >> 16);
        auto corner = [&](unsigned offset) { return static_cast<int>(mBytes[(base + offset) & 0xFFFF]); };
        // Bits 8 to 15, the top of the fraction, index the fade table.
        int const wx = mFade[(x >> 8) & 0xFF];
        int const wy = mFade[(y >> 8) & 0xFF];
        int const wz = mFade[(z >> 8) & 0xFF];
        int layer[2];
        for (unsigned dz = 0; dz < 2; ++dz) {
            unsigned const o = dz * 1024;
            int const a = lerpByte(corner(o), corner(o + 1), wx);
            int const b = lerpByte(corner(o + 32), corner(o + 33), wx);
            // Shifted back so the final blend stays below 2^24: corners up to 255 reach 65280
            // here.
            layer[dz] = lerpByte(a, b, wy) >> 8;
        }
        // The first shift of 17 leaves at most 127, each later one about half the last (63, 31 ...
        // 0), so the sum tops out at 247 and fits the byte.
        sum = static_cast<unsigned char>(sum + (lerpByte(layer[0], layer[1], wz) >> s));
        x *= 2;
        y *= 2;
        z *= 2;
    }
    return sum;
}

unsigned char CPerlin::getByte3D(float x, float y, float z) const {
    return getByte3DFP(toFixed(x), toFixed(y), toFixed(z));
}
