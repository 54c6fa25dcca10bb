/*
 * String helpers that split paths and command lines and fold letter case, each returning a new
 * string.
 */
#include "utils/PathUtils.h"

namespace utils {

std::string getExePath(char const * commandLine) {
    if (!commandLine) return std::string();
    std::string line = commandLine;
    std::string name;
    if (!line.empty() && line[0] == '"') {
        size_t end = line.find('"', 1);
        // A missing closing quote takes the rest of the line as the name.
        name = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
        // Unquoted, the name runs to the first space: C:\game\run.exe -w gives C:\game\run.exe and
        // the result C:\game\.
        size_t end = line.empty() ? std::string::npos : line.find(' ', 1);
        name = line.substr(0, end);
    }
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string getExtension(std::string const & path) {
    size_t dot = path.find_last_of('.');
    // Only the last dot counts: a.tar.gz gives gz here and a.tar below.
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string getWithoutExtension(std::string const & path) {
    size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string getInLowerCase(std::string const & s) {
    std::string result = s;
    for (char & c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string getInUpperCase(std::string const & s) {
    std::string result = s;
    for (char & c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string trimBlanks(std::string const & s) {
    size_t first = s.find_first_not_of(" \t");
    // An empty or all-blank string gives the empty string.
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace utils
