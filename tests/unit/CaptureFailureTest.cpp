// Every way a capture can go wrong ends it: the panel comes back and the next capture runs.
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/storage/StorageService.h"
#include "platform/ScreenGrabber.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/domain/CaptureWindow.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace zentrova {
namespace {

using Thrower = std::function<void()>;

// A screen whose grab or encoding can fail with any exception.
class BreakableScreen : public NativeScreenCaptureService {
public:
    BreakableScreen() : NativeScreenCaptureService(nullptr) {}
    // Empty by default; when set, it runs before any picture is made, so whatever it throws leaves
    // the grab with no bytes.
    Thrower failure;
    QCoro::Task<QByteArray> capturePngBytes(std::optional<QRectF>) override {
        if (failure) failure();
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        co_return test::encodeImage(image);
    }
};

class BreakableClipboard : public ClipboardService {
public:
    // The same hook on the clipboard step, which the bloc reaches after the record is kept, as the
    // history count at the end of the test shows.
    Thrower failure;
    QCoro::Task<> copyImageFileToClipboard(QString) override {
        if (failure) failure();
        co_return;
    }
};

class PanelWindow : public CaptureWindow {
public:
    // Starts shown; the bloc's hide and show only flip this flag, so the test can see whether the
    // panel came back.
    bool visible = true;
    bool isVisible() override { return visible; }
    void hide() override { visible = false; }
    void show() override { visible = true; }
};

class CaptureFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is attached before any capture, so each capture hides and restores this
        // panel.
        bloc.setWindow(&window);
        project.name = "QA";
        project.folderPath = folders.root() + "/qa";
    }
    // Runs one capture to its end; false when it never ends.
    bool captureOnce() {
        bloc.add(CaptureRequested{project, std::nullopt, std::nullopt, true, false});
        // Waits up to three seconds for the state to leave CaptureInProgress; success, error and
        // idle all count as an end.
        return test::waitUntil([&] { return !std::holds_alternative<CaptureInProgress>(bloc.state()); }, 3000);
    }
    test::ScopedUserFolders folders;
    StorageService storage;
    CaptureRepository history{storage};
    FileSystemService files;
    BreakableScreen screen;
    CaptureService service{files, screen};
    BreakableClipboard clipboard;
    CaptureBloc bloc{history, service, clipboard};
    PanelWindow window;
    ProjectEntity project;
};

TEST_F(CaptureFailureTest, AnyExceptionEndsTheCaptureWithItsErrorAndThePanelBack) {
    struct Case {
        const char* what;
        // Points at the hook to arm, on the screen or on the clipboard, so one loop covers both
        // steps.
        Thrower* where;
        Thrower failure;
        QString message;
    };
    // The memory case expects the bloc's own wording, since the text of std::bad_alloc is
    // implementation-defined; the other two keep the thrown text after the common prefix.
    const std::vector<Case> cases{
        {"encoder", &screen.failure, [] { throw std::runtime_error("No se pudo comprimir el PNG"); },
         "Error al realizar la captura: No se pudo comprimir el PNG"},
        {"memory", &screen.failure, [] { throw std::bad_alloc(); },
         "Error al realizar la captura: No hay memoria suficiente para la captura"},
        {"clipboard", &clipboard.failure, [] { throw std::logic_error("PNG incompleto"); },
         "Error al realizar la captura: PNG incompleto"},
    };
    // Each case arms its hook, checks the error and the restored panel, then disarms it and checks
    // that a plain capture succeeds.
    for (const auto& c : cases) {
        *c.where = c.failure;
        ASSERT_TRUE(captureOnce()) << c.what << ": still in progress";
        ASSERT_TRUE(std::holds_alternative<CaptureError>(bloc.state())) << c.what;
        EXPECT_EQ(std::get<CaptureError>(bloc.state()).message, c.message) << c.what;
        EXPECT_TRUE(window.visible) << c.what;
        // The next capture is not refused as if the failed one still ran.
        *c.where = nullptr;
        // A refused request would leave the CaptureError in place and fail this check, so success
        // here shows the failed capture released the machine.
        ASSERT_TRUE(captureOnce()) << c.what;
        EXPECT_TRUE(std::holds_alternative<CaptureSuccessViewer>(bloc.state())) << c.what;
        EXPECT_TRUE(window.visible) << c.what;
    }
    // Three successful retries give three records; of the failures only the clipboard one got as
    // far as the record, so the count is four.
    EXPECT_EQ(test::await(history.getHistory()).size(), 4u);  // the clipboard failure kept its record
}

}  // namespace
}  // namespace zentrova
