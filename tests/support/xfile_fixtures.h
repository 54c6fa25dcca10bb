/*
 * Test helpers that build X-file input as bytes. The encoder turns the body of a text X file into
 * binary tokens; withHeader and compress add the text header and produce the plain or zlib-packed
 * file. DataReader then walks a parsed object's data buffer member by member. The encoder keeps a
 * pending run of integers or floats that any other token ends, so a list is written in one piece
 * before whatever follows it. Every multi-byte field is written least significant byte first by
 * putWord and putDword.
 */
#pragma once
// Fixture makers for the X-file tests: a text-to-binary encoder, the
// compressed container made with zlib, and a reader for object data.
#include "d3dx9/xfile/xfile.h"

#include <zlib.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace xfixture {

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(std::string const & s) { return Bytes(s.begin(), s.end()); }

// Writes the low 16 bits of v, low byte first; higher bits are dropped.
inline void putWord(Bytes & out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Writes v as four bytes, least significant first, so 0x01020304 becomes 04 03 02 01.
inline void putDword(Bytes & out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Appends n raw bytes in host memory order, used for floats, doubles and GUID fields.
inline void putBytes(Bytes & out, void const * p, size_t n) {
    auto b = static_cast<unsigned char const *>(p);
    out.insert(out.end(), b, b + n);
}

// Encodes the body of a text X file (no header) as binary tokens. Runs of
// numbers become integer lists (no decimal point) or float lists (with one),
// without the separators between them, as exporters write them; a number in
// brackets (an array size of a template) is a single integer token.
inline Bytes encodeBinaryBody(std::string const & text, unsigned floatSize = 4) {
    // Numbers are held back in ints or floats until flush writes them as one list token with a
    // count, and run tells which list is open.
    Bytes out;
    enum { None, Ints, Floats } run = None;
    std::vector<uint32_t> ints;
    std::vector<double> floats;
    // Writes the pending list, if any, and resets run, so calling it with nothing pending adds no
    // bytes.
    auto flush = [&] {
        if (run == Ints) {
            putWord(out, 6);
            putDword(out, static_cast<uint32_t>(ints.size()));
            for (uint32_t v : ints) putDword(out, v);
        } else if (run == Floats) {
            putWord(out, 7);
            putDword(out, static_cast<uint32_t>(floats.size()));
            // Values are kept as double and narrowed to float only when floatSize is not 8, so an
            // 8 gives full-precision doubles.
            for (double v : floats) {
                if (floatSize == 8) {
                    putBytes(out, &v, 8);
                } else {
                    float f = static_cast<float>(v);
                    putBytes(out, &f, 4);
                }
            }
        }
        run = None;
        ints.clear();
        floats.clear();
    };
    struct Keyword {
        char const * word;
        unsigned token;
    };
    // Keywords become single tokens, and several words share a token, such as BYTE with UCHAR and
    // LPSTR with STRING.
    static Keyword const keywords[] = {{"template", 31}, {"array", 52}, {"WORD", 40},   {"DWORD", 41},  {"FLOAT", 42},
                                       {"DOUBLE", 43},   {"CHAR", 44},  {"UCHAR", 45},  {"BYTE", 45},   {"SWORD", 46},
                                       {"SDWORD", 47},   {"STRING", 49}, {"LPSTR", 49}, {"UNICODE", 50}, {"CSTRING", 51}};
    auto upper = [](std::string s) {
        for (char & c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    size_t i = 0;
    // Set only by '[' and cleared by every other token, so only the number right after an opening
    // bracket is read as an array size.
    bool afterBracket = false;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Both '#' and '//' comments run to the end of the line and produce no token.
        if (c == '#' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        // The flag belongs to the previous token, so it is read and cleared before this token is
        // handled.
        bool wasBracket = afterBracket;
        afterBracket = false;
        // A number starts with a digit, a '-', or a '.' followed by a digit.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || (c == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t start = i++;
            // The scan also takes letters, '.', '-' and '+', so exponents such as 1.5e-3 stay in
            // one number.
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '-' ||
                                       text[i] == '+'))
                ++i;
            std::string number = text.substr(start, i - start);
            // Any '.', 'e' or 'E' makes a float. For "1.0; 2.5; 3" the first two go in one float
            // list, and the 3 flushes it and starts an integer list.
            bool isFloat = number.find_first_of(".eE") != std::string::npos;
            // In "[4]" the 4 becomes a single integer token between the two bracket tokens and is
            // never merged into a list.
            if (wasBracket) {
                flush();
                putWord(out, 3);
                putDword(out, static_cast<uint32_t>(std::stoul(number)));
            } else if (isFloat) {
                if (run != Floats) flush();
                run = Floats;
                floats.push_back(std::stod(number));
            } else {
                if (run != Ints) flush();
                run = Ints;
                // The value is parsed as long long and cut to 32 bits, so "-1" is stored as
                // 4294967295.
                ints.push_back(static_cast<uint32_t>(std::stoll(number)));
            }
            continue;
        }
        // Inside a run, ';' and ',' are dropped. Outside a run they fall through and are written
        // as punctuation tokens.
        if ((c == ';' || c == ',') && run != None) {
            ++i;  // lists carry no separators
            continue;
        }
        // Any token other than a number or a separator ends the open run, so the list comes first
        // in the output.
        flush();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i++;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-' ||
                                       text[i] == '.'))
                ++i;
            std::string word = text.substr(start, i - start);
            unsigned token = 0;
            for (Keyword const & k : keywords)
                if (upper(word) == upper(k.word)) token = k.token;
            if (token) {
                putWord(out, token);
            } else {
                // A word that is not a keyword is written as a name token: its length as a dword,
                // then its bytes.
                putWord(out, 1);
                putDword(out, static_cast<uint32_t>(word.size()));
                putBytes(out, word.data(), word.size());
            }
            continue;
        }
        // The text runs to the next double quote with no escapes and is written as a string token
        // with a length prefix.
        if (c == '"') {
            size_t end = text.find('"', i + 1);
            std::string s = text.substr(i + 1, end - i - 1);
            putWord(out, 2);
            putDword(out, static_cast<uint32_t>(s.size()));
            putBytes(out, s.data(), s.size());
            i = end + 1;
            continue;
        }
        // Only hex digits between '<' and '>' are kept, so the dashes fall away. The GUID is then
        // split into its 8-4-4 fields and eight single bytes.
        if (c == '<') {
            size_t end = text.find('>', i);
            std::string hex;
            for (size_t k = i + 1; k < end; ++k)
                if (std::isxdigit(static_cast<unsigned char>(text[k]))) hex += text[k];
            GUID g{};
            g.Data1 = static_cast<uint32_t>(std::stoul(hex.substr(0, 8), nullptr, 16));
            g.Data2 = static_cast<uint16_t>(std::stoul(hex.substr(8, 4), nullptr, 16));
            g.Data3 = static_cast<uint16_t>(std::stoul(hex.substr(12, 4), nullptr, 16));
            for (int b = 0; b < 8; ++b) g.Data4[b] = static_cast<uint8_t>(std::stoul(hex.substr(16 + 2 * b, 2), nullptr, 16));
            // The GUID fields are copied in host byte order, one field after another, with no
            // padding.
            putWord(out, 5);
            putBytes(out, &g.Data1, 4);
            putBytes(out, &g.Data2, 2);
            putBytes(out, &g.Data3, 2);
            putBytes(out, g.Data4, 8);
            i = end + 1;
            continue;
        }
        static char const punct[] = "{}()[]<>.,;";
        static unsigned const tokens[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        char const * at = std::strchr(punct, c);
        // strchr also matches the string's terminating NUL, so the '\0' case is checked apart from
        // it.
        if (!at || c == '\0') throw std::runtime_error(std::string("fixture encoder: unexpected ") + c);
        putWord(out, tokens[at - punct]);
        afterBracket = c == '[';
        ++i;
    }
    flush();
    return out;
}

// "xof 0303" + format + float size, then the body.
inline Bytes withHeader(char const * format, char const * floatSize, Bytes const & body) {
    // Prefixes the 8-byte "xof 0303" with the format and float-size fields, then appends the body
    // unchanged.
    Bytes out = bytesOf(std::string("xof 0303") + format + floatSize);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The compressed container: the whole file's size, then blocks of at most
// `blockSize` bytes, each one raw deflate stream after "CK" with the output
// of the blocks before it as its dictionary.
inline Bytes compress(char const * format, char const * floatSize, Bytes const & body, size_t blockSize = 32768) {
    // Starts with the same header text as withHeader, but here a size dword and packed blocks
    // follow it.
    Bytes out = bytesOf(std::string("xof 0303") + format + floatSize);
    // The 16 is the header's length when format and floatSize are four characters each. The body
    // of a 40000-byte file would then be recorded as 40016.
    putDword(out, static_cast<uint32_t>(body.size() + 16));
    for (size_t pos = 0; pos < body.size(); pos += blockSize) {
        size_t n = std::min(blockSize, body.size() - pos);
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        // Each block's dictionary is at most the 32 KiB deflate window of body bytes just before
        // it, so the first block has none.
        size_t history = std::min<size_t>(pos, 32768);
        if (history) deflateSetDictionary(&z, body.data() + pos - history, static_cast<uInt>(history));
        // deflateBound plus some slack gives enough room for a single Z_FINISH call to finish the
        // stream, which the next check requires.
        Bytes block(deflateBound(&z, static_cast<uLong>(n)) + 16);
        z.next_in = const_cast<Bytef *>(body.data() + pos);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
        size_t packed = block.size() - z.avail_out;
        deflateEnd(&z);
        // Each block header holds its unpacked size, then its packed size plus 2 for the "CK"
        // marker. Both are 16-bit words, so blockSize should stay within 65535.
        putWord(out, static_cast<unsigned>(n));
        putWord(out, static_cast<unsigned>(packed + 2));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(packed));
    }
    return out;
}

// Reads an object's data member by member.
class DataReader {
public:
    // Keeps a reference to the object's data, so the reader must not outlive the object.
    explicit DataReader(platform::xfile::Object const & o) : data_(o.data) {}
    uint32_t dword() { return get<uint32_t>(); }
    uint16_t word() { return get<uint16_t>(); }
    float real() { return get<float>(); }
    double real64() { return get<double>(); }
    // Reads a pointer-sized entry from the data and copies the NUL-terminated text it points to.
    std::string string() { return std::string(get<char const *>()); }
    // Bytes not yet read, which is zero once every member has been consumed.
    size_t left() const { return data_.size() - pos_; }

private:
    template <typename T>
    T get() {
        // Reading past the end throws instead of copying, and pos_ does not move.
        if (pos_ + sizeof(T) > data_.size()) throw std::runtime_error("read past the object's data");
        T v;
        std::memcpy(&v, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    std::vector<unsigned char> const & data_;
    size_t pos_ = 0;
};

}  // namespace xfixture
