/*
 * Implements the character, trimming and number-text helpers once for any string type and
 * instantiates them for narrow and wide strings. Classification and case changes compare only
 * against the ASCII ranges. Trimming and the sign-skipping helper both treat space and tab as
 * blanks. Number texts are built as narrow ASCII by std::to_string or snprintf and then widened to
 * the target string type.
 */
#include "utils/StringHelper.h"

#include <cstdio>
#include <vector>

namespace {

// Number texts are ASCII; the wide instance widens them unit by unit. The
// buffer is sized from the text, so no width or value can overrun it.
template <class S>
S widened(std::string const & text) {
    return S(text.begin(), text.end());
}

std::string formatted(char const * format, double value) {
    // With a null buffer of size zero, snprintf returns the length it would write. A negative
    // result (an encoding error) or zero gives an empty string.
    int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return std::string();
    // One extra byte for the terminator that snprintf writes; the returned string leaves it out.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

template <class S>
bool CCommonStringHelper<S>::isLetter(Char c) {
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

template <class S>
bool CCommonStringHelper<S>::isDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

template <class S>
typename CCommonStringHelper<S>::Char CCommonStringHelper<S>::toLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? Char(c - Char('A') + Char('a')) : c;
}

template <class S>
typename CCommonStringHelper<S>::Char CCommonStringHelper<S>::toUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? Char(c - Char('a') + Char('A')) : c;
}

template <class S>
S CCommonStringHelper<S>::toLower(S const & s) {
    S result = s;
    for (Char & c : result) c = toLower(c);
    return result;
}

template <class S>
void CCommonStringHelper<S>::replaceTabs(S & s) {
    for (Char & c : s) {
        if (c == Char('\t')) c = Char(' ');
    }
}

template <class S>
void CCommonStringHelper<S>::replaceLineEnds(S & s) {
    for (Char & c : s) {
        if (c == Char('\n')) c = Char(' ');
    }
}

template <class S>
void CCommonStringHelper<S>::trimString(S & s) {
    // The trailing zero ends the set, because find_first_not_of reads a bare character pointer up
    // to its terminator.
    Char const blanks[] = {Char(' '), Char('\t'), Char(0)};
    size_t first = s.find_first_not_of(blanks);
    if (first == S::npos) {
        s.clear();
        return;
    }
    size_t last = s.find_last_not_of(blanks);
    // Example: for two spaces, "ab" and a tab, first is 2 and last is 3, so substr(2, 2) keeps
    // "ab".
    s = s.substr(first, last - first + 1);
}

namespace {
// Index of the first character after leading blanks and an optional sign.
template <class S>
size_t afterBlanksAndSign(S const & s) {
    typedef typename S::value_type Char;
    size_t i = 0;
    while (i < s.size() && (s[i] == Char(' ') || s[i] == Char('\t'))) ++i;
    if (i < s.size() && (s[i] == Char('+') || s[i] == Char('-'))) ++i;
    return i;
}
}  // namespace

template <class S>
bool CCommonStringHelper<S>::isInt(S const & s) {
    size_t i = afterBlanksAndSign(s);
    // Only the first character after the sign is tested: "12abc" counts as an int, while "+" and
    // "" do not.
    return i < s.size() && isDigit(s[i]);
}

template <class S>
bool CCommonStringHelper<S>::isFloat(S const & s) {
    size_t i = afterBlanksAndSign(s);
    if (i >= s.size()) return false;
    if (isDigit(s[i])) return true;
    // ".5" passes here, while "." and ".x" do not; "5." has already passed on its digit.
    return s[i] == Char('.') && i + 1 < s.size() && isDigit(s[i + 1]);
}

template <class S>
bool CCommonStringHelper<S>::isName(S const & s) {
    // "a_1" is a name; "_a" and "1a" fail on their first character, and the empty string fails at
    // once.
    if (s.empty() || !isLetter(s[0])) return false;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!isLetter(s[i]) && !isDigit(s[i]) && s[i] != Char('_')) return false;
    }
    return true;
}

template <class S>
bool CCommonStringHelper<S>::equalsIgnoreCase(S const & a, S const & b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Identical characters match even when they are not letters. Characters that differ match
        // only when both are letters with the same lower-case form, so "A-1" equals "a-1".
        if (a[i] == b[i]) continue;
        if (!isLetter(a[i]) || !isLetter(b[i]) || toLower(a[i]) != toLower(b[i])) return false;
    }
    return true;
}

template <class S>
S CCommonStringHelper<S>::intValue(int value) {
    return widened<S>(std::to_string(value));
}

template <class S>
S CCommonStringHelper<S>::intValue(int value, int width) {
    return intValue(value, width, Char(' '));
}

template <class S>
S CCommonStringHelper<S>::intValue(int value, int width, Char fill) {
    S digits = intValue(value);
    if (width > 0 && digits.size() < static_cast<size_t>(width)) {
        // Fill characters go in front: 42 with width 5 gives three spaces and then "42". A width
        // of zero or less, or one the digits already reach, leaves the text unchanged.
        digits.insert(digits.begin(), static_cast<size_t>(width) - digits.size(), fill);
    }
    return digits;
}

template <class S>
S CCommonStringHelper<S>::floatValue(float value) {
    // "%f" always gives six decimals, so 1.5f becomes "1.500000".
    return widened<S>(formatted("%f", static_cast<double>(value)));
}

// The header declares these two extern, so other files use these instantiations instead of making
// their own.
template class CCommonStringHelper<std::string>;
template class CCommonStringHelper<std::wstring>;
