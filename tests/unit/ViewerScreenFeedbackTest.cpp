// What the editor's screens tell the user and take from them: clicks on the strip's
// captures, what may be dropped on the canvas, failures shown on screen, and the strip after
// a save. Real widgets over a real editor state machine and real files.
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/canvas/ViewerCanvasDropTarget.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "features/viewer/presentation/strip/RecentCapturesStrip.h"
#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"
#include "ViewerScreenFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

namespace zentrova {
namespace {

// Builds one mouse event at a local point, with its global position taken from mapToGlobal. It
// delivers the event with sendEvent, so the widget's handler has run before this returns. The
// changing button is always left. `held` is the button state after the event, which is why
// releases pass NoButton.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What a widget receives from a real double click: the whole first click, then the second
// press as a double-click event, then its release.
void realDoubleClick(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A press and release with nothing after them, so a widget that waits to see whether a second
// click follows gets only this pair.
void realClick(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A PNG of noise, so that its pixel data is long and a cut lands inside it.
QByteArray noisyPng(QSize size) {
    // Every pixel gets 24 random colour bits from bounded(0x1000000), with alpha forced to 0xFF.
    // Compression finds no pattern to shrink, so the encoded pixel data stays long.
    QImage image(size, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = 0xFF000000u | random->bounded(0x1000000u);
    }
    return test::encodeImage(image, "PNG");
}

// --- the strip ----------------------------------------------------------------------------

class RecentStripTilesTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override {
        // This image is written first and backdated by sixty seconds, which makes the capture
        // written after it the newest file. The last check in SetUp relies on the strip putting
        // the newest file first.
        other = writeImage("otra.png", {200, 100}, Qt::green);
        {
            // The QFile lives in its own block so it is closed before the next image is written.
            QFile old(other);
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        }
        // The document, newest in the folder: a blue capture with a red step marker on its
        // centre (the capture lies at (550, 300) on the workspace).
        shot = writeImage("captura.png", {400, 300}, Qt::blue);
        open(shot);
        // The capture's top-left corner is at (550, 300) and it is 400x300, so its centre is (550
        // + 200, 300 + 150) = (750, 450).
        ASSERT_FALSE(place(AnnotationType::stepMarker, {750, 450}).isEmpty());
        ASSERT_TRUE(settle());
        // The strip is built only after the edit has settled. Its tiles then arrive through the
        // event loop, so they are waited for rather than read at once.
        strip = std::make_unique<RecentCapturesStrip>(bloc, projectBloc, dialogs, nullptr);
        strip->resize(1400, 176);
        strip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        ASSERT_TRUE(test::waitUntil([&] { return strip->tiles().size() == 2; }));
        ASSERT_EQ(strip->tiles()[0]->path(), shot);
    }
    // Finds a tile by linear search on its path and returns nullptr when no tile matches. The save
    // test asserts a non-null result before relying on it.
    RecentStripThumbnailTile* tile(const QString& path) const {
        for (auto* t : strip->tiles()) {
            if (t->path() == path) return t;
        }
        return nullptr;
    }
    static QPoint middle(QWidget* widget) { return QPoint(widget->width() / 2, widget->height() / 2 + 10); }
    // Pixels of the tile as it is on screen that have the marker's red.
    static int redPixels(QWidget* widget) {
        const QImage shown = widget->grab().toImage();
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // A pixel counts when red is above 170 and green and blue are both below 110,
                // which leaves out the blue capture and the green image. The bool adds 1 or 0.
                red += c.red() > 170 && c.green() < 110 && c.blue() < 110;
            }
        }
        return red;
    }
    static bool showsBlue(QWidget* widget) {
        // Samples 30 pixels right of middle(). The result is true only when the tile already shows
        // the blue capture's thumbnail.
        const QColor c = widget->grab().toImage().pixelColor(middle(widget) + QPoint(30, 0));
        return c.blue() > 200 && c.red() < 60;
    }

    QString shot;
    QString other;
    std::unique_ptr<RecentCapturesStrip> strip;
};

TEST_F(RecentStripTilesTest, ADoubleClickOnlyInsertsAndKeepsTheHistory) {
    // The marker placed in SetUp left at least one undo entry, so the history is never empty here.
    const size_t history = s().undoStack.size();
    ASSERT_GE(history, 1u);
    // Events from SetUp are cleared, so every count below covers only the double click.
    events.clear();
    realDoubleClick(tile(other), middle(tile(other)));
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerImageAdded>() == 1 && !s().isLoading; }));
    // Long enough for a click left waiting to act.
    test::pump(QApplication::doubleClickInterval() + 150);
    EXPECT_EQ(count<ViewerStarted>(), 0);
    // An insert from the strip carries no drop point, unlike a drop on the canvas.
    EXPECT_EQ(sent<ViewerImageAdded>()[0], (ViewerImageAdded{.imagePath = other, .dropPoint = std::nullopt}));
    // The insert lands in the open document. The capture stays the edited file.
    EXPECT_EQ(bloc.imagePath(), shot);
    EXPECT_EQ(s().undoStack.size(), history + 1);  // the insert on top of the edits before it
    EXPECT_EQ(elements().size(), 3u);
}

TEST_F(RecentStripTilesTest, ASingleClickOpensOnceNoSecondClickCame) {
    events.clear();
    realClick(tile(other), middle(tile(other)));
    // Checked straight after the click, before the event loop has run. Because sendEvent is
    // synchronous, nothing could have been deferred yet.
    EXPECT_EQ(count<ViewerStarted>(), 0);  // it may still become a double click
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerStarted>() == 1; }));
    EXPECT_EQ(sent<ViewerStarted>()[0].imagePath, other);
    EXPECT_EQ(count<ViewerImageAdded>(), 0);
    // After the open finishes, the active mark moves to the opened file's tile.
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading && bloc.imagePath() == other; }));
    EXPECT_TRUE(tile(other)->isActive());
    EXPECT_FALSE(tile(shot)->isActive());
}

TEST_F(RecentStripTilesTest, AfterASaveTheTileShowsWhatWasSavedAndStaysActive) {
    // Waits until the thumbnail has drawn, so that the zero red count that follows means
    // something.
    ASSERT_TRUE(test::waitUntil([&] { return showsBlue(tile(shot)); }));
    EXPECT_EQ(redPixels(tile(shot)), 0);  // the marker is not in the file yet
    EXPECT_TRUE(tile(shot)->isActive());

    // The save is finished once autoSavePath is set and isAutoSaving is false again.
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(test::waitUntil([&] { return s().autoSavePath.has_value() && !s().isAutoSaving; }));
    ASSERT_FALSE(s().errorMessage) << s().errorMessage->toStdString();
    // The document's base image is now a private copy; the capture is still the one edited.
    ASSERT_NE(std::get<ImageFrameComponent>(elements().front()).path, shot);
    ASSERT_NE(tile(shot), nullptr);
    EXPECT_TRUE(tile(shot)->isActive());
    EXPECT_FALSE(tile(other)->isActive());
    // Red appears only once the tile shows the saved file with the marker in it.
    EXPECT_TRUE(test::waitUntil([&] { return redPixels(tile(shot)) > 20; }));

    // A second save of further edits shows again.
    const int before = redPixels(tile(shot));
    place(AnnotationType::stepMarker, {620, 360});
    place(AnnotationType::stepMarker, {880, 540});
    ASSERT_TRUE(settle());
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(test::waitUntil([&] { return s().autoSavePath.has_value() && !s().isAutoSaving; }));
    EXPECT_TRUE(test::waitUntil([&] { return redPixels(tile(shot)) > before + 20; }));
    EXPECT_TRUE(tile(shot)->isActive());
}

// --- drops on the canvas ------------------------------------------------------------------

class ViewerCanvasDropSourcesTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override {
        auto* canvas = new ViewerCanvas(bloc, dialogs);
        // The canvas's own size is read before it goes to the drop target, and the target is then
        // resized to match it.
        const QSize box = canvas->size();
        target = std::make_unique<ViewerCanvasDropTarget>(bloc, canvas);
        target->resize(box);
        target->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(target.get()));
    }
    // Enters, then drops, as a drag from elsewhere does; answers whether the enter was taken.
    bool dragIn(QMimeData& data) {
        // Enter and drop both happen at (200, 150) with CopyAction. The drop is sent whether or
        // not the enter was accepted. The return value reflects only the enter.
        QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target.get(), &enter);
        QDropEvent drop(QPointF(200, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target.get(), &drop);
        return enter.isAccepted();
    }
    std::unique_ptr<ViewerCanvasDropTarget> target;
};

TEST_F(ViewerCanvasDropSourcesTest, TextFromAnotherProgramIsNeverTakenForAPath) {
    const QString shot = writeImage("shot.png", {300, 200});
    for (const QString& text : {shot, QStringLiteral("file://") + shot, QStringLiteral("/etc/passwd")}) {
        QMimeData data;
        data.setText(text);
        EXPECT_FALSE(dragIn(data)) << text.toStdString();
        // A refused enter must also leave the hover state off.
        EXPECT_FALSE(target->isHovering());
    }
    // Lets queued work run, so that a deferred insert would show up in the count.
    test::pump(20);
    EXPECT_EQ(count<ViewerImageAdded>(), 0);
}

TEST_F(ViewerCanvasDropSourcesTest, OnlyLocalFilesOfReadableImagesAreTaken) {
    const QString shot = writeImage("shot.png", {300, 200});
    // The first file ends up with zero bytes and the second holds text. Neither one decodes as an
    // image.
    const QString empty = folder() + "/vacia.png";
    const QString notes = folder() + "/notas.txt";
    {
        // Both files are closed at the end of the block, before any drag reads them.
        QFile a(empty), b(notes);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("no es una imagen\n");
    }
    struct Case {
        QList<QUrl> urls;
        bool taken;
    };
    // A list is accepted when any URL in it is a readable local image, as in the second case.
    // Zero-byte files, text, folders, missing files and remote URLs are refused.
    const Case cases[] = {
        {{QUrl::fromLocalFile(shot)}, true},
        {{QUrl::fromLocalFile(notes), QUrl::fromLocalFile(shot)}, true},  // the image among them
        {{QUrl::fromLocalFile(empty)}, false},
        {{QUrl::fromLocalFile(notes)}, false},
        {{QUrl::fromLocalFile(folder())}, false},
        {{QUrl::fromLocalFile(folder() + "/falta.png")}, false},
        {{QUrl(QStringLiteral("https://example.com/shot.png"))}, false},
    };
    for (const auto& c : cases) {
        events.clear();
        QMimeData data;
        data.setUrls(c.urls);
        // The text is the good image's path in every case. So a refusal also shows that the text
        // was ignored.
        data.setText(shot);  // file managers offer the path as text too: it never counts
        EXPECT_EQ(dragIn(data), c.taken) << c.urls.front().toString().toStdString();
        ASSERT_EQ(count<ViewerImageAdded>(), c.taken ? 1 : 0) << c.urls.front().toString().toStdString();
        if (c.taken) {
            // No grab point: the pointer is the corner.
            EXPECT_EQ(sent<ViewerImageAdded>()[0].imagePath, shot);
            // The drop point equals the pointer position given in dragIn.
            EXPECT_EQ(sent<ViewerImageAdded>()[0].dropPoint, QPointF(200, 150));
        }
    }
}

// --- failures on screen -------------------------------------------------------------------

class ViewerFailureNoticeTest : public test::ViewerScreenFixture {
protected:
    // Each test gets a freshly shown page over the fixture's editor.
    void SetUp() override { page = showPage(); }
    // The notice is looked up by object name on every call. When it is absent this returns nullptr
    // and noticeShown() is false.
    QWidget* notice() const { return page->findChild<QWidget*>("viewerErrorNotice"); }
    bool noticeShown() const { return notice() && notice()->isVisible(); }
    QString noticeText() const {
        const auto* label = page->findChild<QLabel*>("viewerErrorNoticeText");
        return label ? label->text() : QString();
    }
    // Writes raw bytes, including none. It uses EXPECT rather than ASSERT because gtest's ASSERT
    // cannot be used in a function that returns a value.
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        const QString path = folder() + '/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::unique_ptr<ViewerPage> page;
};

TEST_F(ViewerFailureNoticeTest, EveryFailureIsToldAndTheDocumentStays) {
    // For the cut case, png.left(png.size() / 2) keeps the first half of the bytes of a 400x300
    // noise PNG.
    const QByteArray png = noisyPng({400, 300});
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* prefix;
    };
    // Each case has a name for the trace, an action meant to fail, and the prefix the error
    // message must start with.
    const std::vector<Case> cases = {
        {"empty file", [&] { bloc.add(ViewerStarted{writeBytes("vacia.png", {})}); }, "Error al cargar el visor: "},
        {"cut PNG", [&] { bloc.add(ViewerStarted{writeBytes("cortada.png", png.left(png.size() / 2))}); },
         "Error al cargar el visor: "},
        {"not an image", [&] { bloc.add(ViewerStarted{writeBytes("notas.png", "texto, no pixeles\n")}); },
         "Error al cargar el visor: "},
        {"save into a folder that is a file",
         [&] {
             // The store folder is removed and a plain file with the same name is written in its
             // place, so the save cannot create its folder there.
             const QString store = folder() + "/.zentrova";
             QDir(store).removeRecursively();
             writeBytes(".zentrova", "bloquea la carpeta");
             bloc.add(ViewerExportRequested{});
         },
         "Error al guardar composicion: "},
        {"share",
         [&] {
             share.fail = true;
             bloc.add(ViewerShareRequested{});
         },
         "Error al compartir imagen: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts the same way: share works, any .zentrova is gone whether it is a
        // folder or a file, and a good image is open with one marker.
        share.fail = false;
        QDir(folder() + "/.zentrova").removeRecursively();
        QFile::remove(folder() + "/.zentrova");
        const QString good = writeImage("buena.png", {400, 300}, Qt::blue);
        open(good);
        place(AnnotationType::stepMarker, {750, 450});
        ASSERT_TRUE(settle());
        // A notice left over from the previous case is closed first, so the next one is known to
        // be new.
        if (noticeShown()) QTest::mouseClick(notice()->findChild<QAbstractButton*>(), Qt::LeftButton);
        ASSERT_FALSE(noticeShown());
        // The frame is kept so its elements can be compared after the failure.
        const FramePtr shown = s().frame;

        c.fail();
        ASSERT_TRUE(test::waitUntil(
            [&] { return s().errorMessage.has_value() && !s().isLoading && !s().isAutoSaving; }));
        EXPECT_TRUE(s().errorMessage->startsWith(c.prefix)) << s().errorMessage->toStdString();
        ASSERT_TRUE(noticeShown());
        EXPECT_EQ(noticeText(), *s().errorMessage);
        // The work on screen stays.
        EXPECT_TRUE(s().frame->elements() == shown->elements());
        EXPECT_EQ(bloc.imagePath(), good);
        EXPECT_FALSE(page->showsEmptyState());
        EXPECT_FALSE(page->showsBusyIndicator());

        // Closed by its button.
        auto* close = notice()->findChild<QAbstractButton*>();
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(noticeShown());
    }
}

// No document is opened first. The notice must name the failing path, and the editor stays empty.
TEST_F(ViewerFailureNoticeTest, AnImageThatWillNotOpenIsToldOnAFreshEditor) {
    const QString path = writeBytes("vacia.png", {});
    bloc.add(ViewerStarted{path});
    ASSERT_TRUE(test::waitUntil([&] { return s().errorMessage.has_value() && !s().isLoading; }));
    ASSERT_TRUE(noticeShown());
    EXPECT_TRUE(noticeText().startsWith("Error al cargar el visor: ")) << noticeText().toStdString();
    EXPECT_TRUE(noticeText().contains(path)) << noticeText().toStdString();
    EXPECT_TRUE(elements().empty());
}

}  // namespace
}  // namespace zentrova
