// The effect preprocessor token by token: it follows the C preprocessor's
// rules, and each expected result below is what a C preprocessor makes of
// the same text.
#include <platform/testing/d3dx9.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fx = platform::testing::d3dx9;

namespace {

// Tokens written with a space between each; a string in quotes stays whole
// however many spaces it holds.
std::vector<std::string> tokens(std::string const & text) {
    // Splits expected text written as space-separated tokens. For example, tokens("\"a b\" c")
    // gives {"\"a b\"", "c"}: the first quote sets quoted, the space inside it does not stop the
    // token, and the closing quote clears quoted so the next space does.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        // Runs of spaces are skipped, so leading, trailing or doubled spaces make no empty token.
        // Text of nothing but spaces, or empty text, gives an empty vector, which is how a case
        // expects no output at all.
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t const start = i;
        bool quoted = false;
        // A token ends at a space only while no string is open, or at the end of the text. A quote
        // left unclosed therefore takes the rest of the text into one token.
        for (; i < text.size() && (quoted || text[i] != ' '); ++i) {
            // Inside a string a backslash steps over the byte after it, so an escaped quote such
            // as the one in "\"\\\"hi\\\"\"" neither closes nor reopens the string. Outside a
            // string a backslash is an ordinary byte of the token.
            if (text[i] == '\\' && quoted) {
                ++i;
            } else if (text[i] == '"') {
                quoted = !quoted;
            }
        }
        // The token keeps its quotes and backslashes exactly as written, so it is compared byte
        // for byte with what the preprocessor emits.
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Builds deep nestings such as seventeen "ID(" in a row. A count of zero or less gives an empty
// string.
std::string repeat(std::string const & piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// One case expected to succeed. The name labels any failure, and the expected text goes through
// tokens(), so one flat line stands for output that may come from many source lines.
struct Case {
    std::string name;
    std::string source;
    std::string expected;   // tokens, see tokens()
};

// Each case must give no error and exactly the expected token list. EXPECT rather than ASSERT
// keeps a failing case from hiding the ones after it, and SCOPED_TRACE tells which case a failure
// came from.
void expectTokens(std::vector<Case> const & cases) {
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        // Only the text is passed, with no file name, so any message would name the source
        // "memory". An error here would show up in the first EXPECT.
        fx::PreprocessedSource const out = fx::preprocessEffectSource(c.source);
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.tokens, tokens(c.expected));
    }
}

// One case expected to fail. Its message is compared whole, so the line number, the wording and
// the quoting of the offending token all count.
struct Failure {
    std::string name;
    std::string source;
    std::string message;   // "memory(line): error: ..." as the preprocessor gives it
};

void expectFailures(std::vector<Failure> const & cases) {
    for (Failure const & c : cases) {
        SCOPED_TRACE(c.name);
        // Only the error is compared; whatever tokens were read before the failure are not
        // checked.
        EXPECT_EQ(fx::preprocessEffectSource(c.source).error, c.message);
    }
}

}  // namespace

TEST(EffectPreprocessorTest, MacrosExpandAsInC) {
    // The macro a expands to itself followed by b, and ID passes its argument through. However
    // many ID calls wrap a, the inner a must stay unexpanded after its one expansion, so every
    // depth below gives "a b" and never a longer run of b's.
    std::string const self = "#define a a b\n#define ID(x) x\n";
    // Each brace holds a name, a source and the expected tokens, in the order of Case's fields.
    expectTokens({
        // A name that an expansion makes takes its arguments from the text after it.
        {"an alias of a function-like macro calls it with the arguments after it",
         "#define DECL(t, n) t n;\n#define D DECL\nD(float4, a)\n", "float4 a ;"},
        {"a body ending in a function-like name calls it with the brackets after the call",
         "#define f(x) x g\n#define g(y) [y]\nf(1)(2)\n", "1 [ 2 ]"},
        {"a bracket an expansion opens is closed by the text after it", "#define A S1 (\n#define S1(p) p\nA )\n", ""},
        {"pasted pieces name a macro that takes the brackets after the call",
         "#define CAT(a, b) a##b\n#define F1(x) <x>\nCAT(F, 1)(2)\n", "< 2 >"},
        {"a name an argument makes calls with brackets of the body",
         "#define APPLY(f, v) f(v)\n#define NEG(x) -x\nAPPLY(NEG, 3)\n", "- 3"},
        {"a function-like name followed by another name is no call", "#define F(x) [x]\n#define E\nF E (1)\n",
         "F ( 1 )"},

        // Calls over several lines.
        {"a call's arguments span lines", "#define DECL(t, n) t n;\nDECL(float4,\na)\nb\n", "float4 a ; b"},
        {"a name at a line's end is called by a bracket on the next line", "#define F(x) [x]\nF\n(1)\n", "[ 1 ]"},
        {"a name at a line's end followed by other text is no call", "#define F(x) [x]\nF\n+ 1\n", "F + 1"},
        {"a comment between a name and its bracket", "#define F(x) [x]\nF /* over\nlines */ (1)\n", "[ 1 ]"},

        // A macro is not expanded within its own expansion, and stays so.
        {"a self-referencing macro in an argument is expanded once", self + "ID(a)\n", "a b"},
        {"a self-referencing macro 17 calls deep is expanded once", self + repeat("ID(", 17) + "a" + repeat(")", 17),
         "a b"},
        {"a self-referencing macro 64 calls deep is expanded once", self + repeat("ID(", 64) + "a" + repeat(")", 64),
         "a b"},
        {"a macro that names itself twice, 20 calls deep, is expanded once",
         "#define d d d\n#define ID(x) x\n" + repeat("ID(", 20) + "d" + repeat(")", 20), "d d"},
        {"mutually referencing macros stop where they began", "#define P Q p\n#define Q P q\nP Q\n", "P q p Q p q"},
        {"a name an argument's expansion leaves unexpanded stays so in the body",
         "#define f(x) g(x)\n#define g(x) x\n#define h f(h)\nf(h)\n", "h"},
        {"a function-like macro calling itself", "#define F(x) F(x + 1)\nF(F(0))\n", "F ( F ( 0 + 1 ) + 1 )"},
        // A call a macro's expansion opens reads its arguments on past the
        // end of it: the macro's name among them stays unexpanded.
        {"a macro's name in the arguments of a call it leaves open", "#define f(x) x\n#define g f(g\ng)\n", "g"},
        {"a macro's name in arguments read on past its end",
         "#define f(x) [x]\n#define X(a) a(X\nX(f)(0))\n", "[ X ( 0 ) ]"},
        {"a macro's name in arguments read on past its end, in #if",
         "#define f(x) x\n#define g f(g\n#define z f(z\n#if g) || z) + 1\nyes\n#endif\n#if g)\nno\n#endif\n",
         "yes"},

        // Pasting.
        {"pasting empty arguments leaves the other operand", "#define C(a,b) [a##b]\nC(,x) C(x,) C(,)\n",
         "[ x ] [ x ] [ ]"},
        {"a ## from an argument is no operator", "#define ID(x) x\nID(a ## b)\n", "a ## b"},
        {"pasting joins the last and first tokens of arguments", "#define C(a,b) a##b\nC(x y, z w)\n", "x yz w"},
        {"a pasted name is expanded after the paste", "#define E\n#define C(a,b) a##b\n[C(E,)] [C(,E)]\n", "[ ] [ ]"},
        {"an argument beside ## is not expanded first", "#define C(a,b) a##b\n#define X 1\nC(X, Y) C(X,)\n",
         "XY 1"},
        {"pasting makes numbers", "#define C(a,b) a##b\nC(0x, 1F) C(1, .5) C(1e, 3)\n", "0x1F 1.5 1e3"},
        {"pasting makes multi-character punctuators", "#define C(a,b) a##b\nC(<<, =) C(-, >) C(#, #)\n",
         "<<= -> ##"},
        {"## in an object-like macro", "#define N1 one\n#define X N ## 1\nX\n", "one"},

        // Making strings.
        {"# makes a string of the argument as written", "#define S(x) #x\n#define P +\nS(a+b) S(P)\n", "\"a+b\" \"P\""},
        {"# turns white space between tokens into one space", "#define S(x) #x\nS( a  +  b )\n", "\"a + b\""},
        {"# turns comments and line ends into one space",
         "#define S(x) #x\nS(a/**/b) S(a /* c */ + /* d */ b) S(a\n b)\n", "\"a b\" \"a + b\" \"a b\""},
        {"# of nothing is an empty string", "#define S(x) #x\nS() S( )\n", "\"\" \"\""},
        {"# escapes the quotes of a string", "#define S(x) #x\nS(\"hi\")\n", "\"\\\"hi\\\"\""},
        {"# keeps the spaces inside a string", "#define S(x) #x\nS(  \"x  y\"  )\n", "\"\\\"x  y\\\"\""},
        {"# escapes a string's backslashes", "#define S(x) #x\nS(\"a\\n\") S(\"a\\\\b\")\n",
         "\"\\\"a\\\\n\\\"\" \"\\\"a\\\\\\\\b\\\"\""},
        {"# keeps a backslash outside strings as it is", "#define S(x) #x\nS(: \\n) S(\\\\)\n", "\": \\n\" \"\\\\\""},
        {"# of an expanded argument", "#define S(x) #x\n#define XS(x) S(x)\n#define E\n#define P +\nXS(a E b) XS(P)\n",
         "\"a b\" \"+\""},
        {"an object-like macro may hold a lone #", "#define H #\n#define HH # ## #\nH x HH\n", "# x ##"},
    });
}

// Every source is one text of many lines, and its expected result is a single token list across
// all of them. Each expected piece ends in a space so that adjacent pieces do not run two tokens
// together once joined.
TEST(EffectPreprocessorTest, TheStandardsExamplesOfMacroReplacementGiveTheirResults) {
    expectTokens({
        {"replacement and rescanning",
         "#define x 3\n"
         "#define f(a) f(x * (a))\n"
         "#undef x\n"
         "#define x 2\n"
         "#define g f\n"
         "#define z z[0]\n"
         "#define h g(~\n"
         "#define m(a) a(w)\n"
         "#define w 0,1\n"
         "#define t(a) a\n"
         "#define p() int\n"
         "#define q(x) x\n"
         "#define r(x,y) x ## y\n"
         "#define str(x) # x\n"
         "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
         "g(x+(3,4)-w) | h 5) & m\n"
         "(f)^m(m);\n"
         "p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };\n"
         "char c[2][6] = { str(hello), str() };\n",
         "f ( 2 * ( y + 1 ) ) + f ( 2 * ( f ( 2 * ( z [ 0 ] ) ) ) ) % f ( 2 * ( 0 ) ) + t ( 1 ) ; "
         "f ( 2 * ( 2 + ( 3 , 4 ) - 0 , 1 ) ) | f ( 2 * ( ~ 5 ) ) & f ( 2 * ( 0 , 1 ) ) ^ m ( 0 , 1 ) ; "
         "int i [ ] = { 1 , 23 , 4 , 5 , } ; "
         "char c [ 2 ] [ 6 ] = { \"hello\" , \"\" } ;"},
        // Without its character constant, which effects do not have.
        {"strings and pasting",
         "#define str(s) # s\n"
         "#define xstr(s) str(s)\n"
         "#define debug(s, t) printf(\"x\" # s \"= %d, x\" # t \"= %s\", \\\n"
         " x ## s, x ## t)\n"
         "#define INCFILE(n) vers ## n\n"
         "#define glue(a, b) a ## b\n"
         "#define xglue(a, b) glue(a, b)\n"
         "#define HIGHLOW \"hello\"\n"
         "#define LOW LOW \", world\"\n"
         "debug(1, 2);\n"
         "fputs(str(strncmp(\"abc\\0d\", \"abc\") // this goes away\n"
         " == 0) str(: \\n), s);\n"
         "xstr(INCFILE(2).h)\n"
         "glue(HIGH, LOW);\n"
         "xglue(HIGH, LOW)\n",
         "printf ( \"x\" \"1\" \"= %d, x\" \"2\" \"= %s\" , x1 , x2 ) ; "
         "fputs ( \"strncmp(\\\"abc\\\\0d\\\", \\\"abc\\\") == 0\" \": \\n\" , s ) ; "
         "\"vers2.h\" "
         "\"hello\" ; "
         "\"hello\" \", world\""},
        {"placemarkers",
         "#define t(x,y,z) x ## y ## z\n"
         "int j[] = { t(1,2,3), t(,4,5), t(6,,7), t(8,9,),\n"
         " t(10,,), t(,11,), t(,,12), t(,,) };\n",
         "int j [ ] = { 123 , 45 , 67 , 89 , 10 , 11 , 12 , } ;"},
        {"hash_hash",
         "#define hash_hash # ## #\n"
         "#define mkstr(a) # a\n"
         "#define in_between(a) mkstr(a)\n"
         "#define join(c, d) in_between(c hash_hash d)\n"
         "char p[] = join(x, y);\n",
         "char p [ ] = \"x ## y\" ;"},
    });
}

// A backslash before a line's end is removed before tokens are read, so it can fall inside an
// identifier, a number, a string, a punctuator or a directive's name and the pieces still join.
// For example, "A\\\nB\n" reads as the one name AB. A lone CR and CR LF end lines as LF does.
TEST(EffectPreprocessorTest, LinesAreJoinedAndEndedBeforeTokensAreRead) {
    expectTokens({
        {"a backslash-newline joins an identifier", "A\\\nB\n", "AB"},
        {"a backslash-newline joins a number", "#define S(x) #x\n1\\\n.5e\\\n+3 S(0x1p\\\n-2)\n", "1.5e+3 \"0x1p-2\""},
        {"a backslash-newline joins a string", "\"ab\\\ncd\"\n", "\"abcd\""},
        {"a backslash-newline joins a punctuator", "a <\\\n<\\\n= b #\\\n# c\n", "a <<= b ## c"},
        {"a backslash-newline splits a directive's name", "#def\\\nine X 1\nX\n", "1"},
        {"a backslash-newline between a macro's name and its bracket keeps it function-like",
         "#define F\\\n(x) [x]\nF(1)\n", "[ 1 ]"},
        {"a directive continued over lines", "#define X 1 \\\n + 2\nX\n", "1 + 2"},
        {"a comment over lines in a directive is one space", "#define X 1 /* over\nlines */ + 2\nX\n", "1 + 2"},
        {"a backslash-newline splits the // of a comment", "a /\\\n/ comment\nb\n", "a b"},
        {"a line comment continued by a backslash-newline takes the next line", "a // comment \\\nb\nc\n", "a c"},
        {"a continued line comment on an #if hides the #else after it",
         "#if 0 // comment \\\n#else\nno\n#endif\nend\n", "end"},
        {"a continued line comment hides a directive", "// comment \\\n#define X 1\nX\n", "X"},
        {"a lone CR ends lines", "#define X 1\r#if X\ryes\r#endif\rX\r", "yes 1"},
        {"CR LF ends lines", "#define X 1\r\n#if X\r\nyes\r\n#endif\r\nX\r\n", "yes 1"},
        {"a backslash before CR LF or a lone CR joins lines", "A\\\r\nB\rC\\\rD\r", "AB CD"},
        {"a call spans lines ended by CR", "#define F(x, y) x y\rF(1,\r2)\r", "1 2"},
        {"a backslash at the end of the text is dropped", "a b\\", "a b"},
        {"a backslash at the end of a directive at the end of the text", "#define X 1\\", ""},
        {"text an #if leaves out holds any pp-number", "#if 0\n12abc\n#endif\nok\n", "ok"},
        {"a pp-number that # makes a string of", "#define S(x) #x\nS(12abc)\n", "\"12abc\""},
        {"punctuators are read whole", "a <<= b >>= c ... d ## e -> f :: g %= h\n",
         "a <<= b >>= c ... d ## e -> f :: g %= h"},
    });
}

TEST(EffectPreprocessorTest, MistakesFailWithTheirLine) {
    expectFailures({
        {"# not followed by a parameter", "\n#define B1(x) #y\n",
         "memory(2): error: '#' in macro 'B1' is not followed by a parameter"},
        {"## at the start of a body", "\n#define B2 ## x\n",
         "memory(2): error: '##' cannot begin or end the body of macro 'B2'"},
        {"## at the end of a body", "\n#define B3(x) x ##\n",
         "memory(2): error: '##' cannot begin or end the body of macro 'B3'"},
        {"a parameter named twice", "#define T(x, x) x\n", "memory(1): error: macro 'T' names its parameter 'x' twice"},
        {"a paste that makes no token", "#define P(a,b) a##b\nP(+,-)\n",
         "memory(2): error: pasting '+' and '-' does not make one token"},
        {"a pp-number that is no number in the output", "#define C(a,b) a##b\nC(12, abc)\n",
         "memory(2): error: bad number '12abc'"},
        {"a number that is no number", "\n12abc\n", "memory(2): error: bad number '12abc'"},
        {"a character constant", "\nchar c = 'a';\n", "memory(2): error: unexpected character '''"},
        {"a call unterminated at the end of the text", "#define F(x) x\nF(1, 2",
         "memory(2): error: unterminated call of macro 'F'"},
        {"a directive inside a call's arguments", "#define F(x) x\nF(1,\n#define G\n2)\n",
         "memory(2): error: directive inside the arguments of macro 'F'"},
        {"a string unterminated at the end of the text", "a\n\"abc", "memory(2): error: end of file in string"},
        {"a string continued over a line and unterminated", "a\n\"ab\\\ncd", "memory(2): error: end of file in string"},
        {"a string unterminated at its line's end", "a\n\"ab\ncd\"", "memory(2): error: newline in string"},
        {"lines after a continued string keep their count", "\"ab\\\ncd\"\n#error here\n",
         "memory(3): error: #error here"},
    });
}

// An #include's own #if ends in it: an #else or #endif there does not act
// on the includer's.
TEST(EffectPreprocessorTest, ConditionalsBelongToTheFileThatOpenedThem) {
    // One contents of part.fxh. A null message means the include succeeds and main reads on as
    // usual; otherwise the message is what follows the part's path in the error.
    struct Include {
        char const * name;
        char const * text;
        char const * message;   // after "part.fxh(line): error: "; null: it does not fail
    } const cases[] = {
        {"an #endif", "float a;\n#endif\n", "(2): error: #endif without #if"},
        {"an #else", "#else\nfloat b;\n", "(1): error: #else without #if"},
        {"an #elif", "#elif 1\n", "(1): error: #elif without #if"},
        {"an #endif after its own", "#if 0\n#endif\n#endif\n", "(3): error: #endif without #if"},
        {"an #if left open", "float a;\n#ifdef X\n", "(2): error: #if without #endif"},
        {"an #if of its own", "#if 1\nfloat a;\n#else\nfloat b;\n#endif\n", nullptr},
    };
    // main wraps the include in #if 1, with an #else branch it must skip. If a stray #else or
    // #endif in the part acted on main's #if, main would take the wrong branch or meet an
    // unmatched #endif. Only "float own;" may follow the part's tokens.
    std::string const main = "#if 1\n#include \"part.fxh\"\n#else\nfloat wrong;\n#endif\nfloat own;\n";
    for (Include const & c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps one case's part.fxh from being read by the next.
        TempDir dir;
        // write returns the path by which messages name the file, so an expected error is that
        // path followed by "(line): error: ...".
        std::string const part = dir.write("part.fxh", c.text);
        // main.fx itself is never written: main's text is passed in, and the path only gives it a
        // place in dir beside part.fxh.
        fx::PreprocessedSource const out = fx::preprocessEffectSource(main, nullptr, dir / "main.fx");
        // In the null case the part's own #if 1 picks "float a;" and closes itself, and main's #if
        // 1 then skips "float wrong;" and reads "float own;".
        if (!c.message) {
            EXPECT_EQ(out.error, "");
            EXPECT_EQ(out.tokens, tokens("float a ; float own ;"));
            continue;
        }
        // The whole message is compared, so the line number must be counted within part.fxh, not
        // within main.
        EXPECT_EQ(out.error, part + c.message);
    }
}

// An include's name is a file's name as written: a backslash in it parts
// directories, as on the system effects were written for.
TEST(EffectPreprocessorTest, AnIncludeNamedWithBackslashesIsFound) {
    // write creates the shaders subdirectory, and the file is named with a forward slash on disk.
    TempDir dir;
    dir.write("shaders/common.fxh", "float common;\n");
    // The include is written with a backslash. Finding the file shows the backslash is taken as a
    // directory separator, not as part of one file name.
    fx::PreprocessedSource const out =
        fx::preprocessEffectSource("#include \"shaders\\common.fxh\"\n", nullptr, dir / "main.fx");
    // No error means the file was opened. The tokens show its text was read as well, not just
    // found.
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.tokens, tokens("float common ;"));
}
