#pragma once
// Character tests, case changes, trimming and number texts for std::string
// and std::wstring. Only the ASCII letters and digits count as such; every
// other character (on the wide instance, every other code point) is kept
// unchanged by the case conversions.
#include <string>

template <class S>
class CCommonStringHelper {
public:
    typedef typename S::value_type Char;

    static bool isLetter(Char c);
    static bool isDigit(Char c);
    static Char toLower(Char c);
    static Char toUpper(Char c);
    static S toLower(S const & s);

    // Tabs (respectively line feeds) become spaces, in place.
    static void replaceTabs(S & s);
    static void replaceLineEnds(S & s);
    // Removes leading and trailing spaces and tabs in place.
    static void trimString(S & s);

    // After blanks and an optional sign, the text begins with a digit.
    static bool isInt(S const & s);
    // After blanks and an optional sign, a digit or '.' and a digit.
    static bool isFloat(S const & s);
    // A letter followed by letters, digits and '_'.
    static bool isName(S const & s);
    static bool equalsIgnoreCase(S const & a, S const & b);

    // "%d", right-aligned in at least width characters when given.
    static S intValue(int value);
    static S intValue(int value, int width);
    static S intValue(int value, int width, Char fill);
    // "%f"
    static S floatValue(float value);
};

extern template class CCommonStringHelper<std::string>;
extern template class CCommonStringHelper<std::wstring>;
