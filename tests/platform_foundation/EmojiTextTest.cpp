// Emoji sequences and invisible code points as a font without emoji draws them.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/EmojiText.h"

TEST(EmojiText, EachSequenceIsOneMarkAndInvisibleCodePointsAreLeftOut)
{
    // The mark passed in is one asterisk, so the asterisks in drawn count the sequences found.
    // Four regional indicators pair up into two flags and give two, while four people linked by
    // U+200D give one. Bytes that do not form whole UTF-8 must come back unchanged.
    const struct Case {
        const char* name;
        std::string text, drawn;
    } cases[] = {
        {"a family of four", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 Семейный", "* Семейный"},
        {"two flags", "\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1E6", "**"},
        {"a skin tone; a selector after a character of the plane", "\U0001F44D\U0001F3FD\u2764\uFE0F", "*\u2764"},
        {"a heart alone stays text", "\u2764 и \u00A9", "\u2764 и \u00A9"},
        {"a keycap", "#\uFE0F\u20E3", "*"},
        {"a tag flag", "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F!", "*!"},
        {"a joiner between letters", "a\u200Db\u200Cc", "abc"},
        {"a joiner after an emoji and before a letter", "\U0001F525\u200Dx", "*x"},
        {"selectors, tags and marks in words", "Ог\uFE0Fонь\u200E\u2060\U000E0041\u00AD!", "Огонь!"},
        {"not UTF-8 is kept", "\xE0\xF0\x9F!", "\xE0\xF0\x9F!"},
        {"a cut sequence", "\xF0\x9F\x94", "\xF0\x9F\x94"},
    };
    // The name is streamed because the texts differ in code points that do not show in a failure
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(foundation::WithEmojiMarks(c.text, "*"), c.drawn) << c.name;
}
