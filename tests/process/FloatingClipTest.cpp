// Clip sessions with the real floating process under Xvfb, a window manager and a
// compositor: the rectangle is drawn on the overlay, the naming dialog is answered with the
// keyboard, and the clicks are made in another application's window, as a tester would.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "support/Await.h"
#include "support/ChildProcess.h"
#include "support/ClickTargetColours.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::xdotool;

class FloatingShellClipTest : public ::testing::Test {
protected:
    // Where the click target stands, and the rectangle drawn inside it: the target is larger,
    // so the clicks (and the pointer drawn into a capture) stay outside the rectangle.
    static constexpr QRect kTarget{200, 200, 1200, 700};
    static constexpr QRect kDrawn{700, 400, 400, 300};

    virtual bool storesProject() const { return true; }
    // The toolkit's scale factor the panel runs with (a display set to 200 %).
    virtual int scale() const { return 1; }
    virtual QProcessEnvironment panelEnvironment() const {
        QProcessEnvironment env = folders.environment();
        if (scale() != 1) env.insert("QT_SCALE_FACTOR", QString::number(scale()));
        return env;
    }
    // The target is a real window on the display, whatever platform the test itself uses.
    static QProcessEnvironment targetEnvironment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        project = storesProject() ? test::storeProjectFolder(folders, "qa/Login") : folders.makeFolder("qa/Login");
        target = std::make_unique<test::ChildProcess>(
            QStringLiteral(ZENTROVA_CLICK_TARGET),
            QStringList{QString::number(kTarget.x()), QString::number(kTarget.y()), QString::number(kTarget.width()),
                        QString::number(kTarget.height())},
            targetEnvironment());
        ASSERT_TRUE(target->waitForLine([](const QString& l) { return l == "ready"; }, 20000))
            << target->standardError().toStdString();
        xdotool({"mousemove", "960", "1000"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{},
                                                     panelEnvironment());
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == (18 - 96) * scale(); }, 10000))
            << panel->standardError().toStdString();
    }
    void TearDown() override {
        panel.reset();
        target.reset();
    }

    QString window() const { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    QRect geometry() const { return test::windowGeometry(window()); }
    bool docked() const {
        return geometry().y() == (18 - 96) * scale() && geometry().size() == QSize(596, 96) * scale();
    }

    // Slides the docked panel out and clicks the button whose centre lies `x` units from its
    // left end (capture 273, clip mode 430).
    void clickOnPanel(int x) {
        const QString at = QString::number(geometry().x() + x * scale());
        xdotool({"mousemove", at, "5"});
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
        xdotool({"mousemove", at, QString::number(48 * scale())});
        test::pump(100);
        xdotool({"click", "1"});
    }
    // Clip mode, the capture button, and the rectangle drawn on the overlay.
    void startSession(QRect drawn = kDrawn) {
        clickOnPanel(430);
        test::pump(200);
        clickOnPanel(273);
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000))
            << testing::PrintToString(geometry());
        test::pump(100);
        test::dragPointer(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    }
    bool namingDialogShown() const { return geometry().size() == QSize(560, 470) * scale(); }
    bool finishedDialogShown() const { return geometry().size() == QSize(460, 260) * scale(); }
    // Types into the naming dialog: the base name has the focus when it opens.
    void answerNaming(const QString& base, const QString& seed, bool pattern, bool markClicks = false) {
        ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
        test::pump(300);  // the dialog's entrance
        if (!base.isEmpty()) xdotool({"type", "--delay", "20", base});
        xdotool({"key", "Tab"});
        xdotool({"key", "ctrl+a"});
        if (!seed.isEmpty()) xdotool({"type", "--delay", "20", seed});
        if (pattern) {
            xdotool({"key", "Tab"});
            xdotool({"key", "space"});
            xdotool({"key", "shift+Tab"});
        }
        if (markClicks) {  // the box after the pattern's
            xdotool({"key", "Tab", "Tab", "space", "shift+Tab", "shift+Tab"});
        }
        xdotool({"key", "Return"});
    }
    // Clicks in the target, away from the rectangle, once the panel's window is out of the way.
    void clickInTarget(const char* button = "1") {
        ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
        test::pump(250);
        xdotool({"mousemove", "300", "300"});
        xdotool({"click", button});
    }
    QStringList captures() const { return QDir(project).entryList({"*.png"}, QDir::Files, QDir::Name); }
    bool waitForCaptures(int count, int timeoutMs = 8000) const {
        return test::waitUntil([&] { return captures().size() == count; }, timeoutMs);
    }
    // The capture is exactly the drawn rectangle, and every pixel of it is the target's
    // colour after `clicks` clicks: neither the panel, a dialog nor an older colour shows.
    void expectShowsClicks(const QString& name, int clicks) const {
        QImage shot;
        ASSERT_TRUE(test::waitUntil([&] { return shot.load(project + "/" + name); }, 3000)) << name.toStdString();
        ASSERT_EQ(shot.size(), kDrawn.size()) << name.toStdString();
        const QRgb wanted = test::clickTargetColour(clicks);
        int wrong = 0;
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3) wrong += (shot.pixel(x, y) & 0xFFFFFF) != wanted;
        }
        EXPECT_EQ(wrong, 0) << name.toStdString() << " shows " << std::hex << (shot.pixel(0, 0) & 0xFFFFFF)
                            << " where the target shows " << wanted;
    }
    // Holds for the whole time, looked at every 30 ms.
    static bool holdsFor(int ms, const std::function<bool()>& condition) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            if (!condition()) return false;
            test::pump(30);
        }
        return true;
    }
    QRgb colourOf(const QString& name) const {
        QImage shot;
        test::waitUntil([&] { return shot.load(project + "/" + name); }, 3000);
        return shot.isNull() ? 0 : shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF;
    }
    std::string targetSaid() const {
        QStringList said;
        for (const auto& line : target->lines()) said << line.text;
        return (said.join(" | ") + " / panel at " + QString::number(geometry().x()) + "," +
                QString::number(geometry().y()) + " " + QString::number(geometry().width()) + "x" +
                QString::number(geometry().height()) + " / stderr: " + panel->standardError())
            .toStdString();
    }
    CaptureHistory history() const {
        StorageService storage;
        CaptureRepository repository(storage);
        return test::await(repository.getHistory());
    }

    // Base "paso", seed "01", the pattern on: three clicks in the target, then the right click
    // that ends the session with the finished dialog.
    void threeClicksThenARightClick() {
    startSession();
    answerNaming("paso", "01", true);
    for (int i = 1; i <= 3; ++i) {
        clickInTarget();
        ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click %1 ").arg(i))) << targetSaid();
        ASSERT_TRUE(waitForCaptures(i)) << i << ": " << captures().join(',').toStdString();
    }
    EXPECT_EQ(captures(), (QStringList{"paso-01.png", "paso-02.png", "paso-03.png"}));
    // No capture card comes up over the application during the session.
    EXPECT_TRUE(test::visibleWindow("^Zentrova - Captura$").isEmpty());
    for (int i = 1; i <= 3; ++i) expectShowsClicks(QStringLiteral("paso-0%1.png").arg(i), i);
    QStringList recorded;
    for (const auto& capture : history()) recorded << QFileInfo(capture.path).fileName();
    EXPECT_EQ(recorded, (QStringList{"paso-03.png", "paso-02.png", "paso-01.png"}));

    // The right click ends the session; the menu it opened in the target is closed again.
    const int menus = target->countLinesStartingWith("menu shown");
    clickInTarget("3");
    ASSERT_TRUE(test::waitUntil([&] { return finishedDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    ASSERT_TRUE(test::waitUntil([&] { return target->countLinesStartingWith("menu shown") > menus; }, 3000));
    EXPECT_TRUE(target->waitForLine([](const QString& l) { return l == "menu hidden"; }, 3000));
    // The finished dialog closes by itself after 3 seconds and the panel is back in its place.
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 6000)) << testing::PrintToString(geometry());
    EXPECT_EQ(captures().size(), 3);
    EXPECT_EQ(target->countLinesStartingWith("click 4"), 0);
    }

    // What the session files of the project hold, for a failure's message.
    QString sessionFiles() const {
        QString all;
        const QDir sessions(project + "/.zentrova/clip-sessions");
        for (const QString& name : sessions.entryList(QDir::Files)) {
            QFile file(sessions.filePath(name));
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    }

    // A clip session as a bug report: with the clicks marked, three clicks in the application give
    // three captures whose documents show markers 1, 2, 3 over the points clicked; "Crear informe"
    // in the finished dialog writes the report of the three steps, as a page and as a PDF.
    void markedSessionThenReport() {
    startSession();
        answerNaming("paso", "1", true, true);
        const QPoint clicks[] = {{760, 430}, {905, 520}, {1050, 660}};  // inside the drawn rectangle
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
            test::pump(250);
            xdotool({"mousemove", QString::number(clicks[i].x()), QString::number(clicks[i].y())});
            xdotool({"click", "1"});
            ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click %1 ").arg(i + 1))) << targetSaid();
            ASSERT_TRUE(waitForCaptures(i + 1)) << i;
        }
        EXPECT_EQ(captures(), (QStringList{"paso-1.png", "paso-2.png", "paso-3.png"}));

        // Each capture opens in the editor with its numbered marker over the click; the file itself
        // is still the capture.
        FileSystemService files;
        ViewerDocumentPersistenceService persistence{files};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QString capture = project + QStringLiteral("/paso-%1.png").arg(i + 1);
            ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(ViewerDocumentPersistenceService::sidecarPathForImage(capture)); }))
                << sessionFiles().toStdString() << panel->standardError().toStdString();
            const auto loaded = test::await(persistence.loadFrameResultForImage({}, capture));
            const auto& elements = loaded.frame->elements();
            const ImageFrameComponent* image = nullptr;
            const AnnotationElement* marker = nullptr;
            for (const auto& element : elements) {
                if (!image) image = std::get_if<ImageFrameComponent>(&element);
                if (const auto* a = std::get_if<AnnotationElement>(&element); a && a->type == AnnotationType::stepMarker) marker = a;
            }
            ASSERT_TRUE(image && marker);
            EXPECT_EQ(marker->text, QString::number(i + 1));
            const QPointF canvas = ViewerCompositionHelper::imageContentPointToCanvas(*image, marker->position, &elements, 1);
            const QRectF drawn = ViewerCompositionHelper::imageDrawRect(*image, &elements, 1);
            const QPointF pixel((canvas.x() - drawn.left()) * image->image->width() / drawn.width(),
                                (canvas.y() - drawn.top()) * image->image->height() / drawn.height());
            const QPoint clicked = clicks[i] - kDrawn.topLeft();
            EXPECT_NEAR(pixel.x(), clicked.x() + 0.5, scale() - 1 + 0.01);
            EXPECT_NEAR(pixel.y(), clicked.y() + 0.5, scale() - 1 + 0.01);
            EXPECT_EQ(QImage(capture).size(), kDrawn.size());
        }

        // The right click ends the session; "Crear informe" sits left of "OK" in the finished dialog.
        clickInTarget("3");
        ASSERT_TRUE(test::waitUntil([&] { return finishedDialogShown(); }, 5000)) << testing::PrintToString(geometry());
        const QRect dialog = geometry();
        test::pump(300);  // its entrance; it closes by itself 3 s after it appeared
        const QImage shot = test::grabScreen(QStringLiteral(ZENTROVA_SHOT), folders.root() + "/grabs");
        ASSERT_FALSE(shot.isNull());
        QRect ok;
        for (int y = dialog.top(); y <= dialog.bottom(); ++y) {
            for (int x = dialog.left(); x <= dialog.right(); ++x) {
                const QRgb c = shot.pixel(x, y);
                if (std::abs(qRed(c) - 0x2F) < 8 && std::abs(qGreen(c) - 0x78) < 8 && std::abs(qBlue(c) - 0xE0) < 8) {
                    ok = ok.united(QRect(x, y, 1, 1));
                }
            }
        }
        ASSERT_GT(ok.width(), 20) << "no OK button in the finished dialog";
        xdotool({"mousemove", QString::number(ok.left() - 30), QString::number(ok.center().y())});
        test::pump(100);
        xdotool({"click", "1"});

        // The report's dialog: the title and the captions as they come, and "Crear informe".
        QString reportWindow;
        ASSERT_TRUE(test::waitUntil([&] { return !(reportWindow = test::visibleWindow("^Crear informe$")).isEmpty(); }, 8000))
            << panel->standardError().toStdString();
        xdotool({"windowactivate", "--sync", reportWindow});
        test::pump(200);
        xdotool({"key", "ctrl+a"});  // the title has the focus
        xdotool({"type", "--delay", "20", "Alta <b>1</b>"});
        xdotool({"key", "Return"});
        QString folder;
        ASSERT_TRUE(test::waitUntil([&] {
            const QStringList made = QDir(project).entryList({"informe-*"}, QDir::Dirs);
            folder = made.isEmpty() ? QString() : project + "/" + made.front();
            return !folder.isEmpty() && QFileInfo::exists(folder + "/informe.pdf");
        }, 15000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return !test::visibleWindow("^Informe creado$").isEmpty(); }, 8000));

        QFile page(folder + "/informe.html");
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>Alta &lt;b&gt;1&lt;/b&gt;</h1>")));
        qsizetype from = 0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QString section = QStringLiteral("<h2>Paso %1</h2>").arg(i + 1);
            const qsizetype at = html.indexOf(section, from);
            ASSERT_GT(at, from);
            from = at;
            const QString next = html.mid(at, html.indexOf(QStringLiteral("</section>"), at) - at);
            EXPECT_TRUE(next.contains(QStringLiteral("<span class=\"file\">paso-%1.png</span>").arg(i + 1)));
            EXPECT_TRUE(next.contains(QStringLiteral("src=\"paso-0%1.png\"").arg(i + 1)));
            const QPoint clicked = clicks[i] - kDrawn.topLeft();
            // The pointer is known to a unit of the toolkit's: at 200 % to within a pixel.
            const auto where = QRegularExpression(QStringLiteral("data-x=\"(-?\\d+)\" data-y=\"(-?\\d+)\"")).match(next);
            ASSERT_TRUE(where.hasMatch()) << next.toStdString();
            EXPECT_LE(std::abs(where.captured(1).toInt() - clicked.x()), scale() - 1) << next.toStdString();
            EXPECT_LE(std::abs(where.captured(2).toInt() - clicked.y()), scale() - 1) << next.toStdString();
            EXPECT_EQ(QImage(folder + QStringLiteral("/paso-0%1.png").arg(i + 1)).size(), kDrawn.size());
        }

        // The PDF's pages, as a reader shows them: one step each, the click's red ring on each.
        const QString pages = folders.makeFolder("pages");
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {"-r", "40", "-png", folder + "/informe.pdf", pages + "/p"});
        ASSERT_TRUE(render.waitForFinished(60000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        const QStringList rendered = QDir(pages).entryList({"p*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(rendered.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage picture(pages + "/" + rendered[i]);
            const QColor shown = QColor::fromRgb(test::clickTargetColour(i + 1));
            int red = 0, capture = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    red += c.red() > 170 && c.green() < 110 && c.blue() < 110;
                    capture += std::abs(c.red() - shown.red()) < 24 && std::abs(c.green() - shown.green()) < 24 &&
                               std::abs(c.blue() - shown.blue()) < 24;
                }
            }
            // Page i shows step i's capture (the target after i + 1 clicks) and its click's ring.
            EXPECT_GT(capture, 1000) << rendered[i].toStdString();
            EXPECT_GT(red, 10) << rendered[i].toStdString();
        }
    }

    test::ScopedUserFolders folders;
    QString project;
    std::unique_ptr<test::ChildProcess> target;
    std::unique_ptr<test::ChildProcess> panel;
};

TEST_F(FloatingShellClipTest, ThreeClicksInAnotherWindowGiveThreeNamedCapturesOfTheScreenAfterEachClick) {
    threeClicksThenARightClick();
}

// The same at 200 %: the panel, the overlay and the dialogs are twice as large, the rectangle
// and the captures stay in the display's own pixels.
class FloatingShellClipScaledTest : public FloatingShellClipTest {
protected:
    int scale() const override { return 2; }
};

TEST_F(FloatingShellClipScaledTest, ThreeClicksInAnotherWindowGiveThreeNamedCapturesOfTheScreenAfterEachClick) {
    threeClicksThenARightClick();
}

TEST_F(FloatingShellClipTest, WithoutThePatternTheDialogAsksBeforeEveryCaptureAndOmitirWithoutANameAsksFirst) {
    startSession();
    ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    test::pump(300);
    // "Guardar" (at the dialog's lower right) without a name: the message shows and the dialog
    // stays. The click on the dialog is no capture click.
    const QRect dialog = geometry();
    xdotool({"mousemove", QString::number(dialog.right() - 77), QString::number(dialog.bottom() - 38)});
    xdotool({"click", "1"});
    EXPECT_TRUE(holdsFor(800, [&] { return namingDialogShown(); }));

    // "Omitir" (the button before "Guardar", which took the focus with the click) asks first;
    // "Entendido" confirms.
    xdotool({"key", "shift+Tab"});
    xdotool({"key", "space"});
    QString question;
    ASSERT_TRUE(test::waitUntil([&] { return !(question = test::visibleWindow("^Nombre por defecto$")).isEmpty(); }, 4000));
    EXPECT_TRUE(namingDialogShown());
    test::pump(200);
    xdotool({"key", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
    EXPECT_TRUE(holdsFor(800, [&] { return captures().isEmpty(); })) << "a click on the dialog was taken";
    clickInTarget();
    ASSERT_TRUE(waitForCaptures(1)) << captures().join(',').toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{8}_\d{6}.*\.png$)").match(captures().front()).hasMatch())
        << captures().front().toStdString();
    expectShowsClicks(captures().front(), 1);
    // The dialog comes again before the next capture; "Cancelar" (Escape) ends the session
    // without the finished dialog.
    ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    test::pump(300);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    EXPECT_TRUE(holdsFor(1000, [&] { return docked(); }));
    EXPECT_EQ(captures().size(), 1);
}

TEST_F(FloatingShellClipTest, APressHeldForTwoSecondsCapturesOnceAfterItsRelease) {
    startSession();
    answerNaming("p", "1", true);
    ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
    test::pump(250);
    xdotool({"mousemove", "300", "300"});
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(holdsFor(2000, [&] { return captures().isEmpty(); }));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(waitForCaptures(1));
    EXPECT_TRUE(holdsFor(800, [&] { return captures().size() == 1; })) << captures().join(',').toStdString();
    expectShowsClicks("p-1.png", 1);
}

// Every capture's file takes 600 ms to be given its name, as on a slow disk: a click made
// meanwhile falls while the capture is still pending.
class FloatingShellClipSlowDiskTest : public FloatingShellClipTest {
protected:
    QProcessEnvironment panelEnvironment() const override {
        QProcessEnvironment env = FloatingShellClipTest::panelEnvironment();
        env.insert("LD_PRELOAD", ZENTROVA_FILE_FAULTS);
        env.insert("ZENTROVA_FAULT_SLOW_PNG_MS", "600");
        return env;
    }
    // A click, the mouse's own way: press and release at once, no process start in between.
    void clickNow(int button) {
        mouse.setButton(button, true);
        mouse.setButton(button, false);
    }
    test::X11Desktop mouse{qgetenv("DISPLAY").toStdString()};
};

TEST_F(FloatingShellClipSlowDiskTest, AClickWhileACaptureIsPendingIsTakenOnceAndARightClickThenEndsWithoutTheDialog) {
    startSession();
    answerNaming("p", "1", true);
    ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
    test::pump(250);
    mouse.warpPointer(300, 300);
    // The first capture is grabbed 55 ms after the click and then written for 600 ms; the
    // second click comes 150 ms after the first, while the first is still pending.
    clickNow(1);
    QThread::msleep(150);
    clickNow(1);
    ASSERT_TRUE(target->waitForLineStartingWith("click 2 "));
    ASSERT_TRUE(waitForCaptures(2, 6000)) << captures().join(',').toStdString();
    EXPECT_TRUE(holdsFor(1500, [&] { return captures().size() == 2; })) << captures().join(',').toStdString();
    EXPECT_EQ(captures(), (QStringList{"p-1.png", "p-2.png"}));
    expectShowsClicks("p-1.png", 1);  // grabbed before the second click
    expectShowsClicks("p-2.png", 2);

    // A right click while the next capture is pending ends the session without the finished
    // dialog; the capture the left click started is kept, and the menu does not stay.
    clickNow(1);
    QThread::msleep(150);
    clickNow(3);
    EXPECT_TRUE(holdsFor(2500, [&] { return !finishedDialogShown() && !namingDialogShown(); }))
        << testing::PrintToString(geometry());
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    ASSERT_TRUE(target->waitForLine([](const QString& l) { return l == "menu shown"; }, 3000));
    EXPECT_TRUE(target->waitForLine([](const QString& l) { return l == "menu hidden"; }, 3000));
    ASSERT_TRUE(waitForCaptures(3)) << captures().join(',').toStdString();
    expectShowsClicks("p-3.png", 3);
    // No session is left listening: a further click captures nothing.
    xdotool({"mousemove", "300", "300"});
    xdotool({"click", "1"});
    EXPECT_TRUE(holdsFor(1500, [&] { return captures().size() == 3; }));
}

TEST_F(FloatingShellClipTest, ARectangleBelowFourByFourEndsTheSessionBeforeAnyDialog) {
    startSession(QRect(700, 400, 3, 3));
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    EXPECT_TRUE(holdsFor(1200, [&] { return docked(); })) << testing::PrintToString(geometry());
    xdotool({"mousemove", "300", "300"});
    xdotool({"click", "1"});
    EXPECT_TRUE(holdsFor(800, [&] { return captures().isEmpty(); }));
}

class FloatingShellClipWithoutProjectTest : public FloatingShellClipTest {
protected:
    bool storesProject() const override { return false; }
};

TEST_F(FloatingShellClipWithoutProjectTest, TheCaptureButtonAsksForTheProjectFolderFirstAndCancellingStartsNothing) {
    clickOnPanel(430);
    test::pump(200);
    clickOnPanel(273);
    QString picker;
    ASSERT_TRUE(test::waitUntil([&] { return !(picker = test::visibleWindow("Seleccionar carpeta del proyecto")).isEmpty(); },
                                5000));
    xdotool({"windowactivate", "--sync", picker});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleWindow("Seleccionar carpeta del proyecto").isEmpty(); }, 4000));
    // No overlay, no dialog: the panel stays where it was.
    EXPECT_TRUE(holdsFor(1200, [&] { return geometry().size() == QSize(596, 96); })) << testing::PrintToString(geometry());
}

TEST_F(FloatingShellClipTest, WithTheClicksMarkedCrearInformeWritesTheStepsWithTheirClicks) {
    markedSessionThenReport();
}

TEST_F(FloatingShellClipScaledTest, WithTheClicksMarkedCrearInformeWritesTheStepsWithTheirClicks) {
    markedSessionThenReport();
}

}  // namespace
}  // namespace zentrova
