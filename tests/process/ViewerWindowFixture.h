#pragma once
// The editor window as a user meets it, shared by its process tests: the real executable
// under Xvfb with a window manager, driven with the pointer and the keyboard through xdotool,
// and where the toolbar's controls lie.
#include "core/services/FileSystemService.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"
#include "unit/ViewerTestFixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>

namespace zentrova::test {

// The editor's toolbar laid out off screen over an editor of its own, with the fonts and
// sizes the real window uses: where its controls are is where a test clicks in the window.
struct OffscreenViewerToolbar {
    OffscreenViewerToolbar() {
        toolbar.setAttribute(Qt::WA_DontShowOnScreen);
        toolbar.resize(1920, 66);
        toolbar.show();
    }
    ScopedUserFolders scratch;
    FileSystemService files;
    FixedSettings settings;
    ClipboardService clipboard;
    RecordingShare share;
    ViewerDocumentPersistenceService persistence{files};
    ViewerBloc bloc{clipboard, persistence, files, settings, share};
    SystemViewerDialogs dialogs;
    ViewerToolbar toolbar{bloc, dialogs};
};

}  // namespace zentrova::test

namespace zentrova {
namespace viewerwindow {

constexpr QRgb kGrey = 0xFFC0C0C0;
constexpr QRgb kBlue = 0xFF3050C0;

using test::xdotool;

inline bool isRed(QRgb p) { return qRed(p) > 170 && qGreen(p) < 110 && qBlue(p) < 110; }

// Whether any pixel within `radius` of `at` is the marks' red.
inline bool redNear(const QImage& image, QPoint at, int radius = 6) {
    for (int y = at.y() - radius; y <= at.y() + radius; ++y) {
        for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
            if (image.rect().contains(x, y) && isRed(image.pixel(x, y))) return true;
        }
    }
    return false;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        measureToolbar();
    }
    void TearDown() override {
        if (viewer && viewer->running()) viewer->kill();
    }
    QString folder() const { return folders.makeFolder("qa/Login"); }
    QString writeImage(const QString& name, QSize size, QRgb colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder() + "/" + name;
        image.save(path);
        return path;
    }
    QString events() const {
        QFile log(folders.root() + "/events.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Where the toolbar's buttons are: the same toolbar, laid out here with the same fonts.
    void measureToolbar() {
        test::OffscreenViewerToolbar offscreen;
        ViewerToolbar& toolbar = offscreen.toolbar;
        test::pump(50);
        for (auto* child : toolbar.findChildren<QWidget*>()) {
            if (!child->objectName().isEmpty()) {
                buttons[child->objectName()] = QRect(child->mapTo(&toolbar, QPoint(0, 0)), child->size()).center();
            }
        }
    }

    void launch(const QString& imagePath) {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        viewer = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE),
                                                      QStringList{"--role=viewer", "--image-path=" + imagePath}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << viewer->standardError().toStdString();
        const auto placed = test::placedWindowOrigin(window());
        ASSERT_TRUE(placed.has_value());
        origin = *placed;
    }
    QString window() const {
        return test::visibleWindow("^Zentrova - Visor$");
    }
    QImage screen() {
        QImage image = test::grabScreen(QStringLiteral(ZENTROVA_SHOT), folders.root() + "/grabs");
        return image;
    }
    // The bounding box of the pixels of one colour on the canvas (below the toolbar, above
    // the strip, whose thumbnails show the same images): where the editor shows the image.
    QRect regionOf(const QImage& image, QRgb colour) const {
        QRect found;
        const QRect canvas(origin.x(), origin.y() + 66, image.width() - origin.x(), image.height() - origin.y() - 66 - 176);
        for (int y = canvas.top(); y < canvas.bottom(); y += 2) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = canvas.left(); x < canvas.right(); x += 2) {
                if ((row[x] | 0xFF000000) == colour) found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    }
    QRect waitForImageShown(QRgb colour) {
        QRect region;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                const QRect now = regionOf(screen(), colour);
                const bool settled = now.width() > 200 && now == region;
                region = now;
                return settled;
            },
            10000));
        return region;
    }

    static void move(QPoint p) { xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}); }
    static void click(QPoint p) {
        move(p);
        test::pump(60);
        xdotool({"click", "1"});
        test::pump(120);
    }
    static void drag(QPoint from, QPoint to) {
        move(from);
        test::pump(60);
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 6; ++i) {
            move(from + (to - from) * i / 6);
            test::pump(20);
        }
        xdotool({"mouseup", "1"});
        test::pump(150);
    }
    QPoint button(const char* name) const { return origin + buttons.value(name); }
    // A place inside the shown image, by fraction of its size.
    static QPoint within(const QRect& image, double fx, double fy) {
        return image.topLeft() + QPoint(int(image.width() * fx), int(image.height() * fy));
    }
    // The marks both editing runs start with: an arrow, then a rectangle.
    void drawArrowAndRectangle(const QRect& image) {
        chooseFromMenu("menuFormas", 1);  // Flecha
        drag(within(image, 0.10, 0.20), within(image, 0.30, 0.40));
        chooseFromMenu("menuFormas", 2);  // Rectangulo
        drag(within(image, 0.50, 0.20), within(image, 0.75, 0.45));
    }
    // Opens a toolbar menu and takes its n-th item with the keyboard.
    void chooseFromMenu(const char* menu, int item) {
        click(button(menu));
        test::pump(250);
        for (int i = 0; i < item; ++i) xdotool({"key", "Down"});
        xdotool({"key", "Return"});
        test::pump(150);
    }
    void pressKeys(const QString& target, const QStringList& keys) {
        xdotool({"windowactivate", "--sync", target});
        xdotool(QStringList{"key"} + keys);
        test::pump(150);
    }
    FramePtr savedDocument(const QString& imagePath) {
        FileSystemService files;
        ViewerDocumentPersistenceService persistence{files};
        return test::await(persistence.loadFrameResultForImage({}, imagePath)).frame;
    }
    static int countOf(const FramePtr& frame, AnnotationType type) {
        int n = 0;
        for (const auto& e : frame->elements()) {
            if (const auto* a = std::get_if<AnnotationElement>(&e)) n += a->type == type;
        }
        return n;
    }
    static QRectF boundsOf(const FramePtr& frame, AnnotationType type) {
        for (const auto& e : frame->elements()) {
            if (const auto* a = std::get_if<AnnotationElement>(&e); a && a->type == type) {
                return ViewerCompositionHelper::elementBounds(e, frame->elements(), 1.0);
            }
        }
        return {};
    }
    void closeViewer() {
        test::closeWindowNamed(QStringLiteral("Zentrova - Visor"));
        ASSERT_TRUE(viewer->waitForExit(10000)) << "the viewer did not end after its window closed";
    }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::ChildProcess> viewer;
    QHash<QString, QPoint> buttons;
    QPoint origin;
};

// Where the contextual properties are for one state of the editor: the same toolbar laid out
// here with the same fonts, after `setup` has brought its editor to that state. Names give
// the centres of the colour fields' buttons and of the buttons; a slider's name gives its
// handle's centre at each of its steps.
struct PropertiesLayout {
    QHash<QString, QPoint> at;
    QHash<QString, std::vector<QPoint>> handles;
    // Inside a colour menu opened under a field's button: swatches by colour, "Personalizar".
    QHash<std::uint32_t, QPoint> swatches;
    QPoint custom;
};

inline PropertiesLayout measureProperties(const std::function<void(ViewerBloc&, const QString& folder)>& setup,
                                   const std::vector<std::uint32_t>& palette) {
    test::OffscreenViewerToolbar offscreen;
    ViewerToolbar& toolbar = offscreen.toolbar;
    setup(offscreen.bloc, offscreen.scratch.makeFolder("m"));
    test::pump(50);
    PropertiesLayout layout;
    const auto centre = [&](QWidget* w) { return QRect(w->mapTo(&toolbar, QPoint(0, 0)), w->size()).center(); };
    // A colour field by the centre of its 36-unit button (the colour dot follows it).
    for (auto* field : toolbar.findChildren<ViewerToolbarColorField*>()) {
        layout.at[field->objectName()] = field->dropdown()->mapTo(&toolbar, QPoint(18, 18));
    }
    for (auto* button : toolbar.contextProperties()->findChildren<QAbstractButton*>()) {
        if (!button->objectName().isEmpty()) layout.at[button->objectName()] = centre(button);
    }
    for (auto* labeled : toolbar.findChildren<ViewerToolbarLabeledSlider*>()) {
        QSlider* slider = labeled->slider();
        std::vector<QPoint>& steps = layout.handles[labeled->objectName()];
        for (int step = slider->minimum(); step <= slider->maximum(); ++step) {
            QStyleOptionSlider option;
            option.initFrom(slider);
            option.orientation = Qt::Horizontal;
            option.minimum = slider->minimum();
            option.maximum = slider->maximum();
            option.sliderPosition = step;
            option.sliderValue = step;
            const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
            steps.push_back(slider->mapTo(&toolbar, handle.center()));
        }
    }
    // The menu opens 4 below its button, whose top-left is 18 left of and 18 above its centre.
    ViewerToolbarColorMenuPanel menu(palette.front(), palette, std::nullopt, nullptr);
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    menu.show();
    test::pump(20);
    const QPoint below(-18, 18 + 4);
    for (auto* swatch : menu.findChildren<ViewerToolbarColorSwatch*>()) {
        if (swatch->isEnabled()) layout.swatches[swatch->argb()] = below + QRect(swatch->mapTo(&menu, QPoint(0, 0)), swatch->size()).center();
    }
    auto* custom = menu.findChild<QPushButton*>(QStringLiteral("customColor"));
    layout.custom = below + QRect(custom->mapTo(&menu, QPoint(0, 0)), custom->size()).center();
    return layout;
}


}  // namespace viewerwindow
}  // namespace zentrova
