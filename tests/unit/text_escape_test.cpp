// Escaping of bytes that are not UTF-8, and how tokens are echoed in error messages.
#include "engine/core/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEscape, InvalidBytesBecomeHexTextAndValidTextPassesThrough) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Escaping works byte by byte: in "ab\xe2\x82" both bytes of the cut-off sequence become text
    // of their own, four characters each, while ASCII after a broken sequence is kept. The nul
    // case needs an explicit length, since a plain literal would end the string at its first zero
    // byte.
    const Case cases[] = {
        {"ascii", "sounds/selection.mp3", "sounds/selection.mp3"},
        {"two, three and four byte forms", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x8e",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x8e"},
        {"latin-1 byte", "caf\xe9.png", "caf\\xE9.png"},
        {"stray continuation byte", "a\x80z", "a\\x80z"},
        {"sequence cut by the end", "ab\xe2\x82", "ab\\xE2\\x82"},
        {"sequence cut by ascii", "\xe2\x82z", "\\xE2\\x82z"},
        {"over-long slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"over-long three bytes", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"never in UTF-8", "\xff\xfe", "\\xFF\\xFE"},
        {"nul byte is valid", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::escapeInvalidUtf8(c.in), c.out);
        // The verdict has to agree with the escaping: an input counts as valid exactly when
        // escaping leaves it unchanged.
        EXPECT_EQ(engine::isValidUtf8(c.in), c.in == c.out);
        // The result is valid again, so it can go wherever UTF-8 is required.
        EXPECT_TRUE(engine::isValidUtf8(engine::escapeInvalidUtf8(c.in)));
    }
}

TEST(TextEscape, ShownTokensAreQuotedEscapedAndShortened) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string forty(40, 'a');
    // The limit is 40 characters counted before escaping, so a bad byte written out as four
    // characters still counts as one. With 39 letters and two bad bytes, the first byte is the
    // fortieth character and the second gives way to the ellipsis.
    const Case cases[] = {
        {"plain", "12x", "'12x'"},
        {"control and invalid bytes", "a\x01\x7f\xff", "'a\\x01\\x7F\\xFF'"},
        {"newline cannot break the message", "a\nb", "'a\\x0Ab'"},
        {"forty characters fit", forty, "'" + forty + "'"},
        {"forty-one are cut", forty + "b", "'" + forty + "…'"},
        // A character is one escaped byte or one whole UTF-8 sequence: neither is split.
        {"escapes count as one", std::string(39, 'a') + "\xff\xff",
         "'" + std::string(39, 'a') + "\\xFF…'"},
        {"sequence kept whole", std::string(39, 'a') + "\xc3\xa9z",
         "'" + std::string(39, 'a') + "\xc3\xa9…'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::shownToken(c.in), c.out);
    }
}

}  // namespace
