#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/HTMLReader.h"
#include "foundation/NSStringEncoding.h"

namespace {

// reader-corpus.json holds HTML fragments (feed descriptions, and generated ones mixing blocks,
// lists, tables, hidden elements, entities, stray markup and white space) with the plain text the
// reader gave for each when the corpus was written: the reader's output may not drift.
TEST(HTMLReaderCorpus, GivesTheTextItGaveWhenTheCorpusWasWritten) {
    std::ifstream file(ORVEX_FIXTURES_DIR "/html/reader-corpus.json");
    ASSERT_TRUE(file.good());
    const nlohmann::json corpus = nlohmann::json::parse(file);
    ASSERT_GT(corpus.size(), 600u);
    for (const auto& entry : corpus) {
        const std::string html = entry.at("html").get<std::string>();
        const std::optional<std::string> expected =
            entry.at("text").is_null() ? std::nullopt
                                       : std::optional<std::string>(entry.at("text").get<std::string>());
        SCOPED_TRACE(html);
        auto data = foundation::dataUsingEncoding(html, foundation::NSUnicodeStringEncoding);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(foundation::HTMLReader::plainText(*data), expected);
        // The same text given as UTF-8 reads the same (the feed publisher gives it so).
        if (html.rfind("\xEF\xBB\xBF", 0) != 0) {
            EXPECT_EQ(foundation::HTMLReader::plainText(reinterpret_cast<const std::uint8_t*>(html.data()),
                                                        html.size()),
                      expected);
        }
    }
}

}  // namespace
