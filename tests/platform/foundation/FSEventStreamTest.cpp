/*
 * Runs event streams against real folders in a temporary home, with a run loop the test drives by
 * hand. The fixture's callback copies each delivery into batches, which the tests then search. A
 * stream has to be created, scheduled on the loop and then started, in that order; the second test
 * covers streams that must refuse to start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/FSEventStream.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using namespace foundation;

namespace {

struct Batch {
    std::vector<std::string> paths;
    std::vector<FSEventStreamEventFlags> flags;
};

class FSEventStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<FSEventStream> make(FSEventStreamCreateFlags createFlags, const std::string& root) {
        auto stream = FSEventStream::create(
            [this](FSEventStream&, std::size_t count, const Value& paths,
                   const FSEventStreamEventFlags* flags, const FSEventStreamEventId*) {
                Batch batch;
                for (std::size_t i = 0; i < count; ++i) {
                    // Both dereferences rely on the paths arriving as an array of strings; the
                    // test that receives events passes kFSEventStreamCreateFlagUseCFTypes.
                    batch.paths.push_back(*(*paths.array())[i].string());
                    batch.flags.push_back(flags[i]);
                }
                batches.push_back(batch);
            },
            {root}, kFSEventStreamEventIdSinceNow, 0.0, createFlags);
        stream->scheduleWithRunLoop(run.loop());
        return stream;
    }
    bool sawPath(const std::string& path) const {
        for (const auto& batch : batches) {
            for (const auto& p : batch.paths) {
                if (p == path) return true;
            }
        }
        return false;
    }

    orvex::test::ManualRunLoop run;
    orvex::test::TemporaryHome home;
    // Resolved to its canonical form because reported paths are compared as plain text, and a
    // temporary folder may lie behind a symbolic link. It reads home, so it must be declared after
    // it.
    std::string folder = std::filesystem::canonical(home.path()).string();
    std::vector<Batch> batches;
};

}  // namespace

TEST_F(FSEventStreamTest, WithoutFileEventsEachEventNamesItsFolder) {
    std::filesystem::create_directory(folder + "/w");
    auto stream = make(kFSEventStreamCreateFlagUseCFTypes, folder + "/w/");
    ASSERT_TRUE(stream->start());
    std::ofstream(folder + "/w/a") << "x";
    // The new file w/a must show up as its folder, trailing slash included, because file events
    // were not asked for.
    ASSERT_TRUE(run.waitFor([&] { return sawPath(folder + "/w/"); }));
    for (const auto& batch : batches) {
        for (auto flags : batch.flags) EXPECT_EQ(flags, kFSEventStreamEventFlagNone);
    }
    EXPECT_FALSE(sawPath(folder + "/w/a"));
    EXPECT_EQ(stream->latestEventId(), FSEventStream::currentEventId());
}

TEST_F(FSEventStreamTest, AStreamThatCannotWatchRefusesToStart) {
    orvex::test::LogCapture capture;
    std::ofstream(folder + "/plain") << "x";
    auto stream = make(kFSEventStreamCreateFlagFileEvents, folder + "/plain");
    EXPECT_FALSE(stream->start());
    EXPECT_EQ(capture.logLines().size(), 1u);
    EXPECT_EQ(FSEventStream::create(nullptr, {folder}, 0, 0, 0), nullptr);
    // The folder could be watched, but without a run loop the start must still fail.
    auto unscheduled = FSEventStream::create([](auto&&...) {}, {folder}, 0, 0, 0);
    EXPECT_FALSE(unscheduled->start());
    stream->invalidate();
    stream->scheduleWithRunLoop(run.loop());
    EXPECT_FALSE(stream->start()) << "an invalidated stream stays invalid";
}
