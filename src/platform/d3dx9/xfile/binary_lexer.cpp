// Tokens of the binary form: little-endian WORD tokens, some followed by a record.
#include "d3dx9/xfile/lexer.h"

#include <cstring>

namespace platform {
namespace xfile {
namespace {

// Codes not listed here, such as 4, reach the default branch and fail, and kVoid is rejected the
// same way.
enum : uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kOParen = 12,
    kCParen = 13,
    kOBracket = 14,
    kCBracket = 15,
    kOAngle = 16,
    kCAngle = 17,
    kDot = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kWord = 40,
    kDword = 41,
    kFloat = 42,
    kDouble = 43,
    kChar = 44,
    kUchar = 45,
    kSword = 46,
    kSdword = 47,
    kVoid = 48,
    kLpstr = 49,
    kUnicode = 50,
    kCstring = 51,
    kArray = 52,
};

// Reads a borrowed byte range without copying. Token text and list pointers point into it, so the
// buffer must outlive the tokens.
class BinaryLexer : public Lexer {
public:
    BinaryLexer(unsigned char const * bytes, size_t size, unsigned floatSize)
        : begin_(bytes), p_(bytes), end_(bytes + size), floatSize_(floatSize) {}

    // At the end of input it returns a default Token. afterText_ is saved and cleared before the
    // read, so only the token right after a name or string sees it.
    Token next() override {
        Token t;
        if (p_ >= end_) return t;
        tokenStart_ = p_;
        bool const afterText = afterText_;
        afterText_ = false;
        uint16_t code = readWord();
        switch (code) {
        case kName:
        case kString: {
            // A DWORD length is followed by that many bytes with no terminator. "Mesh" consumes 2
            // + 4 + 4 = 10 bytes.
            uint32_t n = readDword();
            need(n);
            t.type = code == kName ? Tok::Name : Tok::String;
            t.text = std::string_view(reinterpret_cast<char const *>(p_), n);
            p_ += n;
            afterText_ = true;
            return t;
        }
        case kInteger:
            t.type = Tok::Integer;
            t.integer = readDword();
            return t;
        case kGuid:
            need(16);
            t.type = Tok::Guid;
            // The fields are copied in struct order in host byte order, which on Windows is the
            // file's little-endian order.
            std::memcpy(&t.guid.Data1, p_, 4);
            std::memcpy(&t.guid.Data2, p_ + 4, 2);
            std::memcpy(&t.guid.Data3, p_ + 6, 2);
            std::memcpy(t.guid.Data4, p_ + 8, 8);
            p_ += 16;
            return t;
        case kIntegerList:
        case kFloatList: {
            // A count is followed by raw elements, which are left undecoded for the parser. Float
            // elements are floatSize_ bytes wide.
            uint32_t n = readDword();
            size_t elem = code == kIntegerList ? 4 : floatSize_;
            // Dividing instead of multiplying n * elem avoids overflow. With 10 bytes left and
            // 4-byte elements, at most 2 elements pass.
            if (n > remaining() / elem) fail("list longer than the file");
            t.type = code == kIntegerList ? Tok::IntegerList : Tok::FloatList;
            t.list = p_;
            t.count = n;
            p_ += n * elem;
            return t;
        }
        case kOBrace: return simple(Tok::LBrace);
        case kCBrace: return simple(Tok::RBrace);
        case kOParen: return simple(Tok::LParen);
        case kCParen: return simple(Tok::RParen);
        case kOBracket: return simple(Tok::LBracket);
        case kCBracket: return simple(Tok::RBracket);
        case kOAngle: return simple(Tok::LAngle);
        case kCAngle: return simple(Tok::RAngle);
        case kDot: return simple(Tok::Dot);
        case kComma:
        case kSemicolon:
            // The terminator after a name or string is a WORD in most files
            // and a DWORD in others; no token is 0, so a zero word after it
            // is the DWORD's upper half.
            if (afterText && remaining() >= 2 && p_[0] == 0 && p_[1] == 0) p_ += 2;
            return simple(code == kComma ? Tok::Comma : Tok::Semicolon);
        case kTemplate: return simple(Tok::Template);
        case kArray: return simple(Tok::Array);
        case kWord: return primitive(Primitive::Word);
        case kDword: return primitive(Primitive::Dword);
        case kFloat: return primitive(Primitive::Float);
        case kDouble: return primitive(Primitive::Double);
        case kChar: return primitive(Primitive::Char);
        case kUchar: return primitive(Primitive::Uchar);
        case kSword: return primitive(Primitive::Sword);
        case kSdword: return primitive(Primitive::Sdword);
        case kLpstr: return primitive(Primitive::String);
        case kUnicode: return primitive(Primitive::Unicode);
        case kCstring: return primitive(Primitive::CString);
        case kVoid:
        default: fail("unknown token " + std::to_string(code));
        }
    }

    size_t remaining() const override { return static_cast<size_t>(end_ - p_); }

    // The offset is measured from begin_ to the start of the current token, not to the read
    // position.
    std::string where() const override { return "offset " + std::to_string(tokenStart_ - begin_); }

private:
    // Errors are always of the Parse kind, which the COM layer reports as D3DXFERR_PARSEERROR.
    [[noreturn]] void fail(std::string const & what) const { throw Error(ErrorKind::Parse, what + " at " + where()); }

    // Every read goes through this check, so p_ never moves past end_.
    void need(size_t n) const {
        if (n > remaining()) fail("record runs past the end of the file");
    }

    uint16_t readWord() {
        need(2);
        // The value is assembled byte by byte, so it is little-endian whatever the host order.
        uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }

    uint32_t readDword() {
        need(4);
        uint32_t v = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) | (uint32_t(p_[3]) << 24);
        p_ += 4;
        return v;
    }

    static Token simple(Tok type) {
        Token t;
        t.type = type;
        return t;
    }

    static Token primitive(Primitive p) {
        Token t;
        t.type = Tok::Primitive;
        t.primitive = p;
        return t;
    }

    unsigned char const * begin_;
    unsigned char const * p_;
    unsigned char const * end_;
    // This initializer is valid because begin_ is declared earlier and members initialize in
    // declaration order.
    unsigned char const * tokenStart_ = begin_;
    unsigned floatSize_;
    bool afterText_ = false;  // the last token was a name or a string
};

}  // namespace

// The caller owns the lexer, but the bytes stay borrowed.
std::unique_ptr<Lexer> makeBinaryLexer(unsigned char const * bytes, size_t size, unsigned floatSize) {
    return std::make_unique<BinaryLexer>(bytes, size, floatSize);
}

}  // namespace xfile
}  // namespace platform
