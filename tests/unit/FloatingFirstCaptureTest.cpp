// A new user's first capture: no project yet, so the capture button asks for a folder first.
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/storage/StorageService.h"
#include "platform/ScreenGrabber.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/floating_button/presentation/PanelButton.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "support/FloatingStack.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

class FloatingFirstCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(596, 96);
        window.show();
        body->resize(window.size());
        body->show();
    }
    void TearDown() override {
        // The panel goes before the fixture's services, and its waits still under way (the
        // region overlay left open) see it gone and end.
        delete body;
        body = nullptr;
        test::pump(150);
    }
    PanelButton* captureButton() const {
        return body->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"));
    }
    // Chooses `folder` in the folder picker as soon as it opens, as a user would.
    void chooseInPicker(const QString& folder) {
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, watch, [watch, folder] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!picker) return;
            watch->stop();
            picker->setDirectory(folder);
            static_cast<QDialog*>(picker)->accept();
            watch->deleteLater();
        });
        watch->start(20);
    }

    test::FloatingStack stack;
    test::ScopedUserFolders& folders = stack.folders;
    FloatingButtonBloc& floating = stack.floating;
    QWidget window;
    FloatingButtonBody* body = new FloatingButtonBody(floating, &window);
};

TEST_F(FloatingFirstCaptureTest, TheFolderPickedGoesStraightOnToTheRegionOverlay) {
    const QString folder = folders.makeFolder("qa/Login");
    ASSERT_TRUE(floating.state().projects.empty());
    PanelButton* button = captureButton();
    ASSERT_TRUE(button);
    chooseInPicker(folder);
    QTest::mouseClick(button, Qt::LeftButton);  // returns once the picker has closed
    // The folder is a project at once, and the overlay follows it: nothing waits for a change
    // that has already happened (the give-up time is 3 seconds).
    EXPECT_TRUE(test::waitUntil([&] { return floating.state().isRegionSelecting; }, 1000));
    ASSERT_EQ(floating.state().projects.size(), 1u);
    EXPECT_EQ(floating.state().activeProject->folderPath, folder);
}

}  // namespace
}  // namespace zentrova
