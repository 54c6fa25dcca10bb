/*
 * Path helpers for volume lookups. lowerCase folds only the ASCII letters A-Z. normalisePath first
 * strips leading separators and collapses runs of '/' and '\' into one '/'. It then resolves
 * "seg/.." pairs across every segment except the last, leaving leading "." and ".." segments in
 * place.
 */
#include "engine/resource/vfs/Path.h"

namespace vfs {

std::string lowerCase(std::string text) {
    for (char & c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string normalisePath(std::string const & path) {
    auto const isSeparator = [](char c) { return c == '/' || c == '\\'; };

    std::string::size_type i = 0;
    while (i < path.size() && isSeparator(path[i]))
        ++i;
    std::string joined;
    joined.reserve(path.size() - i);
    for (; i < path.size(); ++i) {
        if (!isSeparator(path[i]))
            joined += path[i];
        else if (joined.empty() || joined.back() != '/')
            joined += '/';
    }

    // With no '/' left the path is a single segment and is returned unchanged, even when it is "."
    // or "..".
    std::string::size_type const last = joined.rfind('/');
    if (last == std::string::npos)
        return joined;

    std::string out;
    std::string::size_type leading = 0; // length of the leading "." and ".." segments in out
    bool inLeading = true;
    std::string::size_type start = 0;
    while (start <= last) {
        std::string::size_type const end = joined.find('/', start);
        std::string const segment = joined.substr(start, end - start);
        start = end + 1;
        bool const dots = segment == "." || segment == "..";
        // Leading dot segments are copied through, and leading records where the part of out that
        // may be climbed out of begins.
        if (inLeading && dots) {
            out += segment + '/';
            leading = out.size();
            continue;
        }
        inLeading = false;
        // A "." after an ordinary segment is kept like any other name, so "a/./b" stays "a/./b".
        if (segment != "..") {
            out += segment + '/';
        } else if (out.size() > leading) {
            out.pop_back();
            std::string::size_type const cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut + 1);
        } else {
            // Nothing left to climb out of: the ".." stays as a leading one.
            out += "../";
            leading = out.size();
        }
    }
    // The last segment is appended untouched, so "a/.." comes back as "a/.." rather than empty.
    return out + joined.substr(last + 1);
}

} // namespace vfs
