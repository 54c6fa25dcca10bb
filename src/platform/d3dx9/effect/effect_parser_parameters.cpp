// Declarations of an effect file: parameters, struct types and typedefs,
// annotations, and initial values from constant expressions.
#include "d3dx9/effect/effect_parser_internals.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace d3dx9 {
namespace effect {

// ------------------------------------------------------------ parameters

void Parser::shapeParameter(Parameter & p, TypeSpec const & spec, UINT elements, std::string const & name,
                            std::string const & semantic, Token const & at, UINT64 & budget) {
    // An array typedef given a further suffix is refused, because elements holds a single count.
    if (spec.elements && elements) error(at, "arrays of arrays are not supported");
    // budget is the number of nodes and numbers the caller allows this parameter. It is shared
    // down the recursion by reference, and each node costs 1.
    if (budget == 0) error(at, "parameter '" + (name.empty() ? std::string("?") : name) + "' is too large");
    --budget;   // the node itself
    // Each node holds its name and semantic; one longer than a string keeps
    // in place is held apart, as many times as there are elements.
    if (name.size() > 15) keepText(at, name.size());
    if (semantic.size() > 15) keepText(at, semantic.size());
    // Every node adds kNodeUnits to the effect-wide total before its children, including array and
    // struct nodes.
    effectUnits_ += kNodeUnits;
    if (effectUnits_ > kMaxEffectUnits) error(at, "the effect's parameters are too large in all");
    p.name = name;
    if (!semantic.empty()) p.details().semantic = semantic;
    p.cls = spec.cls;
    p.type = spec.type;
    p.rows = spec.rows;
    p.columns = spec.columns;
    // The declarator's own suffix wins, or else the typedef's count: with `typedef float4 V[3];`,
    // `V v;` gives 3 elements.
    p.elements = elements ? elements : spec.elements;
    if (p.elements) {
        // Each element takes the same type with elements cleared, so every child is one element
        // and no deeper array is built.
        TypeSpec element = spec;
        element.elements = 0;
        p.children.reserve(p.elements);
        for (UINT e = 0; e < p.elements; ++e)
            p.children.push_back(makeParameter(element, 0, name, semantic, at, budget));
        return;
    }
    if (spec.cls == D3DXPC_STRUCT) {
        // Struct members become children in declaration order, so an array of structs has a struct
        // under each element.
        p.children.reserve(spec.structDef->members.size());
        for (StructMember const & m : spec.structDef->members)
            p.children.push_back(makeParameter(m.type, 0, m.name, m.semantic, at, budget));
        return;
    }
    // A non-numeric leaf, such as a texture or a string, counts as one.
    UINT64 components = p.isNumeric() ? p.componentCount() : 1;
    // The check comes before the subtraction, so budget never wraps below zero.
    if (components > budget) error(at, "parameter '" + (name.empty() ? std::string("?") : name) + "' is too large");
    budget -= components;
    effectUnits_ += components;
    if (effectUnits_ > kMaxEffectUnits) error(at, "the effect's parameters are too large in all");
    p.makeNumbers();
}

std::unique_ptr<Parameter> Parser::makeParameter(TypeSpec const & spec, UINT elements, std::string const & name,
                                                 std::string const & semantic, Token const & at, UINT64 & budget) {
    auto p = std::make_unique<Parameter>();
    shapeParameter(*p, spec, elements, name, semantic, at, budget);
    return p;
}

// Returns at once when no '<' follows. Each annotation has the form `type name[n] = value;`, gets
// its own kMaxComponents budget and the ANNOTATION flag, and has no semantic.
void Parser::annotations(std::vector<std::unique_ptr<Parameter>> & out) {
    if (!accept("<")) return;
    while (!accept(">")) {
        // End inside the list is reported as a missing '>'.
        if (atEnd()) expect(">");
        while (atModifier()) next();
        Token const & at = peek();
        bool isVoid = false;
        TypeSpec spec = parseType(isVoid);
        if (isVoid) error(at, "an annotation cannot be void");
        std::string name = expectIdentifier("an annotation name");
        UINT elements = arraySuffix();
        UINT64 budget = kMaxComponents;
        auto annotation = makeParameter(spec, elements, name, "", at, budget);
        annotation->flags |= D3DX_PARAMETER_ANNOTATION;
        // Every annotation needs an initialiser.
        expect("=");
        initializer(*annotation);
        expect(";");
        out.push_back(std::move(annotation));
    }
}

void Parser::structDefinition(std::vector<std::string> const & mods) {
    // atIndex is the `struct` token, which serves as the type position of any declarators after
    // the body.
    size_t const atIndex = pos_;
    Token const & at = next();   // struct
    // An anonymous struct, as in `struct { float a; } s;`, has an empty name and is never entered
    // in structs_, so only its own declarators can use it.
    size_t const nameAt = peek().kind == Token::Identifier ? pos_ : SourcePiece::kNone;
    std::string name = peek().kind == Token::Identifier ? std::string(next().text) : std::string();
    if (!peek().is("{")) {
        // `struct Name var;` uses a known struct.
        if (name.empty() || !structs_.count(name)) unexpected(peek());
        // Steps back onto the name so that declarations reads it as the type: `struct S v;` parses
        // as `S v;`.
        --pos_;
        declarations(mods);
        return;
    }
    next();
    auto def = std::make_shared<StructDef>();
    def->name = name;
    def->nameAt = nameAt;
    while (!accept("}")) {
        if (atEnd()) expect("}");
        while (atModifier()) next();
        bool isVoid = false;
        Token const & memberAt = peek();
        TypeSpec spec = parseType(isVoid);
        if (isVoid) error(memberAt, "a struct member cannot be void");
        do {
            StructMember member;
            // Member names count toward the text limit in full, while parameter node names count
            // only past 15 bytes.
            keepText(peek(), peek().text.size());
            member.name = expectIdentifier("a member name");
            UINT elements = arraySuffix();
            // In `float a, b[3];`, b gets 3 elements on its own copy of the spec, and a stays a
            // scalar.
            if (elements) {
                if (spec.elements) error(memberAt, "arrays of arrays are not supported");
                member.type = spec;
                member.type.elements = elements;
            } else {
                member.type = spec;
            }
            // A member's semantic follows its array suffix, as in `float4 p[2] : POSITION;`.
            member.semantic = semantics();
            keepText(memberAt, member.semantic.size());
            // A struct of plain members has depth 1, and one that holds such a struct has depth 2.
            if (member.type.structDef) def->depth = std::max(def->depth, member.type.structDef->depth + 1);
            def->members.push_back(member);
        } while (accept(","));
        expect(";");
    }
    // `struct S {};` is refused.
    if (def->members.empty()) error(at, "struct '" + name + "' has no members");
    if (def->depth > kMaxStructNesting)
        error(at, "struct '" + name + "' nests structs more than " + std::to_string(kMaxStructNesting) + " deep");
    // A redefinition replaces the map entry; typedefs and members made earlier keep the old
    // StructDef through their shared pointers.
    if (!name.empty()) structs_[name] = def;
    // The definition's text becomes one piece, from its first modifier or `struct` through the '}'
    // or the ';' after it.
    SourcePiece piece;
    piece.begin = static_cast<std::uint32_t>(declarationStart_);
    piece.end = static_cast<std::uint32_t>(pos_);
    if (accept(";")) {
        piece.end = static_cast<std::uint32_t>(pos_);
        model_.source.push_back(piece);
        return;
    }
    // When declarators follow, the piece ends at '}' with semicolonAfter set, and each declarator
    // records its own piece.
    piece.semicolonAfter = true;
    model_.source.push_back(piece);
    TypeSpec spec;
    spec.cls = D3DXPC_STRUCT;
    spec.rows = spec.columns = 0;
    spec.structDef = def;
    declarators(spec, mods, atIndex);
}

void Parser::typedefDeclaration() {
    next();   // typedef
    while (atModifier()) next();
    Token const & at = peek();
    bool isVoid = false;
    TypeSpec spec = parseType(isVoid);
    if (isVoid) error(at, "cannot typedef void");
    do {
        std::string name = expectIdentifier("a type name");
        TypeSpec alias = spec;
        UINT elements = arraySuffix();
        if (elements) {
            if (spec.elements) error(at, "arrays of arrays are not supported");
            alias.elements = elements;
        }
        // A later typedef of the same name replaces the earlier one. `typedef float2 A, B[4];`
        // adds both A and B, and B has 4 elements.
        typedefs_[name] = alias;
    } while (accept(","));
    expect(";");
}

void Parser::declarations(std::vector<std::string> const & mods) {
    size_t const atIndex = pos_;
    Token const & at = peek();
    bool isVoid = false;
    TypeSpec spec = parseType(isVoid);
    // A name followed by '(' makes a function whatever the type, void included; only for a
    // variable is void an error.
    if (peek().kind == Token::Identifier && peek(1).is("(")) {
        function();
        return;
    }
    if (isVoid) error(at, "a variable cannot be void");
    declarators(spec, mods, atIndex);
}

void Parser::function() {
    SourcePiece piece;
    piece.kind = SourcePiece::Function;
    piece.begin = static_cast<std::uint32_t>(declarationStart_);
    // nameAt is the function's name token; open and close are the parentheses of its parameter
    // list.
    piece.nameAt = static_cast<std::uint32_t>(pos_);
    next();
    piece.open = static_cast<std::uint32_t>(pos_);
    skipGroup();   // parameters
    piece.close = static_cast<std::uint32_t>(pos_ - 1);
    semantics();
    // A prototype ending in ';' records no piece and is not counted.
    if (accept(";")) return;
    if (!peek().is("{")) unexpected(peek());
    skipGroup();
    ++model_.functions;
    piece.end = static_cast<std::uint32_t>(pos_);
    model_.source.push_back(piece);
}

void Parser::declarators(TypeSpec const & spec, std::vector<std::string> const & mods, size_t typeAt) {
    // Errors for every declarator in the list are reported at the type's token.
    Token const at = tokens_[typeAt];
    bool isStatic = false, isShared = false, isConst = false;
    SourcePiece::Majority majority = SourcePiece::NoMajority;
    for (std::string const & m : mods) {
        isStatic = isStatic || m == "static";
        isShared = isShared || m == "shared";
        isConst = isConst || m == "const";
        // When both row_major and column_major appear, the last one wins.
        if (m == "row_major") majority = SourcePiece::RowMajor;
        if (m == "column_major") majority = SourcePiece::ColumnMajor;
    }
    // Constants are the shader's own: their text is compiled as it is.
    bool verbatim = isStatic || isConst;
    // A single piece covers the whole declaration with all its declarators; its end is set after
    // the final ';'.
    size_t verbatimPiece = model_.source.size();
    if (verbatim) {
        SourcePiece piece;
        piece.begin = static_cast<std::uint32_t>(declarationStart_);
        // A `const` that is not static would be a register of its own.
        piece.staticBefore = !isStatic;
        model_.source.push_back(piece);
    }
    do {
        size_t nameAt = pos_;
        std::string name = expectIdentifier("a name");
        UINT elements = arraySuffix();
        std::string semantic = semantics();
        // Every other variable gets one piece per declarator, covering only its name token,
        // together with its shape, majority and register token.
        if (!verbatim) {
            SourcePiece piece;
            piece.kind = SourcePiece::Variable;
            piece.begin = piece.nameAt = static_cast<std::uint32_t>(nameAt);
            piece.end = static_cast<std::uint32_t>(nameAt + 1);
            piece.cls = static_cast<std::uint8_t>(spec.cls);
            piece.type = static_cast<std::uint8_t>(spec.type);
            piece.rows = static_cast<std::uint8_t>(spec.rows);
            piece.columns = static_cast<std::uint8_t>(spec.columns);
            piece.elements = elements ? elements : spec.elements;
            // For a struct type the position is the struct's name token, which is kNone for an
            // anonymous struct.
            piece.typeAt = static_cast<std::uint32_t>(spec.structDef ? spec.structDef->nameAt : typeAt);
            piece.majority = majority;
            piece.registerAt = static_cast<std::uint32_t>(lastRegisterAt_);
            model_.source.push_back(piece);
        }
        // Each declarator gets its own kMaxComponents budget.
        UINT64 budget = kMaxComponents;
        // A parameter and its count of references in one block.
        std::shared_ptr<Parameter> p = std::make_shared<Parameter>();
        shapeParameter(*p, spec, elements, name, semantic, at, budget);
        if (peek().is("<")) annotations(p->details().annotations);
        if (accept("=")) initializer(*p);
        // `sampler2D S { Texture = <T>; };`: the block without `= sampler_state`.
        else if (p->isSampler() && p->isLeaf() && peek().is("{")) stateBlock(p->details().samplerStates, true);
        if (isShared) p->flags |= D3DX_PARAMETER_SHARED;
        // A name is refused only after a parameter's: a static's is the
        // shader's own, and a parameter may follow it.
        if (knownParameter(p->name)) error(at, "redefinition of '" + name + "'");
        if (isStatic) {
            // set is given a callback that reads a name back by index, and it makes the new index
            // the entry for the name.
            staticNames_.set(p->name, statics_.size(),
                             [this](size_t i) -> std::string_view { return statics_[i]->name; });
            statics_.push_back(std::move(p));
        } else {
            model_.parameterNames.set(p->name, model_.parameters.size(), [this](size_t i) -> std::string_view {
                return model_.parameters[i]->name;
            });
            model_.parameters.push_back(std::move(p));
        }
    } while (accept(","));
    expect(";");
    // The verbatim piece reaches past the ';', so the declaration's text is kept whole.
    if (verbatim) {
        model_.source[verbatimPiece].end = static_cast<std::uint32_t>(pos_);
    }
}

// Searches parameters only, never statics.
Parameter const * Parser::knownParameter(std::string_view name) const {
    size_t const at =
        model_.parameterNames.find(name, [this](size_t i) -> std::string_view { return model_.parameters[i]->name; });
    return at == NameIndex::kNone ? nullptr : model_.parameters[at].get();
}

// Falls back to the statics only when no parameter has the name.
Parameter const * Parser::known(std::string_view name) const {
    if (Parameter const * p = knownParameter(name)) return p;
    size_t const at = staticNames_.find(name, [this](size_t i) -> std::string_view { return statics_[i]->name; });
    return at == NameIndex::kNone ? nullptr : statics_[at].get();
}

// ------------------------------------------------------------ values

namespace {

// The numbers of a variable's leaves in declaration order, as an initialiser
// that names it reads them: at most `room` of them.
void appendValues(Parameter const & p, std::vector<Value> & out, size_t & room) {
    // Walks arrays and structs depth-first. room is shared by reference, so reading a float4x4
    // with room 3 yields only its first 3 numbers.
    if (!p.isLeaf()) {
        for (auto const & child : p.children) {
            if (room == 0) return;
            appendValues(*child, out, room);
        }
        return;
    }
    for (DWORD n : p.numbers()) {
        if (room == 0) return;
        // Each stored DWORD is read back through loadFloat by the leaf's type, and any non-float
        // type is marked integer.
        out.push_back(Value{loadFloat(p.type, n), p.type != D3DXPT_FLOAT});
        --room;
    }
}

// What a list may still add to `out`, which held `before` numbers when it
// began: at least one, so that an item is still read as a value.
size_t roomLeft(std::vector<Value> const & out, size_t before, size_t room) {
    // With room 4, a list that has added 3 still gets 1, and one that has added 5 also gets 1. The
    // list's caller then cuts off the excess.
    size_t const used = out.size() - before;
    return used < room ? room - used : 1;
}

// How tightly a binary operator of a constant expression binds, 0 for a
// token that is none.
int binding(Token const & t) {
    // A higher value binds tighter: `1 | 2 & 3` is `1 | (2 & 3)`. Comparison and logical operators
    // return 0, so they end an expression.
    if (t.kind != Token::Punct) return 0;
    std::string_view const op = t.text;
    if (op == "|") return 1;
    if (op == "^") return 2;
    if (op == "&") return 3;
    if (op == "<<" || op == ">>") return 4;
    if (op == "+" || op == "-") return 5;
    if (op == "*" || op == "/" || op == "%") return 6;
    return 0;
}

}  // namespace

void Parser::initializer(Parameter & p) {
    // start lets a non-constant initialiser be rewound and then skipped whole.
    size_t start = pos_;
    // A texture's initialiser is skipped, and no value is kept for it.
    if (p.isTexture()) {
        skipToDeclaratorEnd();
        return;
    }
    if (p.elements && (p.isShader() || p.isSampler() || p.type == D3DXPT_STRING)) {
        // Shaders, samplers and strings: a list with an initialiser for each element.
        Token const & open = peek();
        expect("{");
        size_t element = 0;
        while (!accept("}")) {
            // More initialisers than elements is an error; with fewer, the remaining elements are
            // left as they were.
            if (element == p.children.size()) error(open, "too many initialisers for '" + p.name + "'");
            initializer(*p.children[element++]);
            // A trailing comma before '}' is allowed, because the loop test then accepts the '}'.
            if (!accept(",")) {
                expect("}");
                break;
            }
        }
        return;
    }
    // A sampler leaf needs `sampler_state { ... }`, and its states go into samplerStates.
    if (p.isSampler()) {
        if (!acceptWord("sampler_state")) unexpected(peek());
        stateBlock(p.details().samplerStates, true);
        return;
    }
    if (p.isShader()) {
        // For `compile ps_2_0 main(1, x)`, the profile is checked against the shader's kind, the
        // entry name counts toward the text limit, and the call's arguments are kept as texts.
        if (acceptWord("compile")) {
            ParameterDetails & d = p.details();
            Token const profileAt = peek();
            d.shaderProfile = expectIdentifier("a shader profile");
            checkProfile(profileAt, p.type == D3DXPT_PIXELSHADER, "'" + p.name + "'");
            keepText(peek(), peek().text.size());
            d.shaderEntry = expectIdentifier("a function name");
            if (peek().is("(")) d.shaderArguments = callArguments();
        } else if (acceptWordNoCase("asm")) {
            if (!peek().is("{")) unexpected(peek());
            p.details().shaderProfile = asmProfile();
        } else if (!acceptWord("NULL") && !acceptWord("null")) {
            unexpected(peek());
        }
        return;
    }
    if (p.type == D3DXPT_STRING) {
        // ("text"), as a macro that stands for a string is often written.
        size_t parentheses = 0;
        while (accept("(")) ++parentheses;
        if (peek().kind != Token::String) unexpected(peek());
        std::string & value = p.details().string;
        // Adjacent string tokens are joined into one value.
        while (peek().kind == Token::String) {
            keepText(peek(), peek().text.size());
            value += next().text;
        }
        // Each '(' read must be closed, so `(("x")` fails at the missing ')'.
        for (; parentheses; --parentheses) expect(")");
        return;
    }
    // The numbers the parameter holds: an initialiser's further numbers are
    // not gathered, so naming a large array costs no more than the parameter.
    std::vector<Parameter *> leaves;
    p.collectLeaves(leaves);
    size_t room = 0;
    // room is the sum of the leaves' number counts. At least 1 is passed, so that one value is
    // still read when the sum is zero.
    for (Parameter * leaf : leaves) room += leaf->numbers().size();
    std::vector<Value> values;
    try {
        initValues(values, 0, std::max<size_t>(room, 1));
        // Only ',', ';' or '>' may follow the value. Anything else, as in `1 == 2`, throws
        // NotConstant, and the initialiser is then skipped, leaving the numbers unchanged.
        if (!peek().is(",") && !peek().is(";") && !peek().is(">")) throw NotConstant();
    } catch (NotConstant const &) {
        // Rewinds to start, so skipToDeclaratorEnd walks the whole initialiser with bracket
        // matching.
        pos_ = start;
        skipToDeclaratorEnd();
        return;
    }
    assignValues(p, values);
}

// Returns an empty string when the block names no profile.
std::string Parser::asmProfile() {
    std::string profile;
    size_t save = pos_;
    skipGroup();
    size_t end = pos_;
    for (size_t i = save; i < end; ++i) {
        bool pixel = false;
        DWORD token = 0;
        if (tokens_[i].kind == Token::Identifier && parseProfile(std::string(tokens_[i].text), pixel, token)) {
            profile = tokens_[i].text;
            break;
        }
    }
    return profile;
}

void Parser::assignValues(Parameter & p, std::vector<Value> const & values) {
    std::vector<Parameter *> leaves;
    p.collectLeaves(leaves);
    size_t total = 0;
    for (Parameter * leaf : leaves) total += leaf->numbers().size();
    // A single value fills every number of a leaf, so `float4 c = 2;` stores 2 four times. For an
    // array or a struct, a single value fills only the first number.
    bool broadcast = values.size() == 1 && total > 1 && p.isLeaf();
    size_t v = 0;
    for (Parameter * leaf : leaves) {
        for (DWORD & n : leaf->numbers()) {
            // With fewer values than numbers, the rest keep their values: `float4 c = {1, 2};`
            // sets only two.
            if (v >= values.size()) return;
            // Values are narrowed to float before storeFloat stores them by the leaf's type.
            n = storeFloat(leaf->type, static_cast<float>(values[v].number));
            if (!broadcast) ++v;
        }
    }
}

void Parser::initValues(std::vector<Value> & out, int depth, size_t room) {
    enter(depth);
    if (accept("{")) {
        size_t const before = out.size();
        // `{}` adds nothing.
        if (accept("}")) return;
        do {
            if (peek().is("}")) break;   // trailing comma
            initValues(out, depth + 1, roomLeft(out, before, room));
        } while (accept(","));
        expect("}");
        // A brace list that gives more numbers than room is cut to room: `float2 v = {1, 2, 3};`
        // keeps 1 and 2.
        if (out.size() - before > room) out.resize(before + room);
        return;
    }
    // Anything else is one expression, which may itself give several numbers, as `float3(1, 2, 3)`
    // does.
    expression(out, depth + 1, room);
}

Value Parser::constantScalar() {
    std::vector<Value> values;
    size_t start = pos_;
    try {
        // A room of 2 lets a vector show itself as more than one number, so `float2(1, 2)` is
        // refused below instead of being cut to its first number.
        expression(values, 0, 2);
    } catch (NotConstant const &) {
        pos_ = start;
        // A non-constant, such as an unknown name, is reported at the expression's first token.
        error(peek(), "constant expected");
    }
    if (values.size() != 1) error(tokens_[start], "a single number expected");
    return values[0];
}

void Parser::expression(std::vector<Value> & out, int depth, size_t room) {
    enter(depth);
    binary(out, depth + 1, room, 1);
}

void Parser::binary(std::vector<Value> & out, int depth, size_t room, int lowest) {
    // Operators that bind tighter read their right side first; a chain of
    // one binding is a loop, so the recursion is as deep as the bindings.
    enter(depth);
    std::vector<Value> left;
    unary(left, depth + 1, room);
    // For `1 - 2 - 3`, the loop reads 1, then reads 2 at lowest 6, which stops at '-', and
    // combines them to -1. It then reads 3, giving -4, so the operators group to the left.
    for (int b = binding(peek()); b >= lowest; b = binding(peek())) {
        Token const op = next();
        std::vector<Value> right;
        binary(right, depth, room, b + 1);
        combine(left, right, op);
    }
    out.insert(out.end(), left.begin(), left.end());
}

void Parser::combine(std::vector<Value> & left, std::vector<Value> const & right, Token const & op) {
    // An empty side, as from `float2()`, makes the expression non-constant.
    if (left.empty() || right.empty()) throw NotConstant();
    // The operator is passed on as one character, with '<' standing for << and '>' for >>.
    char const c = op.text == "<<" ? '<' : op.text == ">>" ? '>' : op.text[0];
    // A vector with a scalar takes it for each number; a shorter vector on
    // the right is read as zeros past its end, which divide to zero.
    if (left.size() == 1 && right.size() > 1) left.assign(right.size(), left[0]);
    for (size_t i = 0; i < left.size(); ++i) {
        // `float4(8, 8, 8, 8) / float2(2, 4)` gives 4 and 2, then 0 and 0 for the padded
        // positions.
        bool const past = right.size() > 1 && i >= right.size();
        Value const b = past ? Value{0.0, true} : right.size() == 1 ? right[0] : right[i];
        if (combineValues(c, left[i], b, left[i])) continue;
        // When combineValues gives no result, a padded operand yields 0 with the left side's
        // integer flag. A written operand is an error instead.
        if (!past) error(op, c == '/' ? "division by zero" : "modulo by zero");
        left[i] = Value{0.0, left[i].integer};
    }
}

void Parser::unary(std::vector<Value> & out, int depth, size_t room) {
    enter(depth);
    // `--x` recurses, so it negates twice.
    if (peek().is("-") || peek().is("~")) {
        bool const minus = next().is("-");
        std::vector<Value> v;
        unary(v, depth + 1, room);
        for (Value & x : v) x = minus ? negated(x) : complemented(x);
        out.insert(out.end(), v.begin(), v.end());
        return;
    }
    // A unary plus is dropped.
    if (accept("+")) {
        unary(out, depth + 1, room);
        return;
    }
    primary(out, depth + 1, room);
}

void Parser::primary(std::vector<Value> & out, int depth, size_t room) {
    enter(depth);
    Token const & t = peek();
    if (t.kind == Token::Number) {
        next();
        out.push_back(literal(t));
        return;
    }
    if (t.is("(")) {
        next();
        expression(out, depth + 1, room);
        // A missing ')' is not a syntax error here: the whole initialiser becomes non-constant and
        // is skipped.
        if (!accept(")")) throw NotConstant();
        return;
    }
    if (t.kind != Token::Identifier) throw NotConstant();
    // true and false match in lower case only, and are the integers 1 and 0.
    if (t.text == "true" || t.text == "false") {
        next();
        out.push_back(Value{t.text == "true" ? 1.0 : 0.0, true});
        return;
    }
    TypeSpec spec;
    bool const numeric = numericType(std::string(t.text), spec);
    // Nested lists and constructors flatten: `float4(float2(1, 2), 3, 4)` gives 1, 2, 3 and 4.
    if ((numeric || equalsNoCase(std::string(t.text), "vector") || equalsNoCase(std::string(t.text), "matrix")) &&
        peek(1).is("(")) {
        next();
        next();
        // `float2()` adds nothing, which combine then refuses.
        if (accept(")")) return;
        size_t const before = out.size();
        do initValues(out, depth + 1, roomLeft(out, before, room));
        while (accept(","));
        if (!accept(")")) throw NotConstant();
        if (out.size() - before > room) out.resize(before + room);
        // The constructor's type converts what it is given.
        for (size_t i = before; i < out.size(); ++i) {
            Value & v = out[i];
            // vector, matrix and float constructors make float values, and bool maps any nonzero
            // to 1. Integer types truncate floats toward zero and NaN to 0, so `int(-2.7)` gives
            // -2.
            if (!numeric || spec.type == D3DXPT_FLOAT) v.integer = false;
            else if (spec.type == D3DXPT_BOOL) v = Value{v.number != 0.0 ? 1.0 : 0.0, true};
            else if (!v.integer) v = Value{std::isnan(v.number) ? 0.0 : std::trunc(v.number), true};
        }
        return;
    }
    Parameter const * variable = known(t.text);
    // A known variable's numbers are copied in, but not when it is called, indexed or has a member
    // taken: `c.x` and `a[1]` are non-constant.
    if (variable && !peek(1).is("(") && !peek(1).is("[") && !peek(1).is(".")) {
        next();
        appendValues(*variable, out, room);
        return;
    }
    // Any other word, such as an unknown function or name, throws NotConstant.
    throw NotConstant();
}

double Parser::numberValue(Token const & t) const {
    std::string digits(t.text);
    // Suffix letters are dropped from the end, so `1.5f` reads as 1.5 and `2u` as 2. In a
    // hexadecimal number a trailing f is a digit, so `0xFF` keeps it.
    while (!digits.empty() && std::strchr("fFhHlLuU", digits.back()) &&
           !(digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X') &&
             std::isxdigit(static_cast<unsigned char>(digits.back())))) {
        digits.pop_back();
    }
    char * end = nullptr;
    double value = 0.0;
    // Hexadecimal is read as an unsigned integer and then made a double.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        value = static_cast<double>(std::strtoull(digits.c_str(), &end, 16));
    else
        value = std::strtod(digits.c_str(), &end);
    // Leftover characters, as in `1.2.3`, are an error, and so is a text made only of suffix
    // letters, which leaves digits empty.
    if (digits.empty() || *end != '\0') error(t, "bad number '" + std::string(t.text) + "'");
    return value;
}

Value Parser::literal(Token const & t) const {
    // Integers: hexadecimal, or digits with no point, exponent or float suffix.
    std::string_view const text = t.text;
    bool const hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    bool integer = true;
    if (!hex)
        for (char c : text) integer = integer && c != '.' && c != 'e' && c != 'E' && c != 'f' && c != 'F' && c != 'h' && c != 'H';
    return Value{numberValue(t), integer};
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
