#pragma once
// The text side of effect files: tokens, and the preprocessor that turns a
// file with its #defines, #ifs and #includes into the tokens the parser reads.
#include <d3dx9shader.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace effect {

struct Token {
    enum Kind { Identifier, Number, String, Punct, Newline, End };
    Kind kind = End;
    std::string text;   // a string token's text is its contents, unescaped
    std::shared_ptr<std::string const> file;
    int line = 0;
    bool spaceBefore = false;   // blank or line start before it: tells `#define F(x)` from `#define F (x)`

    bool is(char const * punct) const { return kind == Punct && text == punct; }
};

// A message with the place it is about; what() is "file(line): error: message".
class SourceError : public std::runtime_error {
public:
    SourceError(std::string const & file, int line, std::string const & message);
};

// Splits text into tokens with a Newline token at the end of every logical
// line; comments and line continuations are removed.
std::vector<Token> tokenize(std::string const & text, std::shared_ptr<std::string const> const & file);

class Preprocessor {
public:
    // defines: null or ended by a null name. A define without a definition is "1".
    explicit Preprocessor(D3DXMACRO const * defines);

    // The tokens of a file after preprocessing, without Newline tokens and
    // ended by an End token; fails past kMaxEffectSourceBytes. `file` names the source in messages and is the
    // base for #include ("" for text from memory: the current directory).
    std::vector<Token> run(std::string const & text, std::string const & file);

private:
    struct Macro {
        bool functionLike = false;
        std::vector<std::string> params;
        std::vector<Token> body;
    };

    void processFile(std::string const & text, std::string const & file, int depth);
    void directive(std::vector<Token> const & line, std::string const & file, int depth);
    long long evaluateCondition(std::vector<Token> const & tokens, size_t start);
    void expand(std::vector<Token> const & in, std::vector<Token> & out, std::vector<std::string> & hidden);
    bool active() const;

    struct Conditional {
        bool parentActive;
        bool active;
        bool taken;
        bool sawElse;
        std::shared_ptr<std::string const> file;
        int line;
    };

    std::map<std::string, Macro> macros_;
    std::vector<Conditional> conditionals_;
    std::vector<Token> output_;
    size_t produced_ = 0;
    int included_ = 0;
    size_t bytesRead_ = 0;
};

// Text an effect reads in all, its own and every include each time it is read:
// real effects read a few kilobytes, and text an #if skips costs time all the same.
constexpr size_t kMaxEffectSourceBytes = size_t(16) << 20;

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
