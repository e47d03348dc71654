#include "core/utils/Background.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace zentrova {
namespace {

// Work that holds its thread until it is let go, as a long export or decode does.
struct Latch {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// A save renders, encodes and writes on the background threads; the canvas must not wait
// for any of it. Every background thread is held here while a canvas frame is rendered.
TEST(CanvasThreads, AFrameRendersWhileBackgroundWorkHoldsEveryWorker) {
    auto latch = std::make_shared<Latch>();
    const int blockers = 2 * QThread::idealThreadCount() + 4;  // more than any pool has threads
    std::vector<QCoro::Task<>> held;
    for (int i = 0; i < blockers; ++i) {
        auto work = [latch] { latch->wait(); };
        held.push_back(async::inBackground(std::move(work)));
    }

    ImageFrameComponent picture;
    picture.id = "img";
    picture.transform = {{20, 20}, {300, 200}, {}};
    picture.position = {20, 20};
    picture.contentSize = {300, 200};
    auto bitmap = std::make_shared<QImage>(600, 400, QImage::Format_RGB32);
    bitmap->fill(Qt::white);
    picture.image = bitmap;
    const auto frame = FrameState::create({640, 480}, {picture}, 0xFF000000);
    auto rendered = std::async(std::launch::async, [frame] {
        return ViewerFrameRaster::render(frame, 1.5, std::nullopt, {640, 480}, 1);
    });
    // Not a speed limit: without its own threads the frame would wait for the release.
    const bool done = rendered.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    latch->release();
    EXPECT_TRUE(done) << "the canvas waited for background work";
    EXPECT_EQ(rendered.get().pixel(200, 200), qRgb(255, 255, 255));

    EXPECT_TRUE(test::waitUntil(
        [&] { return std::all_of(held.begin(), held.end(), [](const QCoro::Task<>& t) { return t.isReady(); }); },
        60000));
}

}  // namespace
}  // namespace zentrova
