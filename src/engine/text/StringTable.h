#pragma once
// Id-to-text tables read from line-oriented language files:
//   id <tabs, spaces or '='> value
// Values may hold the escapes \\, \n and \t and, in a UTF-8 table, UTF-8 text.
#include <iosfwd>
#include <map>
#include <string>

class CStringTable {
public:
    // A UTF-8 table requires files starting with the UTF-8 byte-order mark.
    explicit CStringTable(bool utf8 = true);
    virtual ~CStringTable();

    // Adds every entry of the stream. Throws std::runtime_error, with the line
    // number for a bad line; entries read before the error stay. UTF-16 files
    // are refused.
    void read(std::istream & in);
    // One line per entry in id order: id, separator, the escaped text in
    // UTF-8, where an 8-bit table writes characters up to U+00FF as single
    // bytes. A UTF-8 table starts with the byte-order mark.
    void write(std::ostream & out, std::string separator) const;

    // The text of the id, or the default message for an unknown id.
    std::wstring const & getById(std::string const & id) const;
    std::wstring const & getDefaultMsg() const { return mDefaultMsg; }
    void clearMessages() { mMessages.clear(); }

protected:
    std::map<std::string, std::wstring> & getMessages() { return mMessages; }

private:
    std::map<std::string, std::wstring> mMessages;
    std::wstring mDefaultMsg;
    bool mUtf8;
};
