#pragma once
// Path and case helpers on 8-bit text.
#include <string>

namespace utils {

// The directory, up to and including its last '/' or '\', of the program
// named first on a command line (quoted, or up to the first space); "" when
// the name has no directory or the line is null.
std::string getExePath(char const * commandLine);
// The text after the last '.'; the whole string when there is none.
std::string getExtension(std::string const & path);
// The text before the last '.'; the whole string when there is none.
std::string getWithoutExtension(std::string const & path);
// Copies with only the ASCII letters changed.
std::string getInLowerCase(std::string const & s);
std::string getInUpperCase(std::string const & s);
// A copy without leading and trailing spaces and tabs.
std::string trimBlanks(std::string const & s);

}  // namespace utils
