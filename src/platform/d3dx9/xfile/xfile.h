#pragma once
// The X-file reader behind the D3DX file interfaces: text, binary and their
// compressed forms, with the standard templates built in and templates
// declared in a file honoured.
//
// Every object's data is laid out as the binary layout of its template:
// members packed in order with no padding; WORD/SWORD 2 bytes, DWORD/SDWORD 4,
// CHAR/UCHAR 1, DOUBLE 8, FLOAT 4 or 8 after the file's float size, STRING a
// `char const *` (native pointer) to a NUL-terminated copy the object owns;
// nested templates inline; arrays as their elements one after the other.
// Members may sit at any offset, so read them with memcpy.
#include "platform/win32/types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace xfile {

// What went wrong, so the COM layer can pick its code.
enum class ErrorKind {
    BadFileType,      // not an X file, or an unknown format
    BadFileVersion,   // a format version we do not read
    BadFloatSize,     // a float size other than 32 or 64
    BadCompression,   // a compressed file whose blocks do not decompress
    Parse,            // a syntax error or data that does not fit its template
    UnknownTemplate,  // an object or member of a template nobody declared
    BadArraySize,     // an array larger than the input could hold
    BadReference,     // a data reference to no object of the file
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, std::string const & message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

enum class Primitive : uint8_t { Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, String, Unicode, CString };

struct Template;

// One bracket of an array member: a fixed count, or the value of an earlier
// integer member of the same template.
struct Dimension {
    uint32_t fixed = 0;
    int member = -1;  // index of the sizing member, -1 for a fixed count
    std::string memberName;
};

struct Member {
    std::string name;  // may be empty
    bool isPrimitive = true;
    Primitive primitive = Primitive::Dword;
    std::shared_ptr<Template const> type;  // the nested template when not primitive
    std::vector<Dimension> dimensions;     // empty for a single value
};

enum class Openness { Closed, Open, Restricted };

struct Restriction {
    std::string name;
    bool hasId = false;
    GUID id{};
};

struct Template {
    std::string name;
    GUID id{};
    std::vector<Member> members;
    Openness openness = Openness::Closed;
    std::vector<Restriction> restrictions;
    int depth = 1;  // levels of nested templates, this one included

    // Whether an object of template `child` may sit directly inside an object of this one.
    bool allows(Template const & child) const;
};

// Templates by name and by id; a later template of the same name or id replaces the earlier.
class TemplateSet {
public:
    std::shared_ptr<Template const> byName(std::string const & name) const;
    std::shared_ptr<Template const> byId(GUID const & id) const;
    void add(std::shared_ptr<Template const> const & t);
    // In the order they were first added.
    std::vector<std::shared_ptr<Template const>> const & all() const { return ordered_; }

private:
    struct GuidHash {
        size_t operator()(GUID const & g) const;
    };
    std::vector<std::shared_ptr<Template const>> ordered_;
    std::unordered_map<std::string, size_t> byName_;
    std::unordered_map<GUID, size_t, GuidHash> byId_;
};

// The standard templates (the retained-mode set, skinning, effects, progressive
// meshes, patches, animation extras).
TemplateSet const & standardTemplates();
// The same templates as X-file text.
char const * standardTemplateText();

struct Object {
    Object() = default;
    Object(Object const &) = delete;
    Object & operator=(Object const &) = delete;

    struct Child {
        Object const * object;
        bool reference;  // a data reference to an object elsewhere in the file
    };

    std::string name;
    GUID id{};
    bool hasId = false;
    std::shared_ptr<Template const> type;
    std::vector<unsigned char> data;
    std::deque<std::string> strings;  // what the STRING members point to
    std::vector<Child> children;
};

enum class Format { Text, Binary };

// A parsed file: its top-level objects in file order, and what it declared.
class Document {
public:
    Document() = default;
    Document(Document const &) = delete;
    Document & operator=(Document const &) = delete;

    std::vector<Object const *> const & roots() const { return roots_; }
    TemplateSet const & templates() const { return templates_; }
    Format format() const { return format_; }
    bool compressed() const { return compressed_; }
    unsigned floatSize() const { return floatSize_; }  // 4 or 8 bytes
    // The first object of the file (in file order, at any depth) with that name or id.
    Object const * findByName(std::string const & name) const;
    Object const * findById(GUID const & id) const;

private:
    friend class Parser;
    std::vector<std::unique_ptr<Object>> objects_;  // every object, in file order
    std::vector<Object const *> roots_;
    TemplateSet templates_;
    Format format_ = Format::Text;
    bool compressed_ = false;
    unsigned floatSize_ = 4;
};

// Parses a whole X file. `known` are the templates registered before; the
// file's own templates come on top of them. Throws Error.
std::shared_ptr<Document> parse(void const * bytes, size_t size, TemplateSet const & known);

// Reads a file of templates (data objects are refused) and adds them to `into`.
// Nothing is added when the file fails. Throws Error.
void registerTemplates(void const * bytes, size_t size, TemplateSet & into);

// "{3D82AB44-62DA-11CF-AB39-0020AF71E433}"
std::string guidText(GUID const & id);

}  // namespace xfile
}  // namespace platform
