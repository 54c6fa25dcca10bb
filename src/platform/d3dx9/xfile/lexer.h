#pragma once
// Tokens of the X-file grammar, shared by the text and the binary form.
#include "d3dx9/xfile/xfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {
namespace xfile {

enum class Tok : uint8_t {
    End,
    Name,
    String,
    Integer,
    Float,
    Guid,
    IntegerList,  // binary only: `count` DWORDs at `list`
    FloatList,    // binary only: `count` floats or doubles at `list`
    LBrace,
    RBrace,
    LBracket,
    RBracket,
    LParen,
    RParen,
    LAngle,
    RAngle,
    Dot,
    Comma,
    Semicolon,
    Template,
    Array,
    Primitive,
};

struct Token {
    Tok type = Tok::End;
    std::string_view text;  // Name and String
    int64_t integer = 0;    // Integer
    double real = 0;        // Float
    GUID guid{};            // Guid
    xfile::Primitive primitive = xfile::Primitive::Dword;
    unsigned char const * list = nullptr;  // IntegerList, FloatList
    uint32_t count = 0;
};

class Lexer {
public:
    virtual ~Lexer() = default;
    // The next token; End for ever once the input is used up. Throws Error on bad input.
    virtual Token next() = 0;
    // Bytes not yet turned into tokens.
    virtual size_t remaining() const = 0;
    // Where the lexer is, for messages.
    virtual std::string where() const = 0;
};

// `floatSize` is 4 or 8: the size of the values of a binary float list.
std::unique_ptr<Lexer> makeTextLexer(char const * text, size_t size);
std::unique_ptr<Lexer> makeBinaryLexer(unsigned char const * bytes, size_t size, unsigned floatSize);

// The block stream that follows the header of a compressed file, inflated.
std::vector<unsigned char> inflateBlocks(unsigned char const * bytes, size_t size);

}  // namespace xfile
}  // namespace platform
