/*
 * Hands whole tables as bytes to StringsTable::parse and compares the entries it returns. The same
 * call takes the quoted text form, UTF-16 and UTF-8 with a byte order mark, and XML or binary
 * property lists; it is not told which one it gets, so the bytes must show it. A refusal is an
 * empty optional with a sentence in the reason, and the reason pointer may be null when the caller
 * does not want it.
 */
#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "foundation/StringsTable.h"

using foundation::StringsTable;

namespace {

TEST(StringsTableTest, ReadsTheTextFormWithCommentsEscapesAndBareWords) {
    std::string reason;
    auto entries = StringsTable::parse(
        "/* Title of the window */\n"
        "\"Window.title\" = \"Réglages\";\n"
        "// a line comment\n"
        "\"quote\" = \"say \\\"hi\\\"\\n\\ttab \\\\ \\101\";\n"
        "\"%@ ago\"=\"il y a %@\";"
        "bare.word-1 = value_2;\n"
        "\"unicode\" = \"\\U00e9 \\u20AC \\UD83D\\UDE00\";\n"
        "\"self\";\n"
        "\"empty\" = \"\";\n"
        "\"twice\" = \"first\"; \"twice\" = \"second\";\n",
        &reason);
    ASSERT_TRUE(entries) << reason;
    // A key without a value stands for itself, and of two entries with the same key the later one
    // wins.
    EXPECT_EQ((StringsTable::Entries{{"Window.title", "Réglages"},
                                     {"quote", "say \"hi\"\n\ttab \\ A"},
                                     {"%@ ago", "il y a %@"},
                                     {"bare.word-1", "value_2"},
                                     {"unicode", "é € 😀"},
                                     {"self", "self"},
                                     {"empty", ""},
                                     {"twice", "second"}}),
              *entries);
}

TEST(StringsTableTest, ReadsUTF16WithItsByteOrderMarkAndUTF8WithOne) {
    // Builds the bytes by hand so that the result does not depend on the byte order of the machine
    // running the test. For 0x00FC, big endian gives 00 FC and little endian FC 00, after a mark
    // in the same order.
    auto utf16 = [](bool bigEndian, const std::u16string& text) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : text) {
            char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    for (bool bigEndian : {false, true}) {
        auto entries = StringsTable::parse(utf16(bigEndian, u"\"k\" = \"Grüße 😀\";"), nullptr);
        ASSERT_TRUE(entries) << bigEndian;
        EXPECT_EQ("Grüße 😀", entries->at("k"));
    }
    // The mark EF BB BF has to be skipped before the first key, where it would otherwise stand in
    // front of the opening quote.
    auto entries = StringsTable::parse("\xEF\xBB\xBF\"k\" = \"v\";", nullptr);
    ASSERT_TRUE(entries);
    EXPECT_EQ("v", entries->at("k"));
}

TEST(StringsTableTest, ReadsAnXMLPropertyListOfTexts) {
    auto entries = StringsTable::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>kOK</key><string>D'accord</string><key>kCancel</key><string>Annuler</string></dict></plist>",
        nullptr);
    ASSERT_TRUE(entries);
    EXPECT_EQ((StringsTable::Entries{{"kOK", "D'accord"}, {"kCancel", "Annuler"}}), *entries);
}

TEST(StringsTableTest, AnEmptyOrCommentOnlyTableHasNoEntries) {
    for (const char* text : {"", "  \n", "/* nothing */ // here"}) {
        auto entries = StringsTable::parse(text, nullptr);
        // Success is asserted before emptiness: a table without entries is a valid result, not a
        // refusal.
        ASSERT_TRUE(entries) << text;
        EXPECT_TRUE(entries->empty());
    }
}

TEST(StringsTableTest, RefusesWhatIsNoTableWithAReasonNamingTheLine) {
    struct Case {
        std::string bytes, reason;
    };
    // Syntax errors name a line, while errors about the bytes or the property list as a whole do
    // not. The surrogate case gives its length, 4, because the literal holds a zero byte; after
    // the mark, 00 D8 reads as the lone unit D800. The last case is all spaces, which would pass
    // as an empty table if it were shorter, so it is the size that is refused.
    const Case cases[] = {
        {"\"a\" = \"b\"", "a \";\" is missing at the end on line 1"},
        {"\"a\" = \"b\";\n\"c\" = \"d", "a quoted text does not end on line 2"},
        {"\"a\" = ;", "a text is expected on line 1"},
        {"\"a\" \"b\";", "a \";\" or \"=\" is expected on line 1"},
        {"\"a\" = \"b\"; /* open", "a comment does not end on line 1"},
        {"\"a\" = \"\\U12\";", "a \\U escape needs four hexadecimal digits on line 1"},
        {"\"a\" = \"\\UD83D\";", "a \\U escape holds an unpaired surrogate on line 1"},
        {"\"a\" = \"\\UDE00\";", "a \\U escape holds an unpaired surrogate on line 1"},
        {"\"a\" = \"\xC3\";", "it is neither UTF-8 nor UTF-16"},
        {"\xFF\xFE\x22", "it ends inside a UTF-16 unit"},
        {std::string("\xFF\xFE\x00\xD8", 4), "it holds an unpaired UTF-16 surrogate"},
        {"<plist version=\"1.0\"><array/></plist>", "its property list is not a dictionary"},
        {"<plist version=\"1.0\"><dict><key>n</key><integer>1</integer></dict></plist>",
         "the entry \"n\" is not a text"},
        {std::string(StringsTable::maximumSize + 1, ' '), "it is too large"},
    };
    for (const auto& c : cases) {
        // A fresh text for each case keeps the reason of the previous one from satisfying the
        // comparison.
        std::string reason;
        EXPECT_FALSE(StringsTable::parse(c.bytes, &reason)) << c.reason;
        EXPECT_EQ(c.reason, reason);
    }
}

TEST(StringsTableTest, ReadsATableStoredAsABinaryPropertyList) {
    using foundation::PropertyList;
    using foundation::Value;
    std::string reason;
    // The binary form is made by the project's own writer, so this covers writing and recognising
    // it in one round trip.
    auto tree = PropertyList::fromValue(Value(Value::Dictionary{{"kOK", Value("D'accord")}}), &reason);
    ASSERT_TRUE(tree) << reason;
    auto bytes = tree->binary(&reason);
    ASSERT_TRUE(bytes) << reason;
    auto entries = StringsTable::parse(*bytes, &reason);
    ASSERT_TRUE(entries) << reason;
    EXPECT_EQ((StringsTable::Entries{{"kOK", "D'accord"}}), *entries);
}

}  // namespace
