// Tokens of the text form: names, numbers, quoted strings, <GUID>s and
// punctuation, with // and # comments to the end of the line.
#include "d3dx9/xfile/lexer.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace platform {
namespace xfile {
namespace {

// Letters and '_' start a name; digits do not, so a name that begins with digits is split off by
// number() instead.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Exporters put '-' and '.' inside names ("Box01-mesh", "Cube.001").
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any byte that is not a hex digit, which guid() treats as malformed.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only `a` is upper-cased, so `b` must already be upper case, as every keyword below is; "Dword"
// and "dword" both match "DWORD".
bool equalsNoCase(std::string_view a, char const * b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

struct Keyword {
    char const * text;
    Tok type;
    Primitive primitive;
};

// Several spellings share one primitive: BYTE and UCHAR both give Uchar, STRING and LPSTR both
// give String. Because matching ignores case, a name spelled like any of these always comes out as
// the keyword.
Keyword const kKeywords[] = {
    {"TEMPLATE", Tok::Template, Primitive::Dword}, {"ARRAY", Tok::Array, Primitive::Dword},
    {"WORD", Tok::Primitive, Primitive::Word},     {"DWORD", Tok::Primitive, Primitive::Dword},
    {"FLOAT", Tok::Primitive, Primitive::Float},   {"DOUBLE", Tok::Primitive, Primitive::Double},
    {"CHAR", Tok::Primitive, Primitive::Char},     {"UCHAR", Tok::Primitive, Primitive::Uchar},
    {"BYTE", Tok::Primitive, Primitive::Uchar},    {"SWORD", Tok::Primitive, Primitive::Sword},
    {"SDWORD", Tok::Primitive, Primitive::Sdword}, {"STRING", Tok::Primitive, Primitive::String},
    {"LPSTR", Tok::Primitive, Primitive::String},  {"UNICODE", Tok::Primitive, Primitive::Unicode},
    {"CSTRING", Tok::Primitive, Primitive::CString},
};

// Reads straight from the caller's buffer without copying it; the text of name and string tokens
// is a view into that buffer, so the buffer must outlive every token taken from it.
class TextLexer : public Lexer {
public:
    TextLexer(char const * text, size_t size) : p_(text), end_(text + size) {}

    // Whitespace and comments are skipped before each token, so `line_` is already up to date when
    // a token or error is produced.
    Token next() override {
        skipSpaceAndComments();
        Token t;
        // With nothing left but whitespace and comments, the default Token is returned.
        if (p_ >= end_) return t;
        char c = *p_;
        switch (c) {
        case '{': return punct(Tok::LBrace);
        case '}': return punct(Tok::RBrace);
        case '[': return punct(Tok::LBracket);
        case ']': return punct(Tok::RBracket);
        case '(': return punct(Tok::LParen);
        case ')': return punct(Tok::RParen);
        case ',': return punct(Tok::Comma);
        case ';': return punct(Tok::Semicolon);
        case '<': return guid();
        case '"': return string();
        case '.':
            // A '.' followed by a digit starts a number such as ".5"; any other '.' is a Dot.
            if (p_ + 1 < end_ && isDigit(p_[1])) return number();
            return punct(Tok::Dot);
        default: break;
        }
        // A sign always goes to number(), so "-abc" fails there as a malformed number rather than
        // being read as a name.
        if (isDigit(c) || c == '-' || c == '+') return number();
        if (isNameStart(c)) return name();
        // fail() throws, so control never runs off the end of the function.
        fail(std::string("unexpected character '") + printable(c) + "'");
    }

    // Counts the bytes not yet consumed.
    size_t remaining() const override { return static_cast<size_t>(end_ - p_); }

    // Lines count from 1 and advance on each '\n' skipped here or met inside a string.
    std::string where() const override { return "line " + std::to_string(line_); }

private:
    [[noreturn]] void fail(std::string const & what) const { throw Error(ErrorKind::Parse, what + " at " + where()); }

    // Bytes outside printable ASCII appear in messages as a hex escape, so byte 7 shows as "\x07".
    static std::string printable(char c) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) return std::string(1, c);
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", u);
        return buf;
    }

    // A comment stops before its '\n', which the next pass counts as a line. NUL bytes count as
    // whitespace. A single '/' is not a comment and ends the loop, so next() reports it as an
    // unexpected character.
    void skipSpaceAndComments() {
        while (p_ < end_) {
            char c = *p_;
            if (c == '\n') {
                ++line_;
                ++p_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
                ++p_;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    Token punct(Tok type) {
        ++p_;
        Token t;
        t.type = type;
        return t;
    }

    Token name() {
        char const * start = p_;
        while (p_ < end_ && isNameChar(*p_)) ++p_;
        return nameToken(start);
    }

    // Keywords are searched linearly on every name; a name holding '-' or '.' can never match one.
    Token nameToken(char const * start) {
        Token t;
        t.text = std::string_view(start, static_cast<size_t>(p_ - start));
        for (Keyword const & k : kKeywords) {
            if (equalsNoCase(t.text, k.text)) {
                t.type = k.type;
                t.primitive = k.primitive;
                return t;
            }
        }
        t.type = Tok::Name;
        return t;
    }

    // Takes an optional sign, digits, an optional fraction and an optional exponent. "-1.5e3"
    // gives Float -1500; "12" gives Integer 12.
    Token number() {
        char const * start = p_;
        if (*p_ == '-' || *p_ == '+') ++p_;
        char const * digits = p_;
        while (p_ < end_ && isDigit(*p_)) ++p_;
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        // Rejects a bare sign ("-", "+") and a sign followed only by a dot ("-.").
        if (p_ == digits || (p_ == digits + 1 && *digits == '.')) fail("malformed number");
        // The exponent is taken only when digits follow it; "1ex" keeps the 'e' and so becomes the
        // name "1ex" below.
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            char const * q = p_ + 1;
            if (q < end_ && (*q == '-' || *q == '+')) ++q;
            if (q < end_ && isDigit(*q)) {
                isFloat = true;
                p_ = q;
                while (p_ < end_ && isDigit(*p_)) ++p_;
            }
        }
        // "3DSMesh" and the like: a name that starts with digits.
        if (p_ < end_ && isNameStart(*p_) && *start != '-' && *start != '+' && !isFloat) {
            while (p_ < end_ && isNameChar(*p_)) ++p_;
            // Only unsigned integers turn into names: "-3DS" gives Integer -3 and then the name
            // "DS", and "1.5f" gives Float 1.5 and then "f".
            return nameToken(start);
        }
        // from_chars does not accept a leading '+', so it is stepped over; a leading '-' is kept.
        char const * from = (*start == '+') ? start + 1 : start;
        Token t;
        if (isFloat) {
            double v = 0;
            auto r = std::from_chars(from, p_, v);
            // Also catches values from_chars cannot represent, such as "1e999".
            if (r.ec != std::errc() || r.ptr != p_) fail("number out of range");
            t.type = Tok::Float;
            t.real = v;
        } else {
            int64_t v = 0;
            auto r = std::from_chars(from, p_, v);
            // Anything beyond int64_t, such as 9223372036854775808, fails here.
            if (r.ec != std::errc() || r.ptr != p_) fail("integer out of range");
            t.type = Tok::Integer;
            t.integer = v;
        }
        return t;
    }

    // There are no escape sequences: everything up to the next '"', backslashes and newlines
    // included, is the text, and the quotes are left out.
    Token string() {
        ++p_;
        char const * start = p_;
        while (p_ < end_ && *p_ != '"') {
            if (*p_ == '\n') ++line_;
            ++p_;
        }
        if (p_ >= end_) fail("unterminated string");
        Token t;
        t.type = Tok::String;
        t.text = std::string_view(start, static_cast<size_t>(p_ - start));
        ++p_;
        return t;
    }

    // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>, spaces allowed inside the brackets.
    Token guid() {
        ++p_;
        // Hex digits per group, two per byte: 8+4+4+4+12 digits fill the 16 bytes exactly. Spaces
        // and tabs are allowed only after '<' and before '>', never between the groups.
        static int const groups[] = {8, 4, 4, 4, 12};
        unsigned char bytes[16];
        int byteCount = 0;
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
        for (int g = 0; g < 5; ++g) {
            if (g > 0) {
                if (p_ >= end_ || *p_ != '-') fail("malformed GUID");
                ++p_;
            }
            for (int i = 0; i < groups[g]; i += 2) {
                if (end_ - p_ < 2) fail("malformed GUID");
                int hi = hexValue(p_[0]), lo = hexValue(p_[1]);
                if (hi < 0 || lo < 0) fail("malformed GUID");
                bytes[byteCount++] = static_cast<unsigned char>(hi * 16 + lo);
                p_ += 2;
            }
        }
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
        if (p_ >= end_ || *p_ != '>') fail("malformed GUID");
        ++p_;
        Token t;
        t.type = Tok::Guid;
        // The first three fields are built from the text as written, most significant digits
        // first, so "12345678" gives Data1 0x12345678 whatever the host's byte order; Data4 takes
        // the last 8 bytes in text order.
        t.guid.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        t.guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
        t.guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
        std::memcpy(t.guid.Data4, bytes + 8, 8);
        return t;
    }

    char const * p_;
    char const * end_;
    // The current line, starting at 1, used only for error locations.
    size_t line_ = 1;
};

}  // namespace

// The lexer keeps pointers into `text`, so the buffer must stay alive and unchanged while the
// lexer is used.
std::unique_ptr<Lexer> makeTextLexer(char const * text, size_t size) { return std::make_unique<TextLexer>(text, size); }

}  // namespace xfile
}  // namespace platform
