/*
 * Tests ProjectFolderWatchService with a 300 ms polling interval, recording each `changed` signal
 * with the milliseconds elapsed. The service watches the parent of each tracked folder. Renaming a
 * tracked folder gives a move and then one dirty event; changes inside a tracked folder give
 * nothing; a burst of changes beside it gives one dirty event. A missing parent is polled instead,
 * and an empty update or dispose stops all events.
 */
#include "features/projects/data/ProjectFolderWatchService.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

class ProjectFolderWatchTest : public ::testing::Test {
protected:
    // The signal is connected before the folder is made and the clock starts, so every event is
    // recorded with a time measured from the start.
    void SetUp() override {
        QObject::connect(&watcher, &ProjectFolderWatchService::changed, [this](const ProjectFolderChangeEvent& e) {
            events.push_back({e, clock.elapsed()});
        });
        QDir().mkpath(qa() + "/Alpha");
        clock.start();
    }
    QString qa() const { return folders.root() + "/QA"; }
    int count(ProjectFolderChangeType type) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.event.type == type; }));
    }
    // updateTrackedFolders is awaited, so watching is in place before a test changes any files.
    void track(QStringList paths) { test::await(watcher.updateTrackedFolders(std::move(paths))); }
    void write(const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("capture");
    }

    struct Seen {
        ProjectFolderChangeEvent event;
        qint64 atMs;
    };
    test::ScopedUserFolders folders;
    ProjectFolderWatchService watcher{/*pollingIntervalMs=*/300};
    std::vector<Seen> events;
    QElapsedTimer clock;
};

TEST_F(ProjectFolderWatchTest, RenamingATrackedFolderIsAMoveThenOneDirtyEvent) {
    // The trailing slash still resolves to the parent qa.
    track({qa() + "/Alpha/"});
    EXPECT_EQ(watcher.watchedDirectories(), QStringList{qa()});
    EXPECT_FALSE(watcher.isPolling());
    clock.restart();
    ASSERT_TRUE(QDir(qa()).rename("Alpha", "Beta"));
    ASSERT_TRUE(test::waitUntil([&] { return count(ProjectFolderChangeType::dirty) == 1; }));
    test::pump(500);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, (ProjectFolderChangeEvent{ProjectFolderChangeType::moved, qa() + "/Alpha", qa() + "/Beta"}));
    EXPECT_EQ(events[1].event.type, ProjectFolderChangeType::dirty);
    // The dirty event comes at least one polling interval (300 ms) after the move.
    EXPECT_GE(events[1].atMs - events[0].atMs, 300);
}

TEST_F(ProjectFolderWatchTest, CapturesInsideATrackedFolderCauseNothing) {
    track({qa() + "/Alpha"});
    // A new file inside the tracked folder itself must produce no event.
    write(qa() + "/Alpha/20260101_120000.png");
    test::pump(600);
    EXPECT_TRUE(events.empty());
}

TEST_F(ProjectFolderWatchTest, ABurstOfChangesNextToATrackedFolderGivesOneDirtyEvent) {
    track({qa() + "/Alpha"});
    // Ten files written next to Alpha are merged into a single dirty event.
    for (int i = 0; i < 10; ++i) write(qa() + QString("/unrelated-%1.txt").arg(i));
    test::pump(900);
    EXPECT_EQ(count(ProjectFolderChangeType::dirty), 1);
    EXPECT_EQ(count(ProjectFolderChangeType::moved), 0);
}

TEST_F(ProjectFolderWatchTest, AMissingParentIsPolled) {
    track({folders.root() + "/missing/Alpha"});
    EXPECT_TRUE(watcher.isPolling());
    EXPECT_TRUE(watcher.watchedDirectories().isEmpty());
    // Two dirty events within 3000 ms show that polling repeats, not just fires once.
    ASSERT_TRUE(test::waitUntil([&] { return count(ProjectFolderChangeType::dirty) >= 2; }, 3000));
}

TEST_F(ProjectFolderWatchTest, AnEmptyUpdateStopsEverything) {
    track({folders.root() + "/missing/Alpha", qa() + "/Alpha"});
    EXPECT_TRUE(watcher.isPolling());
    track({});
    EXPECT_FALSE(watcher.isPolling());
    EXPECT_TRUE(watcher.watchedDirectories().isEmpty());
    // Renaming the tracked folder after the empty update must produce nothing.
    QDir(qa()).rename("Alpha", "Gamma");
    test::pump(900);
    EXPECT_TRUE(events.empty());
}

TEST_F(ProjectFolderWatchTest, NothingIsEmittedAfterDispose) {
    track({qa() + "/Alpha"});
    write(qa() + "/next.txt");
    // A change is made just before dispose; it must not be emitted afterwards.
    test::await(watcher.dispose());
    test::pump(600);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(watcher.isClosed());
}

}  // namespace
}  // namespace zentrova
