// The floating process's record of a running recording: the HUD's time across pauses, one
// command at a time, and what a reset or a failing command leaves behind.
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/utils/Await.h"
#include "core/utils/Failure.h"
#include "support/Await.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// A recording whose commands take as long as the test says, and fail when it says.
class ScriptedSession : public VideoRecordingSession {
    Q_OBJECT
public:
    // Counts every command, then may wait for released. A pending failNext is consumed before the
    // toggle, so a failed pause leaves the paused state as it was.
    QCoro::Task<> togglePause() override {
        ++pauseCommands;
        if (holdCommands) co_await async::waitForAny(this, -1, &ScriptedSession::released);
        if (failNext) {
            failNext = false;
            throw Failure(QStringLiteral("sin entrada"));
        }
        _paused = !_paused;
    }
    QCoro::Task<VideoRecordingStopResult> stop() override {
        ++stopCommands;
        if (holdCommands) co_await async::waitForAny(this, -1, &ScriptedSession::released);
        if (failNext) {
            failNext = false;
            throw Failure(QStringLiteral("no se detuvo"));
        }
        // A successful stop always returns true with 1234, which the stop tests compare against.
        co_return VideoRecordingStopResult{true, 1234};
    }
    bool isPaused() const override { return _paused; }
    QString outputPath() const override { return QStringLiteral("/tmp/x_video.mp4"); }
    QString log() const override { return {}; }

    void release() { Q_EMIT released(); }

    int pauseCommands = 0;
    int stopCommands = 0;
    bool holdCommands = false;
    bool failNext = false;

Q_SIGNALS:
    void released();

private:
    bool _paused = false;
};

class VideoRecordingRuntimeTest : public ::testing::Test {
protected:
    // A fake clock in ms that tests advance by hand. The runtime reads it through the lambda
    // below, so every elapsed time is exact.
    qint64 now = 100000;
    VideoRecordingRuntimeService runtime{[this] { return now; }};
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    int notifications = 0;

    void SetUp() override {
        // Counts changed emissions so tests can see whether the ticker fired.
        QObject::connect(&runtime, &VideoRecordingRuntimeService::changed, [this] { ++notifications; });
    }
};

TEST_F(VideoRecordingRuntimeTest, ThePausedSpanIsLeftOutOfTheTimeAndTheCountGoesOnFromIt) {
    // begin takes the position to restore later and the session; the clock starts at 100000.
    runtime.begin({12, 34}, session);
    EXPECT_TRUE(runtime.isHudVisible());
    EXPECT_TRUE(runtime.isTickerRunning());
    EXPECT_EQ(runtime.restorePosition(), QPointF(12, 34));
    now += 20000;
    test::await(runtime.togglePause());
    EXPECT_TRUE(runtime.isPaused());
    // 20000 ms ran before the pause. The 45000 ms spent paused are not counted, and 3000 ms after
    // resuming make 20000 + 3000 = 23000.
    EXPECT_EQ(runtime.elapsedMs(), 20000);
    now += 45000;  // the pause lasts
    EXPECT_EQ(runtime._currentElapsed(), 20000);
    test::await(runtime.togglePause());
    EXPECT_FALSE(runtime.isPaused());
    now += 3000;
    EXPECT_EQ(runtime._currentElapsed(), 23000);
    EXPECT_EQ(session->pauseCommands, 2);
}

TEST_F(VideoRecordingRuntimeTest, APauseEndsItsSpanWhenAskedForHoweverLongFfmpegTakesToCloseItsFile) {
    runtime.begin({0, 0}, session);
    now += 10000;
    session->holdCommands = true;
    bool paused = false;
    auto pausing = [&]() -> QCoro::Task<> {
        co_await runtime.togglePause();
        paused = true;
    };
    // Started without being awaited, it runs until the held command suspends, so the test carries
    // on while the pause is in progress.
    pausing();
    now += 2500;  // ffmpeg closing its part, killed after its 3 s at worst
    EXPECT_EQ(runtime._currentElapsed(), 10000);  // held, not counting on and falling back
    session->release();
    ASSERT_TRUE(test::waitUntil([&] { return paused; }));
    // The pause span ends when the pause is requested, so the 2500 ms spent waiting for the
    // command are not counted: elapsed and accumulated both stay 10000.
    EXPECT_EQ(runtime.elapsedMs(), 10000);
    EXPECT_EQ(runtime.accumulatedMs(), 10000);
}

TEST_F(VideoRecordingRuntimeTest, TheTickerRefreshesTheTimeEverySecond) {
    runtime.begin({0, 0}, session);
    const int before = notifications;
    now += 7000;
    // The local event loop runs for just over a second so that the one-second ticker fires at
    // least once.
    QEventLoop loop;
    QTimer::singleShot(1150, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runtime.elapsedMs(), 7000);
    EXPECT_GT(notifications, before);
}

TEST_F(VideoRecordingRuntimeTest, AStopWhileAPauseIsUnderWayGivesNoneAndLeavesTheRecordingRunning) {
    runtime.begin({0, 0}, session);
    session->holdCommands = true;
    bool pauseDone = false;
    auto pausing = [&]() -> QCoro::Task<> {
        co_await runtime.togglePause();
        pauseDone = true;
    };
    pausing();
    ASSERT_TRUE(runtime.isBusy());
    // A stop while a command is pending returns an empty optional and sends no stop command.
    const std::optional<VideoRecordingStopResult> stopped = test::await(runtime.stop());
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(session->stopCommands, 0);
    EXPECT_EQ(runtime.session(), session);
    // A second pause meanwhile sends nothing either.
    test::await(runtime.togglePause());
    EXPECT_EQ(session->pauseCommands, 1);
    session->release();
    ASSERT_TRUE(test::waitUntil([&] { return pauseDone; }));
    EXPECT_FALSE(runtime.isBusy());
    EXPECT_TRUE(runtime.isPaused());
}

TEST_F(VideoRecordingRuntimeTest, AStopResetsEverythingAndGivesTheResult) {
    runtime.begin({5, 6}, session);
    now += 4000;
    const std::optional<VideoRecordingStopResult> stopped = test::await(runtime.stop());
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(*stopped, (VideoRecordingStopResult{true, 1234}));
    EXPECT_EQ(runtime.session(), nullptr);
    EXPECT_FALSE(runtime.isHudVisible());
    EXPECT_FALSE(runtime.isTickerRunning());
    EXPECT_FALSE(runtime.restorePosition().has_value());
    EXPECT_FALSE(runtime.isBusy());
    EXPECT_EQ(runtime.elapsedMs(), 0);
}

TEST_F(VideoRecordingRuntimeTest, FailingCommandsLeaveTheRecordingAsItWasAndCanBeTriedAgain) {
    runtime.begin({0, 0}, session);
    now += 2000;
    session->failNext = true;
    // The failed pause leaves everything as before: not busy, not paused, running since 100000 and
    // nothing accumulated, even though 2000 ms have passed.
    EXPECT_THROW(test::await(runtime.togglePause()), Failure);
    EXPECT_FALSE(runtime.isBusy());
    EXPECT_FALSE(runtime.isPaused());
    EXPECT_EQ(runtime.runningSinceMs(), std::optional<qint64>(100000));
    EXPECT_EQ(runtime.accumulatedMs(), 0);

    session->failNext = true;
    // The failed stop keeps the session. The next stop succeeds because failNext was cleared by
    // the failure.
    EXPECT_THROW(test::await(runtime.stop()), Failure);
    EXPECT_FALSE(runtime.isBusy());
    EXPECT_EQ(runtime.session(), session);
    const std::optional<VideoRecordingStopResult> again = test::await(runtime.stop());
    EXPECT_TRUE(again.has_value());
}

TEST_F(VideoRecordingRuntimeTest, AResetStopsTheTickerAndTheTimeReadsZero) {
    runtime.begin({0, 0}, session);
    now += 9000;
    QEventLoop loop;
    QTimer::singleShot(1100, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(runtime.elapsedMs(), 9000);
    runtime.reset();
    EXPECT_FALSE(runtime.isTickerRunning());
    EXPECT_EQ(runtime.elapsedMs(), 0);
    EXPECT_EQ(runtime.session(), nullptr);
    const int after = notifications;
    // The same loop runs for another 1100 ms; with the ticker stopped, the notification count must
    // not grow.
    QTimer::singleShot(1100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(notifications, after);  // no tick after the reset
}

TEST_F(VideoRecordingRuntimeTest, ACommandThatOutlivesAResetLeavesTheNextRecordingAlone) {
    runtime.begin({0, 0}, session);
    session->holdCommands = true;
    bool done = false;
    auto pausing = [&]() -> QCoro::Task<> {
        co_await runtime.togglePause();
        done = true;
    };
    pausing();
    // The runtime is reset while the pause is still held, then a new session begins. Releasing the
    // old command must not mark the new recording paused or busy.
    runtime.reset();
    auto next = std::make_shared<ScriptedSession>();
    runtime.begin({1, 1}, next);
    session->release();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(runtime.session(), next);
    EXPECT_FALSE(runtime.isPaused());
    EXPECT_FALSE(runtime.isBusy());
}

}  // namespace
}  // namespace zentrova

#include "VideoRecordingRuntimeTest.moc"
