// Region captures with the real floating process under Xvfb and a window manager, driven
// with the pointer through xdotool: on a scaled display, and right after a folder picker.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"
#include "support/X11Desktop.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace zentrova {
namespace {

using test::xdotool;

// A desktop of known pixels: each pixel's colour says where it is.
std::uint32_t patternAt(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 12) | y; }

class FloatingShellRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    // Lays the pattern over the area as the desktop's background, for as long as the test runs
    // (the wallpaper lives as long as the connection that made it).
    void paintPattern(const QRect& area) {
        desktop = std::make_unique<test::X11Desktop>(qEnvironmentVariable("DISPLAY").toStdString());
        std::vector<std::uint32_t> pixels(static_cast<size_t>(area.width()) * area.height());
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                pixels[static_cast<size_t>(y) * area.width() + x] = patternAt(area.x() + x, area.y() + y);
            }
        }
        desktop->setBackground(area.x(), area.y(), area.width(), area.height(), pixels);
    }
    // Starts the floating role with the toolkit's scale factor and waits until it sits docked
    // at the top (an 18-unit strip of it on the display).
    void launch(int scale) {
        _scale = scale;
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        xdotool({"mousemove", "960", "700"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == (18 - 96) * scale; }, 5000))
            << testing::PrintToString(geometry());
    }
    // A project folder in the store, as the projects screen leaves it.
    QString storeProject() { return test::storeProjectFolder(folders, "qa/Login"); }
    // Slides the docked panel out and clicks the button whose centre lies `x` units from the
    // panel's left end (capture 273).
    void clickOnPanel(int x) {
        const QRect docked = geometry();
        const QString at = QString::number(docked.x() + x * _scale);
        xdotool({"mousemove", at, "5"});
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
        xdotool({"mousemove", at, QString::number(48 * _scale)});
        test::pump(100);
        xdotool({"click", "1"});
    }
    // The first capture written into `folder`, once it can be read.
    static QImage firstCapture(const QString& folder) {
        QStringList shots;
        if (!test::waitUntil([&] { return !(shots = QDir(folder).entryList({"*.png"}, QDir::Files)).isEmpty(); }, 8000)) {
            return {};
        }
        QImage shot;
        test::waitUntil([&] { return shot.load(folder + "/" + shots.front()); }, 3000);
        return shot;
    }
    // The capture shows the desktop's pixels from `topLeft` on.
    static void expectPattern(const QImage& shot, QPoint topLeft) {
        const int w = shot.width() - 1, h = shot.height() - 1;
        for (const QPoint& p : {QPoint(w / 2, 0), QPoint(w, 0), QPoint(w / 2, h / 2), QPoint(0, h), QPoint(w, h / 2)}) {
            EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, patternAt(topLeft.x() + p.x(), topLeft.y() + p.y()) & 0xFFFFFF)
                << p.x() << "," << p.y();
        }
    }

    static QString pickerWindow() {
        return test::visibleWindow("Seleccionar carpeta del proyecto");
    }
    QString window() const {
        return test::visibleWindow("^Zentrova - Pantalla flotante$");
    }
    // The panel's window as the X server has it, in physical pixels.
    QRect geometry() const {
        return test::windowGeometry(window());
    }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::X11Desktop> desktop;
    std::unique_ptr<test::ChildProcess> panel;
    int _scale = 1;
};

TEST_F(FloatingShellRegionTest, AtScaleTwoTheOverlayCoversTheDesktopAndTheAreaDrawnIsCaptured) {
    const QString project = storeProject();
    paintPattern(QRect(1400, 600, 500, 460));
    launch(2);
    clickOnPanel(273);  // capture, in the region mode the panel starts in
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000))
        << testing::PrintToString(geometry());
    test::pump(100);
    test::dragPointer({1800, 1000}, {1500, 700});  // in the desktop's far corner, bottom right to top left
    const QImage shot = firstCapture(project);
    ASSERT_EQ(shot.size(), QSize(300, 300));
    expectPattern(shot, {1500, 700});
}

TEST_F(FloatingShellRegionTest, AfterTheFolderPickerTheOverlayTakesThePointerEverywhere) {
    const QString folder = folders.makeFolder("qa/Nuevo");
    paintPattern(QRect(1500, 700, 410, 370));
    launch(1);
    clickOnPanel(273);  // no project yet: the picker opens first
    QString picker;
    ASSERT_TRUE(test::waitUntil([&] { return !(picker = pickerWindow()).isEmpty(); }, 5000))
        << panel->standardError().toStdString();
    test::pump(300);
    xdotool({"windowactivate", "--sync", picker});
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "5", folder});
    xdotool({"key", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return pickerWindow().isEmpty(); }, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 6000))
        << testing::PrintToString(geometry());
    test::pump(100);
    test::dragPointer({1880, 1050}, {1580, 750});  // far from the corner the panel stood in
    const QImage shot = firstCapture(folder);
    ASSERT_EQ(shot.size(), QSize(300, 300));
    expectPattern(shot, {1580, 750});
}

TEST_F(FloatingShellRegionTest, AtScaleTwoOnADesktopNotStartingAtZeroTheOverlayCoversItAndTheAreaDrawnIsCaptured) {
    // Two monitors side by side, the first 100 pixels from the screen's left edge: nothing at x = 0.
    test::ScopedXvfb server(4000, 1200, {{100, 0, 1920, 1080}, {2020, 0, 1920, 1080}});
    ASSERT_TRUE(server.ok());
    // The panel and the wallpaper go before their server does, however the test ends.
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } const leaveServer{[this, previous = qgetenv("DISPLAY")] {
        panel.reset();
        desktop.reset();
        qputenv("DISPLAY", previous);
    }};
    qputenv("DISPLAY", server.display().toUtf8());
    const QString project = storeProject();
    paintPattern(QRect(3400, 600, 500, 460));
    launch(2);
    clickOnPanel(273);
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(100, 0, 3840, 1080); }, 4000))
        << testing::PrintToString(geometry());
    test::pump(100);
    test::dragPointer({3800, 1000}, {3500, 700});  // on the second monitor, bottom right to top left
    const QImage shot = firstCapture(project);
    ASSERT_EQ(shot.size(), QSize(300, 300));
    expectPattern(shot, {3500, 700});
}

}  // namespace
}  // namespace zentrova
