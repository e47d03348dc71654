// The card that shows a new capture, driven by real captures of the capture state machine.
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/storage/StorageService.h"
#include "platform/ScreenGrabber.h"
#include "core/utils/Await.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/capture/presentation/CaptureThumbnailOverlay.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// A desktop the size of a real one: a blue left half and a red right half.
class DesktopScreen : public NativeScreenCaptureService {
public:
    DesktopScreen() : NativeScreenCaptureService(nullptr) {
        QImage image(1920, 1200, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter(&image).fillRect(0, 0, 960, 1200, Qt::blue);
        _png = test::encodeImage(image);
    }
    QCoro::Task<QByteArray> capturePngBytes(std::optional<QRectF>) override {
        QByteArray png = _png;  // a member named in co_return would be moved from
        co_return png;
    }

private:
    QByteArray _png;
};

// A clipboard that can hold a capture at its last step until the test lets it go on.
class HeldClipboard : public ClipboardService {
public:
    bool held = false;
    void release() {
        held = false;
        _released.setSingleShot(true);
        _released.start(0);
    }
    QCoro::Task<> copyImageFileToClipboard(QString) override {
        if (held) {
            const int released = co_await async::waitForAny(&_released, -1, &QTimer::timeout);
            Q_UNUSED(released);
        }
    }

private:
    QTimer _released;  // fires once when the hold ends
};

class CaptureCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        project.name = "QA";
        project.folderPath = folders.root() + "/qa";
        QObject::connect(&bloc, &BlocBase::stateChanged, [this] { states.push_back(bloc.state()); });
    }
    void capture() { bloc.add(CaptureRequested{project, std::nullopt, std::nullopt, true, false}); }
    bool succeeded() {
        return test::waitUntil([&] { return std::holds_alternative<CaptureSuccessViewer>(bloc.state()); });
    }
    test::ScopedUserFolders folders;
    StorageService storage;
    CaptureRepository history{storage};
    FileSystemService files;
    DesktopScreen screen;
    CaptureService service{files, screen};
    HeldClipboard clipboard;
    CaptureBloc bloc{history, service, clipboard};
    QWidget panel;
    CaptureThumbnailOverlay card{bloc, &panel};
    ProjectEntity project;
    std::vector<CaptureState> states;
};

TEST_F(CaptureCardTest, TheCardOfOneCaptureNeverEndsTheNextOne) {
    capture();
    ASSERT_TRUE(succeeded());
    ASSERT_TRUE(card.shown());
    // The next capture starts while the card shows, and takes longer than the card's 3 seconds
    // and its closing run.
    clipboard.held = true;
    capture();
    ASSERT_TRUE(std::holds_alternative<CaptureInProgress>(bloc.state()));
    states.clear();
    test::pump(CaptureThumbnailOverlay::kAutoCloseMs + CaptureThumbnailOverlay::kPopMs + 400);
    EXPECT_TRUE(states.empty()) << "the card reset the machine during the capture";
    EXPECT_TRUE(std::holds_alternative<CaptureInProgress>(bloc.state()));
    EXPECT_FALSE(card.isVisible());
    clipboard.release();
    ASSERT_TRUE(succeeded());
    // The card shows the second capture for its full time.
    const auto second = std::get<CaptureSuccessViewer>(bloc.state());
    EXPECT_EQ(card.shown(), second);
    EXPECT_TRUE(card.isVisible());
}

TEST_F(CaptureCardTest, TheCardHoldsThePictureAtItsOwnSize) {
    capture();
    ASSERT_TRUE(succeeded());
    ASSERT_TRUE(test::waitUntil([&] { return !card.image().isNull(); }));
    // A 1920 x 1200 capture is held as the 160 x 100 it is shown at, not decoded whole.
    const QSize box = (QSizeF(CaptureThumbnailOverlay::kCardWidth, CaptureThumbnailOverlay::kImageHeight) *
                       card.devicePixelRatioF()).toSize();
    EXPECT_EQ(card.image().size(), box);
    EXPECT_EQ(QColor(card.image().pixel(box.width() / 4, box.height() / 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(card.image().pixel(box.width() * 3 / 4, box.height() / 2)), QColor(Qt::red));
    // And the settled card shows it.
    test::pump(CaptureThumbnailOverlay::kPopMs + 100);
    const QImage drawn = card.grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(40, 50)), QColor(Qt::blue));
    EXPECT_EQ(QColor(drawn.pixel(120, 50)), QColor(Qt::red));
}

TEST_F(CaptureCardTest, WhileSuppressedNoCardShowsAndTheOneShownCloses) {
    capture();
    ASSERT_TRUE(succeeded());
    ASSERT_TRUE(card.isVisible());
    card.setSuppressed(true);  // a clip session starts
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(card.shown());
    bloc.add(CaptureResetRequested{});
    capture();
    ASSERT_TRUE(succeeded());
    test::pump(50);
    EXPECT_FALSE(card.isVisible());
    card.setSuppressed(false);
    bloc.add(CaptureResetRequested{});
    capture();
    ASSERT_TRUE(succeeded());
    EXPECT_TRUE(card.isVisible());
}

TEST_F(CaptureCardTest, ACaptureBegunWhileSuppressedShowsNoCardWhenItEndsAfterTheSuppression) {
    card.setSuppressed(true);
    clipboard.held = true;  // the capture is still under way when the session ends
    capture();
    ASSERT_TRUE(std::holds_alternative<CaptureInProgress>(bloc.state()));
    card.setSuppressed(false);
    clipboard.release();
    ASSERT_TRUE(succeeded());
    test::pump(50);
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(card.shown());
}

}  // namespace
}  // namespace zentrova
