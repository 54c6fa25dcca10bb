#pragma once
// The text side of effect files: tokens, and the preprocessor that turns a
// file with its #defines, #ifs and #includes into the tokens the parser reads.
//
// The preprocessor works in the C preprocessor's order, a file each:
//  1. lines (effect_source_lines.cpp): LF, CRLF and a lone CR end lines, and
//     a backslash before a line end joins the two lines;
//  2. tokens (effect_source_lines.cpp): comments become a space, and the
//     lexer cuts a line into tokens, or passes over lines an #if leaves out;
//  3. directives and conditionals (effect_source_directives.cpp), a line at
//     a time, each file keeping the #ifs it opened;
//  4. macro expansion (effect_source_macros.cpp) of text lines and of #if
//     lines, a call reading on over further lines for its arguments;
//  5. #if expressions (effect_source_expression.cpp), over expanded tokens.
// This file holds the token list the parser reads (effect_source.cpp).
#include <d3dx9shader.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

// A token as the parser reads it. Its views are into the TokenList it came
// from and live as long as the list.
struct Token {
    enum Kind { Identifier, Number, String, Punct, End };
    Kind kind = End;
    std::string_view text;   // a string token's text is its contents, unescaped
    std::string_view file;   // "" for text from memory
    int line = 0;

    bool is(char const * punct) const { return kind == Punct && text == punct; }
};

// A message with the place it is about; what() is "file(line): error: message".
class SourceError : public std::runtime_error {
public:
    SourceError(std::string const & file, int line, std::string const & message);
};

// The tokens of an effect after preprocessing, ended by an End token. A
// token is held in 12 bytes and its text stays where it was read: 16 MiB of
// one-character tokens, the most a source may have, take 192 MiB.
class TokenList {
public:
    size_t size() const { return count_ + 1; }
    Token operator[](size_t i) const;
    Token back() const { return (*this)[size() - 1]; }
    // Token i as it would be written: a string in quotes with its contents
    // escaped again.
    std::string spelling(size_t i) const;
    // A token's kind and text alone, for loops that pass many.
    Token::Kind kindAt(size_t i) const { return i < count_ ? static_cast<Token::Kind>(at(i).kind) : Token::End; }
    std::string_view textAt(size_t i) const { return i < count_ ? textOf(at(i)) : std::string_view("end of file"); }

    // How the preprocessor holds a token; `Stored t{}` is all zeros.
    struct Stored {
        std::uint32_t text;    // offset in the sources, or in the made texts with kMade set
        std::uint32_t place;   // file and line: see File
        std::uint32_t size : 26;
        std::uint32_t kind : 3;
        std::uint32_t spaceBefore : 1;   // blank or line start before it: tells `#define F(x)` from `#define F (x)`
        std::uint32_t noExpand : 1;      // a macro's name met inside its own expansion: never expanded
    };
    static constexpr std::uint32_t kMade = 1u << 31;

    std::string_view textOf(Stored const & t) const {
        return (t.text & kMade) ? std::string_view(made_.data() + (t.text & ~kMade), t.size)
                                : std::string_view(source_.data() + t.text, t.size);
    }
    Token view(Stored const & t) const;

private:
    friend class Preprocessor;
    friend class Lexer;

    // A text read: its lines are the places base + 1 up to the next file's base.
    struct File {
        std::uint32_t base;
        std::string name;
    };

    // Tokens in blocks of a fixed size: no growth copies the whole list.
    static constexpr size_t kBlockBits = 16;
    Stored const & at(size_t i) const { return blocks_[i >> kBlockBits][i & ((size_t(1) << kBlockBits) - 1)]; }
    void push(Stored const & t);

    std::string source_;   // the effect's own text, then every include read
    std::string made_;     // texts that are in no source: unescaped strings, pasted and stringized tokens
    std::vector<std::unique_ptr<Stored[]>> blocks_;
    Stored * block_ = nullptr;   // the last block
    size_t count_ = 0;
    std::vector<File> files_;
    mutable size_t lastFile_ = 0;   // where the last token's file was found: most tokens follow one of the same file
    std::uint32_t nextPlace_ = 0;
    size_t endFile_ = 0;
    int endLine_ = 1;
};

// Text an effect reads in all, its own and every include each time it is read:
// real effects read a few kilobytes, and text an #if skips costs time all the same.
constexpr size_t kMaxEffectSourceBytes = size_t(16) << 20;

// The tokens of a file after preprocessing; fails past kMaxEffectSourceBytes.
// `file` names the source in messages and is the base for #include ("" for
// text from memory: the current directory). defines: null or ended by a null
// name; a define without a definition is "1".
TokenList preprocess(std::string text, std::string const & file, D3DXMACRO const * defines);

// Reads a whole file through the layer's file calls; false when it cannot be
// opened. Of a file larger than limit it reads limit + 1 bytes, which tells
// the caller so without holding the whole file.
bool readSourceFile(std::string const & path, std::string & text, size_t limit);
// Why readSourceFile just failed, to follow "cannot open ...": ": not a
// regular file" for a FIFO, a device or a kernel file, else nothing.
std::string sourceFileFailure();

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
