/*
 * Splits bytes into UTF-8 sequences and writes what does not fit as hex text. The validity test
 * and both escaping functions step through their input with sequenceLength, so they agree on what
 * is well formed. A length of 0 means the byte at that index starts no sequence.
 */
#include "engine/core/text_escape.h"

#include <cstdint>

namespace engine {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when there is none.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    // Where char is signed, 0xE9 would be negative and pass the ASCII test below without this
    // cast.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // over-long forms
        if (b0 == 0xED) hi = 0x9F;  // UTF-16 surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // over-long forms
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Must precede the reads below: a three-byte lead with one byte after it ends here.
    if (i + len > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return len;
}

void appendHex(std::string& out, std::uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string escapeInvalidUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(text, i);
        if (len == 0) {
            appendHex(out, static_cast<std::uint8_t>(text[i]));
            // Skips one byte only, so E2 82 41 becomes \xE2\x82A and the valid letter survives.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string shownToken(std::string_view token, std::size_t maxChars) {
    std::string out = "'";
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < token.size() && chars < maxChars; ++chars) {
        const auto b = static_cast<std::uint8_t>(token[i]);
        const std::size_t len = sequenceLength(token, i);
        // Control bytes are valid one-byte sequences, so length alone would let them through.
        if (len == 0 || b < 0x20 || b == 0x7F) {
            appendHex(out, b);
            ++i;
        } else {
            out.append(token.substr(i, len));
            i += len;
        }
    }
    // Bytes remain only when the limit ended the loop; a token of exactly maxChars characters gets
    // no mark.
    if (i < token.size()) out += "…";
    out += "'";
    return out;
}

}  // namespace engine
