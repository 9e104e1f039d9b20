#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Kq/Classes/Categories/NSData+Kq.h"
#include "Kq/Classes/Categories/NSString+Kq.h"

TEST(NSStringKqDigestTest, MD5IsTheRawSixteenByteDigestOfTheUTF8Bytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},  // zero bytes, not 16 zero bytes
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"caf\xc3\xa9", "07117FE4A1EBD544965DC19573183DA2"},
    };
    for (const auto& [text, hex] : cases) {
        auto digest = kq::hashMD5Data(text);
        // The length is checked apart from the text form, where the same 16 bytes take 32
        // characters.
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(kq::hexString(digest), hex) << text;
    }
}

TEST(NSStringKqDigestTest, SHA1OfTextIsFortyHexCharactersAndFollowsTheBytes) {
    EXPECT_EQ(kq::sha1Hash(std::string()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(kq::sha1Hash(std::string("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // Composed and decomposed forms are different bytes, so different digests.
    EXPECT_NE(kq::sha1Hash(std::string("caf\xc3\xa9")), kq::sha1Hash(std::string("cafe\xcc\x81")));
    // The byte 0xff never occurs in UTF-8, so there is no text to hash and the result is nullopt
    // rather than a digest.
    EXPECT_EQ(kq::sha1Hash(std::string("\xff")), std::nullopt);
}

// Input is handed to the digest in pieces the platform's 32-bit counts can carry; a digest in pieces
// is the digest of the whole input, whatever the piece size.
TEST(NSStringKqDigestTest, DigestsTheWholeInputInPieces) {
    struct Case {
        std::string text, md5, sha1;
    };
    const std::vector<Case> cases{
        {"", "D41D8CD98F00B204E9800998ECF8427E", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0", "C12252CEDA8BE8994D5FA0290A47231C1D16AAE3"},
        {std::string(1'000'000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21",
         "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{65},
                                  std::size_t{4096}, kq::detail::kLargestDigestPiece}) {
            const auto md5 = kq::detail::digest(kq::detail::Digest::md5, bytes, c.text.size(), piece);
            const auto sha1 = kq::detail::digest(kq::detail::Digest::sha1, bytes, c.text.size(), piece);
            ASSERT_TRUE(md5 && sha1) << c.text.size() << " " << piece;
            EXPECT_EQ(kq::hexString(*md5), c.md5) << c.text.size() << " " << piece;
            EXPECT_EQ(kq::hexString(*sha1), c.sha1) << c.text.size() << " " << piece;
        }
    }
}

// The pieces of an input of 4 GiB and more cover it exactly, each within the 32-bit count; worked out
// without the bytes, which the test cannot afford.
TEST(NSStringKqDigestTest, CutsInputsOfFourGibibytesIntoPiecesThatCoverThem) {
    constexpr std::size_t kLargest = kq::detail::kLargestDigestPiece;
    static_assert(kLargest == 0xFFFFFFFFu);
    struct Case {
        std::size_t length;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
    };
    const std::vector<Case> cases{
        {0, {}},
        {3, {{0, 3}}},
        {kLargest, {{0, kLargest}}},
        {(std::size_t{1} << 32) + 3, {{0, kLargest}, {kLargest, 4}}},
        {3 * kLargest + 1,
         {{0, kLargest}, {kLargest, kLargest}, {2 * kLargest, kLargest}, {3 * kLargest, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        kq::detail::forEachDigestPiece(c.length, kLargest, [&](std::size_t offset, std::size_t count) {
            pieces.emplace_back(offset, count);
        });
        EXPECT_EQ(pieces, c.pieces) << c.length;
    }
}
