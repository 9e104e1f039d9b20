/*
 * Checks the printing shorthands: which of them write, how they show each kind of value, and that
 * lines from several threads stay whole. Here printApp and printErrorOctagonalSign write a line,
 * while the other printing functions accept the same sorts of values and stay silent. Formatting
 * is checked through LogCapture, which gathers output and log lines separately. The threaded test
 * sends the process's standard output to a file instead, so that the real write path is used.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kq/Classes/KqShorthands.h"
#include "support/LogCapture.h"

using orvex::test::LogCapture;

TEST(KqShorthandsTest, WritingFunctionsWriteExactlyTheirLine) {
    LogCapture capture;
    kq::printApp();
    kq::printApp("x");
    // An empty text is still an argument and gets its separating space, so this line ends in a
    // space where the one before doesn't.
    kq::printApp("x", "");
    kq::printApp("a", 1);
    // A whole double keeps its .0, and the exponent form starts at 1e16 and below 0.0001. An empty
    // optional prints nil, while a full one prints its content inside Optional().
    kq::printApp(std::string("t"), 2.5, 3.0, true, 'c', -7L, std::optional<std::string>("o"),
                 std::optional<int>(), 1e-5, 1e16, 0.0001);
    kq::printErrorOctagonalSign(3);
    kq::printErrorOctagonalSign("x", 3);
    kq::printErrorOctagonalSign();
    EXPECT_EQ(capture.outputLines(),
              (std::vector<std::string>{" ", " x", " x ", " a 1",
                                        " t 2.5 3.0 true c -7 Optional(\"o\") nil 1e-05 1e+16 0.0001",
                                        "\u274C 3", "\u274C x 3", "\u274C "}));
    // What these functions write goes to the output and not to the log as well.
    EXPECT_TRUE(capture.logLines().empty());
}

// A float shows the shortest digits of a float, not of the double it widens to.
TEST(KqShorthandsTest, FloatsPrintByTheirOwnShortestDigits) {
    LogCapture capture;
    // The exponent form starts at 2^24 = 16777216 for a float, so the number one below it is
    // written out. The last argument is a double; widened to double, 0.1f would read
    // 0.10000000149011612.
    kq::printApp(0.1f, 16777215.0f, 16777216.0f, 3.4028235e38f, 1e-5f, -2.5f, std::optional<float>(0.1f),
                 0.1);
    EXPECT_EQ(capture.outputLines(),
              (std::vector<std::string>{
                  " 0.1 16777215.0 1.6777216e+07 3.4028235e+38 1e-05 -2.5 Optional(0.1) 0.1"}));
}

TEST(KqShorthandsTest, SilentFunctionsWriteNothingWhateverTheyAreGiven) {
    LogCapture capture;
    const foundation::Value value(foundation::Value::Dictionary{{"k", 1}});
    kq::printLog("a", 1, value, std::optional<double>(2.0));
    kq::printDate("a");
    kq::printCheck(1);
    kq::printGreen();
    kq::printWarning("w", value);
    kq::printWarningDebug("w");
    kq::printErrorLargeRedCircle("e");
    kq::printErrorDebug("e");
    kq::printFunc("f");
    kq::printLink("l");
    kq::printLogL("v", "file", "function", 3);
    kq::printWarningL("w");
    kq::printErrorL("e", "file", 9);
    EXPECT_TRUE(capture.outputLines().empty());
    EXPECT_TRUE(capture.logLines().empty());
    EXPECT_EQ(kq::printPrefix(), "");
}

// A null pointer of any kind is nil, as the platform shows an empty optional; inside an optional it
// is the optional's own nil.
TEST(KqShorthandsTest, NullPointersOfEveryKindPrintAsNil) {
    LogCapture capture;
    const char* nullText = nullptr;
    char* nullMutableText = nullptr;
    const std::shared_ptr<int> nullShared;
    kq::printApp(nullptr, nullText, nullMutableText, nullShared, std::nullopt);
    // An optional that holds a null pointer is not empty, so it prints Optional(nil), whereas
    // std::nullopt above prints plain nil.
    kq::printApp(std::optional<const char*>(nullptr), std::optional<char*>(nullMutableText),
                 std::optional<const char*>("x"), std::optional<std::shared_ptr<int>>(nullShared),
                 std::optional<std::nullptr_t>(nullptr));
    kq::printErrorOctagonalSign(nullptr, nullText, std::optional<const char*>(nullptr));
    EXPECT_EQ(
        capture.outputLines(),
        (std::vector<std::string>{" nil nil nil nil nil",
                                  " Optional(nil) Optional(nil) Optional(\"x\") Optional(nil) Optional(nil)",
                                  "\u274C nil nil Optional(nil)"}));
}

TEST(KqShorthandsTest, SilentFunctionsTakeNullPointersAndWriteNothing) {
    LogCapture capture;
    // Making a std::string from a null pointer is undefined, so a silent function must not turn
    // its arguments into text before dropping them.
    const char* nullText = nullptr;
    const std::optional<const char*> holdingNull(nullptr);
    kq::printLog(nullptr, nullText, holdingNull);
    kq::printDate(nullText);
    kq::printCheck(nullptr);
    kq::printGreen(holdingNull);
    kq::printWarning(nullText, nullptr);
    kq::printWarningDebug(nullText);
    kq::printErrorLargeRedCircle(nullText);
    kq::printErrorDebug(nullptr);
    kq::printFunc(nullText);
    kq::printLink(nullptr);
    kq::printLogL(nullText, nullText, nullText, 1);
    kq::printWarningL(nullText, nullText, nullText, 1);
    kq::printWarningL(nullptr);
    kq::printErrorL(nullText, nullText, 2);
    kq::printErrorL(nullptr);
    EXPECT_TRUE(capture.outputLines().empty());
    EXPECT_TRUE(capture.logLines().empty());
}

// Inside an optional a text shows as the platform's debug form: quoted, with every character that
// would not show as itself escaped, and a mark that would join the quote or an escape given by its
// number.
TEST(KqShorthandsTest, OptionalTextsEscapeControlCharacters) {
    struct Case {
        std::string text, shown;
    };
    // The raw strings hold the backslashes as printed. The text with a zero byte needs its length
    // of 7, or it would end after nul. In the accent cases a mark at the start or after an escape
    // is given by its number, while one that follows the letter e stays as it is.
    const std::vector<Case> cases{
        {"plain", R"("plain")"},
        {"tab\there", R"("tab\there")"},
        {"cr\rlf\n", R"("cr\rlf\n")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x01\x1F\x7F", R"("\u{01}\u{1F}\u{7F}")"},
        {"quote\" back\\ it's", R"("quote\" back\\ it\'s")"},
        {"caf\u00E9 \U0001F600", "\"caf\u00E9 \U0001F600\""},
        {"\u0301e\u0301", "\"\\u{0301}e\u0301\""},
        {"\t\u0301", "\"\\t\\u{0301}\""},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        kq::printApp(std::optional<std::string>(c.text));
        kq::printApp(std::optional<const char*>(c.text.c_str()));
        const std::string cut = c.text.substr(0, c.text.find('\0'));
        // A character pointer ends at the first zero byte, so the second call shows less than the
        // first for that case: nul instead of the whole text.
        const std::string cutShown = c.text.find('\0') == std::string::npos ? c.shown : R"("nul")";
        EXPECT_EQ(capture.outputLines(),
                  (std::vector<std::string>{" Optional(" + c.shown + ")", " Optional(" + cutShown + ")"}))
            << c.shown;
    }
}

namespace {

// Standard output sent to a temporary file for the life of the object.
class RedirectedStandardOutput {
public:
    RedirectedStandardOutput() {
        // An unset TMPDIR and an empty one both fall back to /tmp.
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/orvex-stdout-XXXXXX";
        // mkstemp writes the chosen name over the X characters in place, so path_ afterwards holds
        // the real name that contents and the destructor use.
        const int fd = ::mkstemp(path_.data());
        // Text still buffered from earlier belongs to the old output; without this flush it would
        // end up in the file.
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~RedirectedStandardOutput() {
        restore();
        ::unlink(path_.c_str());
    }
    void restore() {
        // The destructor calls this again after a test has done so, and the second call must not
        // touch a descriptor that is already closed.
        if (saved_ < 0) return;
        // Flushes while standard output still points at the file; later the buffered lines would
        // go to the old output and be missing from contents.
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
    // The descriptor of the original standard output, or -1 when there is nothing to put back.
    int saved_ = -1;
};

}  // namespace

// Through the real write path, lines written at once from several threads come out whole: each is
// one of the lines written, and every line written comes out once.
TEST(KqShorthandsLoggingConcurrency, LinesFromSeveralThreadsNeverInterleave) {
    constexpr int kThreads = 8, kLines = 200;
    const std::string padding(6000, '.');  // longer than a pipe's atomic write
    RedirectedStandardOutput output;
    {
        // A std::jthread joins when it is destroyed, so the end of this block waits for every
        // writer before the output is restored and read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is copied because the loop goes on changing it. The padding is
            // shared by reference and outlives the threads.
            threads.emplace_back([t, &padding] {
                for (int l = 0; l < kLines; ++l) {
                    // Odd lines use one function and even lines the other, so the two must also
                    // keep out of each other's way, not just calls to the same one.
                    if (l % 2)
                        kq::printApp("thread", t, "line", l, padding);
                    else
                        kq::printErrorOctagonalSign("thread", t, "line", l, padding);
                }
            });
        }
    }
    output.restore();
    std::map<std::string, int> seen;
    std::istringstream lines(output.contents());
    // Counting whole lines shows each kind of damage: a mixed line is an unknown key, a lost one
    // is missing and a repeated one has a count of 2.
    for (std::string line; std::getline(lines, line);) ++seen[line];
    std::map<std::string, int> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int l = 0; l < kLines; ++l) {
            const std::string body =
                "thread " + std::to_string(t) + " line " + std::to_string(l) + " " + padding;
            // Thread and line numbers make every text distinct, so this gives 8 * 200 = 1600 keys
            // with a count of 1. The prefix follows the same odd and even choice as the writers.
            ++expected[(l % 2 ? " " : "\u274C ") + body];
        }
    }
    // Compared inside EXPECT_TRUE so that a failure prints two counts and not megabytes of
    // padding.
    EXPECT_TRUE(seen == expected) << seen.size() << " distinct lines, " << expected.size() << " expected";
}
