/*
 * Checks that InputFile::read returns the bytes of a regular file within a size limit, and
 * otherwise gives no bytes but a reason and a system error number. Each refusal runs under the
 * named pipe's guard, since opening a pipe that nobody writes to can block.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "foundation/InputFile.h"
#include "support/NamedPipe.h"
#include "support/TemporaryHome.h"

using foundation::InputFile;

namespace {

TEST(InputFileTest, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits) {
    orvex::test::TemporaryHome home;
    const std::string folder = home.path();
    std::ofstream(folder + "/four.bin", std::ios::binary) << std::string("a\0bc", 4);
    orvex::test::NamedPipe fifo(folder + "/pipe");
    struct Case {
        const char* label;
        std::string path;
        std::size_t limit;
        const char* reason;
        int systemError;
    };
    // The folder and the device get a limit of 1 GiB, so their type and not their size must be
    // what refuses them.
    const std::vector<Case> refused{
        {"named pipe", fifo.path(), 100, "not a regular file", 0},
        {"folder", folder, 1u << 30, "not a regular file", 0},
        {"device", "/dev/zero", 1u << 30, "not a regular file", 0},
        {"over the limit", folder + "/four.bin", 3, "larger than 3 bytes", 0},
        {"missing", folder + "/missing", 100, "No such file or directory", ENOENT},
    };
    for (const auto& c : refused) {
        std::string reason;
        // Starts at -1 so that a refusal which leaves it unset cannot pass for 0.
        int systemError = -1;
        std::optional<std::string> bytes;
        EXPECT_TRUE(fifo.finishesWithoutAWriter([&] {
            bytes = InputFile::read(c.path, c.limit, &reason, &systemError);
        })) << c.label;
        EXPECT_FALSE(bytes.has_value()) << c.label;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_EQ(systemError, c.systemError) << c.label;
    }
    // The limit is inclusive: four bytes pass with 4 and are refused with 3 above. The zero byte
    // inside must survive.
    EXPECT_EQ(InputFile::read(folder + "/four.bin", 4), std::string("a\0bc", 4));
}

}  // namespace
