#!/usr/bin/env python3
"""Writes known_answer.vfs and prints the known answers the volume tests hold.

Worked out apart from the engine's code, from the published description of
the Blowfish block cipher (16 rounds; initial tables from the hexadecimal
fraction digits of pi, computed here) and the volumes' own key schedule:
the key material is the stored piece followed by the MD5 of the key string
as 32 lower-case hexadecimal digits, 64 characters that form P[0] to P[15]
(first character in the high byte); P[16] and P[17] start at zero and take
no key word. A block is two little-endian words, each block on its own.

Usage: make_known_answer.py [output.vfs]   (Python 3, standard library only)
"""
import hashlib
import sys
import zlib

STORED_PIECE = "2b3b2595dba0a75f2c325a574117bbe8"  # the library's default
KEY_STRING = "known answer"
PLAIN_BLOCK = bytes(range(1, 9))
FILES = [("readme.txt", b"Read me from the volume.\n"),
         ("docs/Notes.TXT", b"Second file, in a directory: " + bytes(range(32, 127)) + b"\n")]
MASK = 0xFFFFFFFF


def pi_fraction_words(count):
    """The first count 32-bit words of the fraction of pi (Machin's formula)."""
    bits = 32 * count + 64

    def arctan_inverse(x):
        one = 1 << bits
        term = one // x
        total, n, sign = term, 1, 1
        while term:
            term //= x * x
            n += 2
            sign = -sign
            total += sign * (term // n)
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = (pi - (3 << bits)) >> 64
    return [(fraction >> (32 * (count - 1 - i))) & MASK for i in range(count)]


INITIAL = pi_fraction_words(18 + 4 * 256)


class Cipher:
    def __init__(self, p_words):
        self.p = list(p_words)
        self.s = [INITIAL[18 + 256 * b:18 + 256 * (b + 1)] for b in range(4)]
        l = r = 0
        for i in range(0, 18, 2):
            l, r = self.encipher(l, r)
            self.p[i], self.p[i + 1] = l, r
        for box in self.s:
            for j in range(0, 256, 2):
                l, r = self.encipher(l, r)
                box[j], box[j + 1] = l, r

    def f(self, x):
        s = self.s
        return ((((s[0][x >> 24] + s[1][(x >> 16) & 255]) & MASK) ^ s[2][(x >> 8) & 255]) + s[3][x & 255]) & MASK

    def encipher(self, l, r):
        for i in range(16):
            l ^= self.p[i]
            r ^= self.f(l)
            l, r = r, l
        l, r = r, l
        return l ^ self.p[17], r ^ self.p[16]

    @classmethod
    def published(cls, key):
        words = []
        for i in range(18):
            w = 0
            for k in range(4):
                w = (w << 8) | key[(4 * i + k) % len(key)]
            words.append(INITIAL[i] ^ w)
        return cls(words)

    @classmethod
    def volume(cls, material):
        assert len(material) == 64
        words = [INITIAL[i] ^ int.from_bytes(material[4 * i:4 * i + 4].encode("ascii"), "big") for i in range(16)]
        return cls(words + [0, 0])

    def encipher_bytes(self, data):
        out = bytearray()
        for at in range(0, len(data), 8):
            l = int.from_bytes(data[at:at + 4], "little")
            r = int.from_bytes(data[at + 4:at + 8], "little")
            l, r = self.encipher(l, r)
            out += l.to_bytes(4, "little") + r.to_bytes(4, "little")
        return bytes(out)


def self_check():
    assert INITIAL[0] == 0x243F6A88 and INITIAL[17] == 0x8979FB1B and INITIAL[18] == 0xD1310BA6
    for key, plain, cipher in [("0000000000000000", "0000000000000000", "4EF997456198DD78"),
                               ("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"),
                               ("0123456789ABCDEF", "1111111111111111", "61F9C3802281B096")]:
        c = Cipher.published(bytes.fromhex(key))
        l, r = c.encipher(int(plain[:8], 16), int(plain[8:], 16))
        assert "%08X%08X" % (l, r) == cipher, key


def volume_bytes():
    table, data, current = "", b"", []
    for name, content in FILES:
        *dirs, leaf = name.split("/")
        if dirs != current:
            table += "<\n" * len(current) + "".join(">%s\n" % d for d in dirs)
            current = dirs
        stored = zlib.compress(content, 9)
        table += "%d\n%d\n%s\n" % (len(content), len(stored), leaf)
        data += stored
    plain = table.encode("ascii") + b"|" + b"\0" + data
    # Zeros up to a whole block, at least one: no file ends on the last byte.
    return plain + b"\0" * (8 - len(plain) % 8)


def main():
    self_check()
    material = STORED_PIECE + hashlib.md5(KEY_STRING.encode()).hexdigest()
    cipher = Cipher.volume(material)
    output = sys.argv[1] if len(sys.argv) > 1 else "known_answer.vfs"
    with open(output, "wb") as out:
        out.write(cipher.encipher_bytes(volume_bytes()))
    l, r = cipher.encipher(int.from_bytes(PLAIN_BLOCK[:4], "little"), int.from_bytes(PLAIN_BLOCK[4:], "little"))
    print("key string   %r" % KEY_STRING)
    print("P[16], P[17] %08x %08x" % (cipher.p[16], cipher.p[17]))
    print("plain block  %s (l %08x, r %08x)" % (PLAIN_BLOCK.hex(), int.from_bytes(PLAIN_BLOCK[:4], "little"),
                                                int.from_bytes(PLAIN_BLOCK[4:], "little")))
    print("cipher block %s (l %08x, r %08x)" % ((l.to_bytes(4, "little") + r.to_bytes(4, "little")).hex(), l, r))
    print("wrote %s" % output)


if __name__ == "__main__":
    main()
