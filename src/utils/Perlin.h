#pragma once
// Value noise over tables filled from the C runtime's rand() (seed it with
// srand for a repeatable field).

class CPerlin {
public:
    CPerlin();

    // Four octaves of value noise in [0, 0.9375). period is the lattice size
    // of the first octave, a power of two. Negative coordinates mirror.
    float get1D(float x, int period) const;
    float get2D(float x, float y, int period) const;
    float get3D(float x, float y, float z, int period) const;

    // Eight octaves of 8-bit noise from 16.16 fixed-point coordinates.
    unsigned char getByte3DFP(unsigned x, unsigned y, unsigned z) const;
    // The same with each coordinate scaled by 65535.
    unsigned char getByte3D(float x, float y, float z) const;

private:
    enum { VALUE_COUNT = 4096, BYTE_COUNT = 65536, FADE_COUNT = 256 };

    float mValues[VALUE_COUNT];
    unsigned char mBytes[BYTE_COUNT];
    unsigned char mFade[FADE_COUNT];
};
