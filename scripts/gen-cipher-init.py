#!/usr/bin/env python3
# Writes the cipher's initial tables (the fraction of pi in 32-bit words) from
# first principles. Run from the repository root.
# Fraction bits of pi via Machin's formula in fixed point.
BITS = 1042 * 32
GUARD = 64
ONE = 1 << (BITS + GUARD)
def atan_inv(x):
    total = term = ONE // x
    x2 = x * x
    n = 1
    sign = -1
    while term:
        term //= x2
        total += sign * (term // (2 * n + 1))
        sign = -sign
        n += 1
    return total
pi = 16 * atan_inv(5) - 4 * atan_inv(239)
frac = (pi - 3 * ONE) >> GUARD
words = [(frac >> (BITS - 32 * (i + 1))) & 0xffffffff for i in range(1042)]
out = []
out.append("// Generated: the first 1,042 32-bit words of the fraction of pi, in order.")
out.append("// Words 0 to 17 seed the P-array, the rest the four S-boxes of 256 each.")
out.append('#include "engine/resource/vfs/BlowfishInit.h"')
out.append("")
out.append("namespace vfs {")
out.append("")
out.append("std::uint32_t const kBlowfishInit[1042] = {")
for i in range(0, 1042, 6):
    out.append("    " + " ".join("0x%08x," % w for w in words[i:i+6]))
out.append("};")
out.append("")
out.append("} // namespace vfs")
open("src/engine/resource/vfs/BlowfishInit.cpp", "w").write("\n".join(out) + "\n")
print("first words:", " ".join("%08x" % w for w in words[:4]))
