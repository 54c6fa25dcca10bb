// The grammar of X files over either token stream: templates, data objects
// laid out after their templates, nested objects and data references.
#include "d3dx9/xfile/lexer.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace xfile {

namespace {

// The fixed header is "xof ", a two-digit major and minor version, a four-character format and a
// four-digit float width; the body begins right after these 16 bytes.
constexpr size_t kHeaderSize = 16;
// Deeper nesting than this is no model anybody exports; it only serves to exhaust the stack.
constexpr int kMaxObjectDepth = 128;
// Caps Template::depth, the longest chain of template-typed members, so reading one value of a
// template cannot recurse through readMembers without limit.
constexpr int kMaxTemplateDepth = 32;

// What the header tells the rest of the parse: which lexer reads the body, whether the body must
// first pass through inflateBlocks, and whether FLOAT values take 4 or 8 bytes.
struct Header {
    Format format = Format::Text;
    bool compressed = false;
    unsigned floatSize = 4;
};

// Checks the header field by field and throws on the first one that does not fit. For example, the
// standard template text "xof 0303txt 0032" gives major 3, minor 3, format Text, not compressed
// and floatSize 4.
Header readHeader(unsigned char const * bytes, size_t size) {
    if (size < kHeaderSize || std::memcmp(bytes, "xof ", 4) != 0) throw Error(ErrorKind::BadFileType, "not an X file");
    // Reads n ASCII digits at offset `at` as one decimal number. It returns -1 as soon as any byte
    // is not a digit, so a damaged field can never pass as a small number.
    auto digits = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = static_cast<char>(bytes[at + i]);
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    int major = digits(4, 2), minor = digits(6, 2);
    // Only major version 3 passes. Any minor version made of two digits is accepted.
    if (major != 3 || minor < 0) throw Error(ErrorKind::BadFileVersion, "unsupported X file version");
    Header h;
    char const * kind = reinterpret_cast<char const *>(bytes + 8);
    if (std::memcmp(kind, "txt ", 4) == 0) {
        h.format = Format::Text;
    } else if (std::memcmp(kind, "bin ", 4) == 0) {
        h.format = Format::Binary;
    } else if (std::memcmp(kind, "tzip", 4) == 0) {
        h.format = Format::Text;
        h.compressed = true;
    } else if (std::memcmp(kind, "bzip", 4) == 0) {
        h.format = Format::Binary;
        h.compressed = true;
    } else {
        throw Error(ErrorKind::BadFileType, "unknown X file format");
    }
    // Only "0032" and "0064" are accepted. The result decides both the width of binary float lists
    // and the width that FLOAT members take in the layout.
    int floatBits = digits(12, 4);
    if (floatBits == 32) {
        h.floatSize = 4;
    } else if (floatBits == 64) {
        h.floatSize = 8;
    } else {
        throw Error(ErrorKind::BadFloatSize, "unsupported float size");
    }
    return h;
}

// These are the primitives whose value may size an array. Float, Double and the string kinds
// return false.
bool isInteger(Primitive p) {
    switch (p) {
    case Primitive::Word:
    case Primitive::Dword:
    case Primitive::Char:
    case Primitive::Uchar:
    case Primitive::Sword:
    case Primitive::Sdword: return true;
    default: return false;
    }
}

}  // namespace

// A recursive-descent parser with one token of lookahead in cur_. It appends templates, objects
// and roots to doc_ as it reads them. It holds data references in pending_ until the whole file is
// read, so a reference may point forward.
class Parser {
public:
    // Copies the header facts into the document, then reads the first token so that cur_ is valid
    // before parseFile runs.
    Parser(Document & doc, TemplateSet const & known, Lexer & lexer, size_t inputSize, Header const & header)
        : doc_(doc), known_(known), lexer_(lexer), floatSize_(header.floatSize),
          // Each value costs at least a byte of input; this bounds the work on
          // templates whose elements take no values at all.
          budget_(inputSize * 4 + 4096) {
        doc_.format_ = header.format;
        doc_.compressed_ = header.compressed;
        doc_.floatSize_ = header.floatSize;
        advance();
    }

    // Loops over top-level items until End, skipping stray commas and semicolons between them.
    // References are resolved only at End, once every object exists. With templatesOnly set, any
    // data object is an error.
    void parseFile(bool templatesOnly) {
        for (;;) {
            switch (cur_.type) {
            case Tok::End: resolveReferences(); return;
            case Tok::Template: doc_.templates_.add(parseTemplate()); break;
            case Tok::Semicolon:
            case Tok::Comma: advance(); break;
            case Tok::Name:
                if (templatesOnly) fail("a template file holds a data object");
                doc_.roots_.push_back(parseObject(0));
                break;
            default: fail("expected a template or a data object");
            }
        }
    }

private:
    // Records a reference seen inside an object. child indexes the placeholder already pushed into
    // parent->children, which is filled once the target is found. where keeps the source position,
    // because the lexer will have moved on by the time an error is raised.
    struct PendingReference {
        Object * parent;
        size_t child;
        std::string name;
        bool hasId;
        GUID id;
        std::string where;
    };

    // Appends the lexer's current position to every message. The error kind defaults to Parse.
    [[noreturn]] void fail(std::string const & what, ErrorKind kind = ErrorKind::Parse) const {
        throw Error(kind, what + " at " + lexer_.where());
    }

    // listPos_ must restart at zero because each new list token is read from its first entry.
    void advance() {
        cur_ = lexer_.next();
        listPos_ = 0;
    }

    void expect(Tok type, char const * what) {
        if (cur_.type != type) fail(std::string("expected ") + what);
        advance();
    }

    std::string takeName(char const * what) {
        if (cur_.type != Tok::Name) fail(std::string("expected ") + what);
        std::string s(cur_.text);
        advance();
        return s;
    }

    // Templates declared earlier in this file come before the known set, so a file may redefine a
    // known name.
    std::shared_ptr<Template const> lookup(std::string const & name) const {
        if (auto t = doc_.templates_.byName(name)) return t;
        return known_.byName(name);
    }

    // ---- templates ----

    std::shared_ptr<Template const> parseTemplate() {
        // Skips the template keyword. The body is members up to '}', or members followed by one
        // restriction list, which must come right before the '}'.
        advance();
        auto t = std::make_shared<Template>();
        t->name = takeName("a template name");
        expect(Tok::LBrace, "'{' after the template name");
        if (cur_.type != Tok::Guid) fail("expected the template's GUID");
        t->id = cur_.guid;
        advance();
        for (;;) {
            if (cur_.type == Tok::RBrace) {
                advance();
                break;
            }
            if (cur_.type == Tok::LBracket) {
                parseRestrictions(*t);
                expect(Tok::RBrace, "'}' after the template's restrictions");
                break;
            }
            parseMember(*t);
        }
        return t;
    }

    // Reads [array] type [name] {[size]} ';'. A template-typed member raises t.depth to one more
    // than that type's depth; for example, a member of a depth-2 type makes t at least depth 3.
    void parseMember(Template & t) {
        Member m;
        bool isArray = cur_.type == Tok::Array;
        if (isArray) advance();
        if (cur_.type == Tok::Primitive) {
            m.primitive = cur_.primitive;
            advance();
        } else if (cur_.type == Tok::Name) {
            std::string typeName(cur_.text);
            m.type = lookup(typeName);
            if (!m.type) fail("unknown member type '" + typeName + "'", ErrorKind::UnknownTemplate);
            m.isPrimitive = false;
            t.depth = std::max(t.depth, m.type->depth + 1);
            if (t.depth > kMaxTemplateDepth) fail("templates nest too deep");
            advance();
        } else {
            fail("expected a member type");
        }
        // Plain members may be unnamed, but an array must carry a name.
        if (cur_.type == Tok::Name) {
            m.name = std::string(cur_.text);
            advance();
        } else if (isArray) {
            fail("an array member needs a name");
        }
        if (isArray) {
            if (cur_.type != Tok::LBracket) fail("expected an array size");
            // Each bracket adds one dimension. readMembers multiplies them, so [4][3] reads 12
            // elements.
            while (cur_.type == Tok::LBracket) {
                advance();
                Dimension d;
                if (cur_.type == Tok::Integer) {
                    if (cur_.integer < 0 || cur_.integer > std::numeric_limits<uint32_t>::max()) fail("bad array size");
                    d.fixed = static_cast<uint32_t>(cur_.integer);
                } else if (cur_.type == Tok::Name) {
                    d.memberName = std::string(cur_.text);
                    for (size_t i = 0; i < t.members.size(); ++i) {
                        Member const & sizer = t.members[i];
                        if (sizer.name == d.memberName && sizer.isPrimitive && isInteger(sizer.primitive) &&
                            sizer.dimensions.empty())
                            d.member = static_cast<int>(i);
                    }
                    if (d.member < 0) fail("array size '" + d.memberName + "' is no earlier integer member");
                } else {
                    fail("expected an array size");
                }
                advance();
                expect(Tok::RBracket, "']'");
                m.dimensions.push_back(std::move(d));
            }
        }
        expect(Tok::Semicolon, "';' after a template member");
        t.members.push_back(std::move(m));
    }

    // Three Dot tokens followed by ']' make the template open to any child. Otherwise a list of
    // template names, each with an optional GUID, restricts children to those entries. The commas
    // between entries are optional.
    void parseRestrictions(Template & t) {
        advance();
        if (cur_.type == Tok::Dot) {
            for (int i = 0; i < 3; ++i) expect(Tok::Dot, "'...'");
            expect(Tok::RBracket, "']' after '...'");
            t.openness = Openness::Open;
            return;
        }
        t.openness = Openness::Restricted;
        for (;;) {
            Restriction r;
            r.name = takeName("a template name in the restriction list");
            if (cur_.type == Tok::Guid) {
                r.hasId = true;
                r.id = cur_.guid;
                advance();
            }
            t.restrictions.push_back(std::move(r));
            if (cur_.type == Tok::Comma) advance();
            if (cur_.type == Tok::RBracket) {
                advance();
                return;
            }
        }
    }

    // ---- data objects ----

    Object * parseObject(int depth) {
        // Entered with cur_ on the type name. Reads Type [name] '{' [GUID], then the values, then
        // any mix of child objects and references until '}'. Each object is owned by doc_.objects_
        // through a unique_ptr, so pointers to it stay valid as more objects are added.
        if (depth >= kMaxObjectDepth) fail("objects nest too deep");
        std::string typeName(cur_.text);
        auto type = lookup(typeName);
        if (!type) fail("unknown template '" + typeName + "'", ErrorKind::UnknownTemplate);
        advance();
        doc_.objects_.push_back(std::make_unique<Object>());
        Object & obj = *doc_.objects_.back();
        obj.type = type;
        if (cur_.type == Tok::Name) {
            obj.name = std::string(cur_.text);
            advance();
        }
        expect(Tok::LBrace, "'{' to open the object");
        if (cur_.type == Tok::Guid) {
            obj.hasId = true;
            obj.id = cur_.guid;
            advance();
        }
        readMembers(*type, obj);
        for (;;) {
            // Past separators and used-up lists; any value left is one too many.
            if (atValue()) fail("more data than template '" + type->name + "' holds");
            switch (cur_.type) {
            case Tok::RBrace: advance(); return &obj;
            case Tok::LBrace: parseReference(obj); continue;
            case Tok::Name: {
                Object * child = parseObject(depth + 1);
                // A child is checked against the parent template's restrictions right after it is
                // parsed.
                if (!type->allows(*child->type))
                    fail("'" + child->type->name + "' may not appear inside '" + type->name + "'");
                // false marks a direct child rather than a reference.
                obj.children.push_back({child, false});
                continue;
            }
            case Tok::End: fail("the file ends inside an object");
            default: fail("unexpected token inside '" + type->name + "'");
            }
        }
    }

    // Reads '{' [name] [GUID] '}' and leaves a null placeholder at the next child index.
    // resolveReferences fills that placeholder later, so the reference may name an object that
    // appears further on in the file.
    void parseReference(Object & parent) {
        advance();
        PendingReference r{&parent, parent.children.size(), std::string(), false, GUID{}, lexer_.where()};
        if (cur_.type == Tok::Name) {
            r.name = std::string(cur_.text);
            advance();
        }
        if (cur_.type == Tok::Guid) {
            r.hasId = true;
            r.id = cur_.guid;
            advance();
        }
        if (r.name.empty() && !r.hasId) fail("a data reference needs a name or a GUID");
        expect(Tok::RBrace, "'}' to close the data reference");
        parent.children.push_back({nullptr, true});
        pending_.push_back(std::move(r));
    }

    void resolveReferences() {
        if (pending_.empty()) return;
        // The first object of each name and of each id, so many references cost no more than one pass.
        std::unordered_map<std::string_view, Object const *> byName;
        // GUIDs are keyed by their guidText form. emplace keeps the first object for each key,
        // which matches the choice findByName and findById make.
        std::unordered_map<std::string, Object const *> byId;
        for (auto const & o : doc_.objects_) {
            if (!o->name.empty()) byName.emplace(o->name, o.get());
            if (o->hasId) byId.emplace(guidText(o->id), o.get());
        }
        for (PendingReference const & r : pending_) {
            Object const * target = nullptr;
            // When a GUID is given it decides the target, and any name given with it only has to
            // agree. Without a GUID, the first object with that name is taken.
            if (r.hasId) {
                auto it = byId.find(guidText(r.id));
                if (it != byId.end()) target = it->second;
                // Name and id both given: the object of that id must carry that name.
                if (target && !r.name.empty() && target->name != r.name) target = nullptr;
            } else {
                auto it = byName.find(r.name);
                if (it != byName.end()) target = it->second;
            }
            if (!target)
                throw Error(ErrorKind::BadReference,
                            "reference to no object '" + (r.name.empty() ? guidText(r.id) : r.name) + "' at " + r.where);
            // A reference must obey the same restrictions as a direct child.
            if (!r.parent->type->allows(*target->type))
                throw Error(ErrorKind::Parse, "'" + target->type->name + "' may not be referenced inside '" +
                                                  r.parent->type->name + "' at " + r.where);
            r.parent->children[r.child].object = target;
        }
    }

    // ---- member data ----

    struct Value {
        // One data value taken from the token stream. Only the field that matches kind holds
        // anything meaningful.
        enum Kind { Integer, Real, String } kind;
        int64_t integer;
        double real;
        std::string_view text;
    };

    // Moves to the next data value, past separators; false at anything that is no value.
    bool atValue() {
        for (;;) {
            switch (cur_.type) {
            case Tok::Comma:
            case Tok::Semicolon: advance(); continue;
            case Tok::IntegerList:
            case Tok::FloatList:
                // A list whose entries have all been taken is skipped just like a separator.
                if (listPos_ >= cur_.count) {
                    advance();
                    continue;
                }
                return true;
            case Tok::Integer:
            case Tok::Float:
            case Tok::String: return true;
            default: return false;
            }
        }
    }

    // A list token stays current while its entries are taken one by one through listPos_; atValue
    // moves past it once it is used up. A single token is consumed right away. IntegerList entries
    // are little-endian, so bytes 01 00 00 00 give 1.
    Value takeValue(char const * what) {
        if (!atValue()) fail(std::string("missing ") + what + " data");
        Value v{Value::Integer, 0, 0, {}};
        switch (cur_.type) {
        case Tok::IntegerList: {
            unsigned char const * p = cur_.list + 4 * size_t(listPos_++);
            v.integer = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            return v;
        }
        case Tok::FloatList: {
            v.kind = Value::Real;
            if (floatSize_ == 8) {
                // FloatList entries are copied in host byte order, at the width the header gave.
                std::memcpy(&v.real, cur_.list + 8 * size_t(listPos_++), 8);
            } else {
                float f;
                std::memcpy(&f, cur_.list + 4 * size_t(listPos_++), 4);
                v.real = f;
            }
            return v;
        }
        case Tok::Integer: v.integer = cur_.integer; break;
        case Tok::Float:
            v.kind = Value::Real;
            v.real = cur_.real;
            break;
        default:
            v.kind = Value::String;
            v.text = cur_.text;
            break;
        }
        advance();
        return v;
    }

    // An upper bound on the values left in the input.
    size_t valuesLeft() const {
        // Counts every remaining input byte as a possible value, plus one for cur_, plus the
        // unread entries of a current list. For example, 10 bytes left while on a 5-entry list
        // with 2 taken gives 10 + 1 + 3 = 14.
        size_t n = lexer_.remaining() + 1;
        if (cur_.type == Tok::IntegerList || cur_.type == Tok::FloatList) n += cur_.count - listPos_;
        return n;
    }

    // Every primitive and every nested element costs one unit. This ends loops over huge counts of
    // elements that read no input at all.
    void spend() {
        if (budget_ == 0) fail("the data is larger than the file could hold", ErrorKind::BadArraySize);
        --budget_;
    }

    // Appends the raw bytes of v, in host order, to the object's flat data layout.
    template <typename T>
    static void put(std::vector<unsigned char> & out, T v) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }

    // Reads one primitive value into the layout; returns it as an integer for array sizes.
    uint32_t readPrimitive(Primitive p, Object & obj) {
        spend();
        switch (p) {
        case Primitive::Float:
        case Primitive::Double: {
            Value v = takeValue("number");
            double d = v.kind == Value::Real ? v.real : v.kind == Value::Integer ? double(v.integer) : badValue("a number");
            if (p == Primitive::Double || floatSize_ == 8) {
                put(obj.data, d);
            } else {
                put(obj.data, static_cast<float>(d));
            }
            return 0;
        }
        case Primitive::String: {
            Value v = takeValue("string");
            if (v.kind != Value::String) badValue("a string");
            obj.strings.emplace_back(v.text);
            // The layout stores the c_str pointer of the copy just added to obj.strings, not the
            // characters themselves.
            put(obj.data, obj.strings.back().c_str());
            return 0;
        }
        case Primitive::Unicode:
        case Primitive::CString: fail("UNICODE and CSTRING members are not supported");
        default: break;
        }
        Value v = takeValue("integer");
        if (v.kind != Value::Integer) badValue("an integer");
        // Values from the int32 minimum to the uint32 maximum are accepted, so -1 and 4294967295
        // both store as FFFFFFFF. Narrower types keep only their low bytes: 300 read as UCHAR
        // stores 44.
        if (v.integer < std::numeric_limits<int32_t>::min() || v.integer > std::numeric_limits<uint32_t>::max())
            fail("integer out of range");
        uint32_t u = static_cast<uint32_t>(v.integer);
        switch (p) {
        case Primitive::Word:
        case Primitive::Sword: put(obj.data, static_cast<uint16_t>(u)); break;
        case Primitive::Char:
        case Primitive::Uchar: put(obj.data, static_cast<uint8_t>(u)); break;
        default: put(obj.data, u); break;
        }
        return u;
    }

    // Declared as returning double only so it can sit inside the conditional expression in
    // readPrimitive; it always throws.
    [[noreturn]] double badValue(char const * wanted) { fail(std::string("expected ") + wanted); }

    // Reads one array element: either a single primitive, or a nested template's members read
    // inline into the same object's data.
    void readElement(Member const & m, Object & obj) {
        if (m.isPrimitive) {
            readPrimitive(m.primitive, obj);
        } else {
            spend();
            readMembers(*m.type, obj);
        }
    }

    void readMembers(Template const & t, Object & obj) {
        // Integer members by index, for the arrays they size; most templates are small.
        uint32_t local[16];
        std::vector<uint32_t> heap;
        uint32_t * values = local;
        // Templates with more than 16 members switch to a heap buffer.
        if (t.members.size() > 16) {
            heap.resize(t.members.size());
            values = heap.data();
        }
        for (size_t i = 0; i < t.members.size(); ++i) {
            Member const & m = t.members[i];
            if (m.dimensions.empty()) {
                if (m.isPrimitive) {
                    values[i] = readPrimitive(m.primitive, obj);
                } else {
                    spend();
                    readMembers(*m.type, obj);
                }
                continue;
            }
            // count is the product of the dimensions. Each factor is checked against valuesLeft
            // before it is multiplied in, so count never exceeds that bound and cannot overflow.
            // For example, a size of 1000000 with 200 bytes left fails here. A zero size makes
            // count 0, and each later factor then skips the check.
            uint64_t count = 1;
            for (Dimension const & d : m.dimensions) {
                uint64_t n = d.member >= 0 ? values[static_cast<size_t>(d.member)] : d.fixed;
                if (n != 0 && count > valuesLeft() / n)
                    fail("array '" + m.name + "' is larger than the data left", ErrorKind::BadArraySize);
                count *= n;
            }
            for (uint64_t k = 0; k < count; ++k) readElement(m, obj);
        }
    }

    Document & doc_;
    TemplateSet const & known_;
    Lexer & lexer_;
    // The float width taken from the header, 4 or 8.
    unsigned floatSize_;
    Token cur_;
    // The index of the next unread entry when cur_ is a list token.
    uint32_t listPos_ = 0;
    // The units left for spend before the data counts as larger than the input could hold.
    size_t budget_;
    // References in the order they were read, all resolved together at End.
    std::vector<PendingReference> pending_;
};

namespace {

// Splits off the header and hands the body to the right lexer; fills the document.
void parseInto(Document & doc, unsigned char const * bytes, size_t size, TemplateSet const & known, bool templatesOnly) {
    Header header = readHeader(bytes, size);
    std::vector<unsigned char> inflated;
    // The header is never compressed. Only the body goes through inflateBlocks, and the lexer then
    // reads the inflated copy, which stays alive in `inflated` until parsing ends.
    unsigned char const * body = bytes + kHeaderSize;
    size_t bodySize = size - kHeaderSize;
    if (header.compressed) {
        inflated = inflateBlocks(body, bodySize);
        body = inflated.data();
        bodySize = inflated.size();
    }
    std::unique_ptr<Lexer> lexer = header.format == Format::Text
                                       ? makeTextLexer(reinterpret_cast<char const *>(body), bodySize)
                                       : makeBinaryLexer(body, bodySize, header.floatSize);
    // bodySize is the inflated size when the file is compressed, so the budget follows what the
    // lexer actually reads.
    Parser parser(doc, known, *lexer, bodySize, header);
    parser.parseFile(templatesOnly);
}

}  // namespace

// A linear scan in parse order, so the first object with the name wins.
Object const * Document::findByName(std::string const & name) const {
    for (auto const & o : objects_)
        if (o->name == name) return o.get();
    return nullptr;
}

// A linear scan in parse order. Objects without an id are skipped even if their id field happens
// to match.
Object const * Document::findById(GUID const & id) const {
    for (auto const & o : objects_)
        if (o->hasId && o->id == id) return o.get();
    return nullptr;
}

// Looks templates up first in the file itself and then in known. Any Error propagates out, and no
// document is returned.
std::shared_ptr<Document> parse(void const * bytes, size_t size, TemplateSet const & known) {
    auto doc = std::make_shared<Document>();
    parseInto(*doc, static_cast<unsigned char const *>(bytes), size, known, false);
    return doc;
}

// Parses against `into` itself, so the file may build on templates already registered. The file's
// templates are added only after the whole file has parsed, so a file that fails adds none of
// them.
void registerTemplates(void const * bytes, size_t size, TemplateSet & into) {
    Document doc;
    parseInto(doc, static_cast<unsigned char const *>(bytes), size, into, true);
    for (auto const & t : doc.templates().all()) into.add(t);
}

}  // namespace xfile
}  // namespace platform
