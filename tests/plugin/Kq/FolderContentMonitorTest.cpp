#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "Kq/Classes/FSEventFlag.h"
#include "Kq/Classes/FolderContentMonitor.h"
#include "foundation/FSEventJournal.h"
#include "foundation/PathContainment.h"
#include "support/LogCapture.h"
#include "support/ManualRunLoop.h"
#include "support/TemporaryHome.h"

using Event = FolderContentMonitor::Event;

TEST(FSEventFlagTest, DescriptionsAndHashes) {
    EXPECT_EQ((FSEventFlag::isDirectory | FSEventFlag::created).description(), "isDir, created");
    // A bit without a name adds nothing to the text.
    EXPECT_EQ(FSEventFlag(0x10).description(), "");
    // 0x10800 is 0x10000 for a file plus 0x800 for a rename.
    EXPECT_EQ(FSEventFlag::fromEventFlags(0x10800).description(), "isFile, renamed");
    EXPECT_EQ(FSEventFlag::fromEventFlags(0xFFFFFFFFu).rawValue, 0xFFFFFFFFll) << "zero-extended";
    // Every named flag is set here, along with bits that have no name and are skipped. Names come
    // in a fixed order with the item's type first, not in the order of the bits.
    EXPECT_EQ(FSEventFlag(0x3FFFF00).description(),
              "isDir, isFile, isHardlink, isLastHardlink, isSymlink, created, modified, removed, renamed, "
              "changeOwner, finderInfoModified, inodeMetaModified, xattrsModified");
    // The hash is the raw value times 879: 65536 x 879 = 57606144.
    EXPECT_EQ(FSEventFlag::isFile.hashValue(), 57606144);
    // The product does not fit in 64 bits, so the expected value is computed unsigned, where
    // wrapping is defined.
    EXPECT_EQ(FSEventFlag(std::numeric_limits<std::int64_t>::max()).hashValue(),
              static_cast<std::int64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) *
                                        879u));
    // The standard hash is taken from the raw value and does not go through hashValue.
    EXPECT_EQ(std::hash<FSEventFlag>()(FSEventFlag::isFile), std::hash<std::int64_t>()(0x10000));
    EXPECT_EQ((Event{7, "/x", 256}).description(), "7 - 256 - /x");
}

namespace {

class FolderContentMonitorTest : public ::testing::Test {
protected:
    // The folder must exist before a monitor is started on it. Members are initialised before this
    // body runs, so the path is ready.
    FolderContentMonitorTest() { std::filesystem::create_directory(tree); }

    std::shared_ptr<FolderContentMonitor> make(
        std::uint64_t sinceWhen = foundation::kFSEventStreamEventIdSinceNow) {
        return FolderContentMonitor::init({tree}, sinceWhen,
                                          [this](const Event& event) { events.push_back(event); });
    }
    static void write(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
    // A bounded real-time wait for an event on `path` carrying all of `flags`; the machine may be busy.
    bool waitForEvent(const std::string& path, FSEventFlag flags) {
        return run.waitFor([&] { return countEvents(path, flags) > 0; }, kPatience);
    }
    bool sawPathWithin(const std::string& folder) const {
        for (const auto& event : events) {
            if (foundation::isWithinFolder(event.eventPath, folder)) return true;
        }
        return false;
    }
    static constexpr double kPatience = 30.0;
    std::size_t countEvents(const std::string& path, FSEventFlag flags) const {
        std::size_t count = 0;
        for (const auto& event : events) {
            count += event.eventPath == path && FSEventFlag::fromEventFlags(event.eventFlags).contains(flags);
        }
        return count;
    }

    orvex::test::ManualRunLoop run;
    orvex::test::TemporaryHome home;
    // Event paths are compared as text, so symbolic links in the temporary path are resolved
    // first. It is declared after the folder it is built from.
    std::string tree = std::filesystem::canonical(home.path()).string() + "/tree";
    std::vector<Event> events;
};

}  // namespace

TEST_F(FolderContentMonitorTest, WatchesNothingBeforeStartAndOneStreamAfterTwoStarts) {
    auto idle = make();
    auto monitor = make();
    monitor->start();
    monitor->start();
    write(tree + "/a");
    ASSERT_TRUE(waitForEvent(tree + "/a", FSEventFlag::created | FSEventFlag::isFile));
    // Waiting for a later file gives a duplicate event for the first one time to show up before
    // the counts are checked.
    write(tree + "/b");
    ASSERT_TRUE(waitForEvent(tree + "/b", FSEventFlag::created));
    // Both monitors record into `events`: the unstarted one adds nothing, the second start no stream.
    EXPECT_EQ(countEvents(tree + "/a", FSEventFlag::created), 1u);
    EXPECT_EQ(countEvents(tree + "/b", FSEventFlag::created), 1u);
    // Stopping a monitor that is already stopped has to be accepted too.
    monitor->stop();
    monitor->stop();
}

TEST_F(FolderContentMonitorTest, ARenameNamesBothPathsAsRenamedFiles) {
    // Written before the monitor starts, so its creation is not reported and the loop below can
    // demand that every event is a rename.
    write(tree + "/old.txt");
    auto monitor = make();
    monitor->start();
    std::filesystem::rename(tree + "/old.txt", tree + "/new.txt");
    ASSERT_TRUE(waitForEvent(tree + "/new.txt", FSEventFlag::renamed));
    ASSERT_TRUE(waitForEvent(tree + "/old.txt", FSEventFlag::renamed));
    for (const auto& event : events) {
        EXPECT_EQ(FSEventFlag::fromEventFlags(event.eventFlags).description(), "isFile, renamed")
            << event.description();
    }
    // The identifier to resume from is that of the newest event delivered.
    EXPECT_EQ(monitor->lastEventId, events.back().eventId);
}

TEST_F(FolderContentMonitorTest, ANewSubfolderIsWatchedAndWhatAppearedInItIsReported) {
    auto monitor = make();
    monitor->start();
    std::filesystem::create_directory(tree + "/sub");
    // A new folder cannot be watched before it exists, so this file may be written before the
    // watch is in place. The monitor must find and report it all the same.
    write(tree + "/sub/early.txt");
    ASSERT_TRUE(waitForEvent(tree + "/sub", FSEventFlag::created | FSEventFlag::isDirectory));
    ASSERT_TRUE(waitForEvent(tree + "/sub/early.txt", FSEventFlag::created | FSEventFlag::isFile));
    std::filesystem::create_directory(tree + "/sub/deeper");
    // The link's target is relative to its own folder and leads to an existing file, yet the event
    // must describe the link and not that file.
    std::filesystem::create_symlink("../early.txt", tree + "/sub/deeper/link");
    ASSERT_TRUE(waitForEvent(tree + "/sub/deeper/link", FSEventFlag::created | FSEventFlag::isSymlink));
    // A second name for an existing file is reported as a creation under the new path, marked as a
    // hard link.
    std::filesystem::create_hard_link(tree + "/sub/early.txt", tree + "/sub/hard");
    ASSERT_TRUE(waitForEvent(tree + "/sub/hard",
                             FSEventFlag::created | FSEventFlag::isFile | FSEventFlag::isHardlink));
    write(tree + "/sub/early.txt", "more");
    ASSERT_TRUE(waitForEvent(tree + "/sub/early.txt", FSEventFlag::modified | FSEventFlag::isFile));
    std::filesystem::remove(tree + "/sub/early.txt");
    ASSERT_TRUE(waitForEvent(tree + "/sub/early.txt", FSEventFlag::removed));
    // Identifiers must rise strictly, also across events from different folders, because resuming
    // relies on comparing them.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LT(events[i - 1].eventId, events[i].eventId);
}

TEST_F(FolderContentMonitorTest, AStoppedMonitorResumesAfterItsLastEvent) {
    auto monitor = make();
    monitor->start();
    write(tree + "/before");
    ASSERT_TRUE(waitForEvent(tree + "/before", FSEventFlag::created));
    // Waits until the remembered identifier has caught up with the recorded events, so that
    // stoppedAt below marks a settled position.
    ASSERT_TRUE(run.waitFor([&] { return monitor->lastEventId == events.back().eventId; }));
    monitor->stop();
    const std::uint64_t stoppedAt = monitor->lastEventId;
    const std::size_t seen = events.size();

    // Made while nothing is watching. The monitor was created to begin from now, but a restart
    // continues from its last identifier and so still reports this file.
    write(tree + "/while-stopped");
    monitor->start();
    ASSERT_TRUE(waitForEvent(tree + "/while-stopped", FSEventFlag::created));
    // Starts at the first event recorded after the restart and makes sure that nothing already
    // delivered comes again.
    for (std::size_t i = seen; i < events.size(); ++i) {
        EXPECT_GT(events[i].eventId, stoppedAt) << events[i].description();
        EXPECT_NE(events[i].eventPath, tree + "/before");
    }

    // A new monitor starting after a real identifier replays what came after it.
    std::vector<Event> replayed;
    // The callback writes into the vector above, which is declared first and therefore outlives
    // the monitor.
    auto later =
        FolderContentMonitor::init({tree}, stoppedAt, [&](const Event& event) { replayed.push_back(event); });
    later->start();
    ASSERT_TRUE(run.waitFor([&] { return !replayed.empty(); }));
    EXPECT_EQ(replayed.front().eventPath, tree + "/while-stopped");
}

TEST_F(FolderContentMonitorTest, AMonitorDroppedByItsOwnCallbackLivesUntilTheBatchEnds) {
    std::weak_ptr<FolderContentMonitor> watched;
    std::size_t delivered = 0;
    {
        // The extra pointer layer lets the callback hold the box that owns the monitor, which in
        // turn owns the callback. After the block ends this cycle alone keeps the monitor alive,
        // until the callback resets the box.
        auto monitor = std::make_shared<std::shared_ptr<FolderContentMonitor>>();
        *monitor = FolderContentMonitor::init({tree}, foundation::kFSEventStreamEventIdSinceNow,
                                              [&, monitor](const Event&) {
                                                  ++delivered;
                                                  monitor->reset();  // the last owner
                                              });
        watched = *monitor;
        (*monitor)->start();
    }
    write(tree + "/one");
    write(tree + "/two");
    // The weak pointer adds no owner, so it expires once the monitor has really been destroyed.
    ASSERT_TRUE(run.waitFor([&] { return watched.expired(); }));
    // The first event drops the monitor, but others in the same batch may still be delivered, so
    // the exact number depends on how the two writes were grouped.
    EXPECT_GE(delivered, 1u);
}

namespace {
// Whether the root was reported as needing a scan, with the flag that says why.
bool askedToScan(const std::vector<Event>& events, const std::string& root, std::uint32_t why) {
    // Both bits are required on the same event, so a scan requested for another reason does not
    // count.
    const auto wanted = foundation::kFSEventStreamEventFlagMustScanSubDirs | why;
    for (const auto& event : events) {
        if (event.eventPath == root && (event.eventFlags & wanted) == wanted) return true;
    }
    return false;
}
}  // namespace

TEST_F(FolderContentMonitorTest, ABacklogLargerThanTheJournalAsksForAScan) {
    auto monitor = make();
    monitor->start();
    write(tree + "/first");
    ASSERT_TRUE(waitForEvent(tree + "/first", FSEventFlag::created));
    monitor->stop();
    // The bound is inclusive, which makes one file more than the journal can hold, so the events
    // since the stop cannot all be replayed.
    for (std::size_t i = 0; i <= foundation::FSEventJournal::capacity; ++i)
        write(tree + "/f" + std::to_string(i));
    monitor->start();
    ASSERT_TRUE(run.waitFor(
        [&] { return askedToScan(events, tree, foundation::kFSEventStreamEventFlagUserDropped); }));
}

TEST_F(FolderContentMonitorTest, AnOverflowingKernelQueueAsksForAScan) {
    // The number of files needed follows from this limit. With 16384, for example, the loop writes
    // 8256 files, whose two events each make 16512, just past the limit. An unreadable or very
    // large limit skips the test.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    std::size_t limit = 0;
    if (!(limitFile >> limit) || limit > 65536)
        GTEST_SKIP() << "the kernel's queue is too long to fill quickly";
    auto monitor = make();
    monitor->start();
    // Each new file queues a creation and a modification; the run loop does not read while we write.
    for (std::size_t i = 0; i < limit / 2 + 64; ++i) write(tree + "/f" + std::to_string(i));
    ASSERT_TRUE(run.waitFor(
        [&] { return askedToScan(events, tree, foundation::kFSEventStreamEventFlagKernelDropped); }));
}

TEST_F(FolderContentMonitorTest, ARenamedSubfolderKeepsReportingUnderItsNewName) {
    std::filesystem::create_directories(tree + "/sub/deep");
    auto monitor = make();
    monitor->start();
    // What is queued under the old name when the folder moves is still delivered.
    write(tree + "/sub/queued");
    std::filesystem::rename(tree + "/sub", tree + "/sub2");
    write(tree + "/sub2/after");
    write(tree + "/sub2/deep/deeper");
    ASSERT_TRUE(waitForEvent(tree + "/sub2", FSEventFlag::renamed | FSEventFlag::isDirectory));
    ASSERT_TRUE(waitForEvent(tree + "/sub/queued", FSEventFlag::created | FSEventFlag::isFile));
    ASSERT_TRUE(waitForEvent(tree + "/sub2/after", FSEventFlag::created | FSEventFlag::isFile));
    ASSERT_TRUE(waitForEvent(tree + "/sub2/deep/deeper", FSEventFlag::created | FSEventFlag::isFile));
    // A folder moved out of the tree and back in again under a third name is watched there.
    std::filesystem::rename(tree + "/sub2", home.path() + "/outside");
    std::filesystem::rename(home.path() + "/outside", tree + "/sub3");
    ASSERT_TRUE(waitForEvent(tree + "/sub3", FSEventFlag::renamed | FSEventFlag::isDirectory));
    // What it brought along was never listed: it must be scanned.
    ASSERT_TRUE(
        waitForEvent(tree + "/sub3", FSEventFlag(foundation::kFSEventStreamEventFlagMustScanSubDirs)));
    write(tree + "/sub3/deep/last");
    ASSERT_TRUE(waitForEvent(tree + "/sub3/deep/last", FSEventFlag::created | FSEventFlag::isFile));
    for (const auto& event : events) {
        EXPECT_FALSE(event.eventPath.starts_with(tree + "/sub/") && event.eventPath != tree + "/sub/queued")
            << event.description();
    }
}

TEST_F(FolderContentMonitorTest, AMovedRootIsReportedAndWatchedAgainWhenItReappears) {
    std::filesystem::create_directory(tree + "/sub");
    auto monitor = make();
    monitor->start();
    const std::string moved = home.path() + "/moved";
    std::filesystem::rename(tree, moved);
    ASSERT_TRUE(waitForEvent(tree, FSEventFlag::renamed | FSEventFlag::isDirectory));
    write(moved + "/stale");
    write(moved + "/sub/stale");
    std::filesystem::create_directory(tree);
    write(tree + "/fresh");
    ASSERT_TRUE(waitForEvent(tree + "/fresh", FSEventFlag::created | FSEventFlag::isFile));
    EXPECT_EQ(countEvents(tree + "/stale", FSEventFlag()), 0u);
    EXPECT_EQ(countEvents(tree + "/sub/stale", FSEventFlag()), 0u);
}

namespace {
// The ways a watched folder that is not there comes back.
struct Absence {
    const char* name;
    bool existsAtStart;  // false: absent when the monitor starts; true: deleted while watched
    bool byRename;       // appears by a rename of a folder made elsewhere, with a file already in it
};
}  // namespace

class FolderContentMonitorAbsenceTest : public FolderContentMonitorTest,
                                        public ::testing::WithParamInterface<Absence> {};

TEST_P(FolderContentMonitorAbsenceTest, AFolderThatIsNotThereIsWatchedOnceItAppears) {
    const Absence absence = GetParam();
    const std::string root = tree + "/missing/deeper";
    if (absence.existsAtStart) std::filesystem::create_directories(root);
    auto monitor = FolderContentMonitor::init({root}, foundation::kFSEventStreamEventIdSinceNow,
                                              [this](const Event& event) { events.push_back(event); });
    monitor->start();
    if (absence.existsAtStart) {
        std::filesystem::remove_all(tree + "/missing");
        ASSERT_TRUE(waitForEvent(root, FSEventFlag::removed | FSEventFlag::isDirectory));
    }
    if (absence.byRename) {
        std::filesystem::create_directories(home.path() + "/made/deeper");
        write(home.path() + "/made/deeper/inside");
        std::filesystem::rename(home.path() + "/made", tree + "/missing");
        ASSERT_TRUE(waitForEvent(root + "/inside", FSEventFlag::created | FSEventFlag::isFile));
    } else {
        std::filesystem::create_directories(root);
    }
    write(root + "/later");
    ASSERT_TRUE(waitForEvent(root + "/later", FSEventFlag::created | FSEventFlag::isFile));
    for (const auto& event : events) {
        EXPECT_TRUE(foundation::isWithinFolder(event.eventPath, root)) << event.description();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, FolderContentMonitorAbsenceTest,
                         ::testing::Values(Absence{"AbsentAtStart", false, false},
                                           Absence{"AbsentAtStartMovedIn", false, true},
                                           Absence{"Deleted", true, false},
                                           Absence{"DeletedMovedIn", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderContentMonitorTest, ItemsOfANewFolderAreReportedCreatedOnce) {
    auto monitor = make();
    monitor->start();
    std::vector<std::string> made;
    std::string folder = tree;
    for (int depth = 0; depth < 30; ++depth) {
        folder += "/d" + std::to_string(depth);
        made.push_back(folder);
        for (int i = 0; i < 9; ++i) made.push_back(folder + "/f" + std::to_string(i));
    }
    // A burst of nested folders, filled while the run loop watches and lists them: items land between a
    // folder's watch and its listing. The sentinel comes last: once it is delivered, so is the burst.
    std::jthread writer([&] {
        for (const auto& path : made) {
            if (path.substr(path.rfind('/') + 1).starts_with("d")) {
                std::filesystem::create_directory(path);
            } else {
                write(path);
            }
        }
        write(tree + "/sentinel");
    });
    ASSERT_TRUE(waitForEvent(tree + "/sentinel", FSEventFlag::created));
    for (const auto& path : made) EXPECT_EQ(countEvents(path, FSEventFlag::created), 1u) << path;
}

namespace {
// The inodes of the folders the journal's inotify instance watches, from the kernel's own account.
std::set<unsigned long> watchedInodes() {
    std::ifstream info("/proc/self/fdinfo/" +
                       std::to_string(foundation::FSEventJournal::shared().fileDescriptor()));
    std::set<unsigned long> inodes;
    for (std::string line; std::getline(info, line);) {
        const auto at = line.find(" ino:");
        if (line.starts_with("inotify") && at != std::string::npos)
            inodes.insert(std::stoul(line.substr(at + 5), nullptr, 16));
    }
    return inodes;
}
}  // namespace

TEST_F(FolderContentMonitorTest, ADestroyedMonitorReleasesItsWatches) {
    std::filesystem::create_directories(tree + "/a/b");
    std::filesystem::create_directories(tree + "/c");
    std::set<unsigned long> folders;
    for (const auto* name : {"", "/a", "/a/b", "/c"}) {
        struct stat info {};
        ASSERT_EQ(::lstat((tree + name).c_str(), &info), 0);
        folders.insert(info.st_ino);
    }
    auto monitor = make();
    monitor->start();
    write(tree + "/a/b/seen");
    ASSERT_TRUE(waitForEvent(tree + "/a/b/seen", FSEventFlag::created));
    monitor->stop();
    // Stopped but alive, the monitor can still resume: its watches stay.
    for (auto inode : folders) EXPECT_TRUE(watchedInodes().count(inode));
    monitor.reset();
    for (auto inode : folders) EXPECT_FALSE(watchedInodes().count(inode));
}

TEST_F(FolderContentMonitorTest, EventsOfOtherTreesDoNotCrowdOutAMonitorsHistory) {
    const std::string other = std::filesystem::canonical(home.path()).string() + "/other";
    std::filesystem::create_directory(other);
    std::vector<Event> mine;
    auto resumable = FolderContentMonitor::init({other}, foundation::kFSEventStreamEventIdSinceNow,
                                                [&](const Event& event) { mine.push_back(event); });
    const auto flood = [&](const std::string& prefix) {
        for (std::size_t i = 0; i <= foundation::FSEventJournal::capacity; ++i)
            write(tree + "/" + prefix + std::to_string(i));
    };
    const auto resumeWithoutAScan = [&](const std::string& name) {
        resumable->start();
        write(other + "/" + name);
        ASSERT_TRUE(run.waitFor([&] { return !mine.empty() && mine.back().eventPath == other + "/" + name; },
                                kPatience));
        for (const auto& event : mine) {
            EXPECT_EQ(event.eventFlags & foundation::kFSEventStreamEventFlagMustScanSubDirs, 0u)
                << event.description();
        }
        resumable->stop();
    };
    resumable->start();
    resumable->stop();

    // A tree watched once and no more.
    make()->start();
    flood("gone");
    resumeWithoutAScan("first");

    // A tree still watched by a monitor that falls behind: that monitor alone is told to scan.
    auto busy = make();
    busy->start();
    flood("busy");
    resumeWithoutAScan("second");
    ASSERT_TRUE(waitForEvent(tree, FSEventFlag(foundation::kFSEventStreamEventFlagMustScanSubDirs)));
}

TEST_F(FolderContentMonitorTest, OwnerAndExtendedAttributeChangesAreToldApart) {
    write(tree + "/item");
    auto monitor = make();
    monitor->start();
    ASSERT_EQ(::lchown((tree + "/item").c_str(), 4321, 4321), 0) << std::strerror(errno);
    ASSERT_TRUE(waitForEvent(tree + "/item", FSEventFlag::changeOwner | FSEventFlag::isFile));
    if (::lsetxattr((tree + "/item").c_str(), "user.orvex", "1", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
    ASSERT_TRUE(waitForEvent(tree + "/item", FSEventFlag::xattrsModified | FSEventFlag::isFile));
    std::filesystem::permissions(tree + "/item", std::filesystem::perms::owner_read);
    ASSERT_TRUE(waitForEvent(tree + "/item", FSEventFlag::inodeMetaModified | FSEventFlag::isFile));
    for (const auto& event : events) {
        const auto flags = FSEventFlag::fromEventFlags(event.eventFlags);
        EXPECT_FALSE(flags.contains(FSEventFlag::changeOwner) && flags.contains(FSEventFlag::xattrsModified))
            << event.description();
    }
}

TEST_F(FolderContentMonitorTest, AMonitorOfNoFolderSaysSoAndStaysStopped) {
    std::filesystem::remove(tree);
    write(tree);
    auto monitor = make();
    {
        orvex::test::LogCapture capture;
        monitor->start();
        EXPECT_EQ(capture.countLog("FolderContentMonitor cannot watch any of its paths"), 1u);
    }
    // Still stopped, so a later start does start once the path is a folder.
    std::filesystem::remove(tree);
    std::filesystem::create_directory(tree);
    monitor->start();
    write(tree + "/now");
    ASSERT_TRUE(waitForEvent(tree + "/now", FSEventFlag::created | FSEventFlag::isFile));
}

TEST_F(FolderContentMonitorTest, ResumingAfterNobodyWatchedTheFolderAsksForAScan) {
    std::uint64_t lastSeen = 0;
    {
        auto monitor = make();
        monitor->start();
        write(tree + "/seen");
        ASSERT_TRUE(waitForEvent(tree + "/seen", FSEventFlag::created));
        ASSERT_TRUE(run.waitFor([&] { return monitor->lastEventId == events.back().eventId; }, kPatience));
        lastSeen = monitor->lastEventId;
    }
    write(tree + "/unseen");
    auto resumed = make(lastSeen);
    resumed->start();
    ASSERT_TRUE(
        run.waitFor([&] { return askedToScan(events, tree, foundation::kFSEventStreamEventFlagUserDropped); },
                    kPatience));
}
