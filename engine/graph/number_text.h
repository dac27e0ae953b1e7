// Number text: strict conversions of one whole token to a number, for the command line and the
// input script.
//
//   if (auto s = engine::toDouble("0.5")) wait(*s);
//   engine::toDouble("1e")   -> nullopt (trailing text);  engine::toDouble("inf") -> nullopt
//   engine::toInt<int>("3")  -> 3;  engine::toInt<int>("3.0") -> nullopt
// The whole token must be the number: no leading or trailing spaces, no '+', no hex. Floating
// values must be finite. Integers out of the type's range give nullopt; toIntRange tells why.
// Pure functions, any thread.
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

// A finite floating-point number of type T spelled by all of `text`, else nullopt.
template <typename T>
std::optional<T> toFloating(std::string_view text) {
    T value{};
#if defined(__cpp_lib_to_chars)
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
#else
    // The browser build's C++ library has no floating-point from_chars: strtod on the same
    // spellings (digits, one sign in front or after an exponent, a point, an exponent; strtod
    // alone would also take spaces, '+', hex, "inf" and "nan").
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return std::nullopt;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' &&
            c != '-' && c != '+')
            return std::nullopt;
    }
    const std::string copy(text);
    char* stop = nullptr;
    errno = 0;
    value = static_cast<T>(std::strtod(copy.c_str(), &stop));
    if (errno == ERANGE || stop != copy.c_str() + copy.size() || !std::isfinite(value))
        return std::nullopt;
#endif
    return value;
}

// A finite double spelled by all of `text`, else nullopt.
inline std::optional<double> toDouble(std::string_view text) {
    return toFloating<double>(text);
}

// Result of toIntRange: the value, or whether the text was not a decimal integer or was one
// outside T's range.
template <typename T>
struct IntParse {
    std::optional<T> value;   // set on success
    bool outOfRange = false;  // a decimal integer (optionally negative) that T cannot hold
};

// A decimal integer of type T spelled by all of `text`, telling "not an integer" from "out of
// range".
template <typename T>
IntParse<T> toIntRange(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (!text.empty() && ptr == end && ec == std::errc()) return {value, false};
    // from_chars on an unsigned type refuses a '-', so "-1" must be recognised here.
    std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    bool allDigits = !digits.empty();
    for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
    return {std::nullopt, allDigits};
}

// A decimal integer of type T spelled by all of `text`, else nullopt.
template <typename T>
std::optional<T> toInt(std::string_view text) {
    return toIntRange<T>(text).value;
}

}  // namespace engine
