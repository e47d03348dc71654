// The editor as a user meets it: the real executable under Xvfb with a window manager,
// driven with the pointer and the keyboard through xdotool; what it saves is read back from
// the files.
#include "core/services/FileSystemService.h"
#include "core/window/AppWindowSingleInstance.h"
#include "features/step_report/data/ClickMarkerDocument.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"
#include "ViewerWindowFixture.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/HeldPipe.h"
#include "support/Xdotool.h"
#include "unit/ViewerTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova {
namespace {

using namespace viewerwindow;

// Draws an arrow, a rectangle, two numbered markers and a text, undoes the text, then saves. It
// checks the marks in the saved pixels and in the saved document, then reopens the image and moves
// the rectangle's top edge.
TEST_F(ViewerWindowTest, MarksDrawnUndoneAndSavedStayInTheImageAndStayEditable) {
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    const auto at = [&](double fx, double fy) { return within(image, fx, fy); };

    drawArrowAndRectangle(image);
    // The fourth item of the comments menu; chooseFromMenu presses Down four times and then
    // Return.
    chooseFromMenu("menuComentarios", 4);  // Numerador
    click(at(0.20, 0.70));
    click(at(0.35, 0.70));
    chooseFromMenu("menuComentarios", 1);  // Texto
    click(at(0.60, 0.70));
    QString prompt;
    // The text tool opens a separate "Agregar texto" window, so its id is polled rather than
    // assumed; the typing below goes to that window.
    ASSERT_TRUE(test::waitUntil([&] {
        prompt = test::visibleWindow("^Agregar texto$");
        return !prompt.isEmpty();
    }));
    xdotool({"windowactivate", "--sync", prompt});
    xdotool({"type", "--delay", "5", "Falla"});
    xdotool({"key", "Return"});
    // Waits for the prompt to go away so the ctrl+z below reaches the editor window and not the
    // prompt.
    ASSERT_TRUE(test::waitUntil(
        [&] { return xdotool({"search", "--onlyvisible", "--name", "^Agregar texto$"}).trimmed().isEmpty(); }));
    test::pump(200);
    // Activates the editor first because the keys go to whichever window has focus.
    pressKeys(window(), {"ctrl+z"});  // takes the text back
    click(button("actionSave"));

    const QString sidecar = ViewerDocumentPersistenceService::sidecarPathForImage(shot);
    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot);
    // Saving is asynchronous. The save is taken as finished once the sidecar exists and the
    // recovery draft has gone, so the image file is read only after both.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(sidecar) && !QFile::exists(draft); }, 10000))
        << events().toStdString();
    // The sidecar is written after the image: by now the image holds the marks, at the
    // capture's own size.
    const QImage saved(shot);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1280, 720));
    // Points are taken as fractions of the file's own 1280 by 720 size, independent of how the
    // window scaled the image: (0.20, 0.30) is pixel (256, 216).
    const auto inSaved = [&](double fx, double fy) { return QPoint(int(saved.width() * fx), int(saved.height() * fy)); };
    // The arrow runs from (0.10, 0.20) to (0.30, 0.40) of the image, so (0.20, 0.30) is its
    // middle.
    EXPECT_TRUE(redNear(saved, inSaved(0.20, 0.30), 8)) << "arrow";
    // The rectangle spans 0.50 to 0.75 across, so 0.625 is the middle of its top edge at 0.20.
    EXPECT_TRUE(redNear(saved, inSaved(0.625, 0.20), 8)) << "rectangle";
    EXPECT_TRUE(redNear(saved, inSaved(0.20, 0.70), 8)) << "first marker";
    EXPECT_TRUE(redNear(saved, inSaved(0.35, 0.70), 8)) << "second marker";
    // The text was placed at (0.60, 0.70); a 30-pixel radius around (0.62, 0.71), which is (793,
    // 511), covers where its letters would be.
    EXPECT_FALSE(redNear(saved, inSaved(0.62, 0.71), 30)) << "the undone text";
    // (0.9, 0.9) is (1152, 648), away from every mark; it must still hold the exact fill colour,
    // so nothing else was painted over the capture.
    EXPECT_EQ(saved.pixel(inSaved(0.9, 0.9)), kGrey);

    closeViewer();
    // The document is read back from the files with the viewer closed, so nothing is still being
    // written.
    const FramePtr first = savedDocument(shot);
    EXPECT_EQ(countOf(first, AnnotationType::arrow), 1);
    EXPECT_EQ(countOf(first, AnnotationType::rectangle), 1);
    EXPECT_EQ(countOf(first, AnnotationType::stepMarker), 2);
    EXPECT_EQ(countOf(first, AnnotationType::text), 0);

    // Reopened, the marks are there and still marks: the rectangle's top edge follows the
    // pointer and nothing else changes.
    launch(shot);
    const QRect again = waitForImageShown(kGrey);
    // `at` still uses the first run's rectangle, so the points below depend on the image showing
    // at the same size as before.
    EXPECT_EQ(again.size(), image.size());
    EXPECT_TRUE(redNear(screen(), at(0.20, 0.30))) << "the arrow is shown again";
    const QPoint edge = at(0.625, 0.20);
    // Grabs the middle of the rectangle's top edge and pulls it 80 screen pixels down. Only that
    // edge should move.
    drag(edge, edge + QPoint(0, 80));
    click(button("actionSave"));
    // The second save is also asynchronous, so this polls until the saved rectangle's bounds
    // differ from those of the first save.
    ASSERT_TRUE(test::waitUntil([&] { return boundsOf(savedDocument(shot), AnnotationType::rectangle) !=
                                             boundsOf(first, AnnotationType::rectangle); }, 10000));
    const QRectF before = boundsOf(first, AnnotationType::rectangle);
    const QRectF after = boundsOf(savedDocument(shot), AnnotationType::rectangle);
    // The bounds are in image units at scale 1.0, while the drag was in screen pixels; more than
    // 20 units shows the edge moved down without depending on the window's scale.
    EXPECT_GT(after.top() - before.top(), 20);
    EXPECT_NEAR(after.bottom(), before.bottom(), 1);
    EXPECT_NEAR(after.width(), before.width(), 1);
    EXPECT_EQ(boundsOf(savedDocument(shot), AnnotationType::arrow), boundsOf(first, AnnotationType::arrow));
    closeViewer();
}

// A clip capture taken with its click marked opens in the editor window with the numbered
// marker over the clicked pixel, as an ordinary mark: dragged elsewhere and saved, it moves.
TEST_F(ViewerWindowTest, AClipCaptureOpensWithItsClickMarkerShownAndEditable) {
    // The space in the name makes every path below carry a space.
    const QString shot = writeImage("paso 1.png", {1280, 720}, kGrey);
    // 896 is 0.70 of 1280 and 216 is 0.30 of 720.
    const QPoint clicked(896, 216);  // at 70 % and 30 % of the capture
    {
        // A block of its own, so this persistence service is gone before the viewer starts and
        // reads the same files.
        FileSystemService files;
        ViewerDocumentPersistenceService persistence{files};
        ASSERT_TRUE(ClickMarkerDocument::write(persistence, shot, clicked, 1, {}));
    }
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    const auto at = [&](double fx, double fy) { return within(image, fx, fy); };
    const QImage shown = screen();
    // A 4-pixel radius requires the marker to sit on the clicked spot, not merely near it.
    EXPECT_TRUE(redNear(shown, at(0.70, 0.30), 4)) << "the marker over the click";
    // Three spots well away from the marker must show no red within 20 pixels, so the marker is
    // drawn once and only there.
    for (const QPoint elsewhere : {at(0.30, 0.30), at(0.70, 0.70), at(0.10, 0.90)}) {
        EXPECT_FALSE(redNear(shown, elsewhere, 20));
    }

    // (0.40, 0.60) of the capture is (512, 432), the spot checked in the saved image below.
    drag(at(0.70, 0.30), at(0.40, 0.60));
    EXPECT_TRUE(redNear(screen(), at(0.40, 0.60), 4)) << "the marker follows the pointer";
    click(button("actionSave"));
    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot);
    ASSERT_TRUE(test::waitUntil([&] {
        const FramePtr saved = savedDocument(shot);
        // The click sat at x 896. A centre left of 700 shows the saved marker moved, and the
        // missing draft shows the save has finished.
        return !QFile::exists(draft) && boundsOf(saved, AnnotationType::stepMarker).center().x() < 700;
    }, 10000)) << events().toStdString();
    const QImage saved(shot);
    EXPECT_TRUE(redNear(saved, QPoint(512, 432), 8)) << "the saved picture has it where it was dropped";
    // Nothing red may stay at the original click, so the marker moved rather than being copied.
    EXPECT_FALSE(redNear(saved, clicked, 20));
    EXPECT_EQ(countOf(savedDocument(shot), AnnotationType::stepMarker), 1);
    closeViewer();
}

// An undo after "Guardar final" goes back over the untouched original: the draft written on
// closing holds the remaining mark over the capture as it was, never the saved picture with
// the undone mark burnt in, and the saved image keeps both marks.
TEST_F(ViewerWindowTest, AnUndoAfterSavingIsRecoveredOverTheUntouchedOriginal) {
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    const auto at = [&](double fx, double fy) { return within(image, fx, fy); };

    drawArrowAndRectangle(image);
    click(button("actionSave"));
    const QString sidecar = ViewerDocumentPersistenceService::sidecarPathForImage(shot);
    // The sidecar can appear before its content is final, so the next wait also requires exactly
    // one rectangle in the document.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(sidecar); }, 10000)) << events().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return countOf(savedDocument(shot), AnnotationType::rectangle) == 1; }, 5000));
    // Lets the save settle before the undo, so the undo comes after the saved state and not during
    // the save.
    test::pump(300);
    pressKeys(window(), {"ctrl+z"});  // takes the rectangle back
    // Closing with an undone step not saved is what writes the recovery draft checked below.
    closeViewer();

    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot);
    ASSERT_TRUE(QFile::exists(draft)) << "closing with an unsaved undo leaves a draft";
    const QImage saved(shot);
    ASSERT_FALSE(saved.isNull());
    const auto inSaved = [&](double fx, double fy) { return QPoint(int(saved.width() * fx), int(saved.height() * fy)); };
    EXPECT_TRUE(redNear(saved, inSaved(0.20, 0.30), 8)) << "the saved image keeps the arrow";
    EXPECT_TRUE(redNear(saved, inSaved(0.625, 0.20), 8)) << "the saved image keeps the rectangle";

    // The recovered document: the arrow alone, over a base image that is still the plain capture.
    const FramePtr recovered = savedDocument(shot);
    EXPECT_EQ(countOf(recovered, AnnotationType::arrow), 1);
    EXPECT_EQ(countOf(recovered, AnnotationType::rectangle), 0);
    // The base image is the image component without a parent. If there were several, the last one
    // found would be kept.
    const ImageFrameComponent* base = nullptr;
    for (const auto& e : recovered->elements()) {
        if (const auto* i = std::get_if<ImageFrameComponent>(&e); i && !i->parentId()) base = i;
    }
    ASSERT_NE(base, nullptr);
    // The draft must point to a copy of the capture taken before the marks were burnt in; this
    // reads that copy.
    const QImage original(base->path);
    ASSERT_FALSE(original.isNull()) << base->path.toStdString();
    EXPECT_EQ(original.size(), QSize(1280, 720));
    // OR-ing with 0xFF000000 ignores alpha. (800, 144) lies on the rectangle's top edge in the
    // capture.
    EXPECT_EQ(original.pixel(int(1280 * 0.625), int(720 * 0.20)) | 0xFF000000, kGrey) << "no rectangle burnt in";
    EXPECT_EQ(original.pixel(int(1280 * 0.20), int(720 * 0.30)) | 0xFF000000, kGrey) << "no arrow burnt in";

    // And so it shows when the image is opened again.
    launch(shot);
    waitForImageShown(kGrey);
    // Only a wait; its result is not checked, and the EXPECT below is what fails if the arrow does
    // not appear.
    test::waitUntil([&] { return redNear(screen(), at(0.20, 0.30)); }, 5000);
    const QImage shown = screen();
    EXPECT_TRUE(redNear(shown, at(0.20, 0.30))) << "the arrow is recovered";
    // The top edge's middle and, at (0.75, 0.33), the right edge's middle: both sides of the
    // undone rectangle must show no red.
    EXPECT_FALSE(redNear(shown, at(0.625, 0.20), 10)) << "the undone rectangle stays undone";
    EXPECT_FALSE(redNear(shown, at(0.75, 0.33), 10)) << "the undone rectangle stays undone";
    closeViewer();
}

// A second viewer launched while one runs must hand its image to the running window, exit with 0,
// and leave exactly one editor window, now showing the new image.
TEST_F(ViewerWindowTest, ASecondLaunchOpensItsImageInTheRunningViewer) {
    const QString first = writeImage("first.png", {1280, 720}, kGrey);
    // A different size and colour, so the canvas can only match kBlue once the running window has
    // switched to this image.
    const QString other = writeImage("other.png", {1000, 600}, kBlue);
    launch(first);
    waitForImageShown(kGrey);
    QProcessEnvironment env = folders.environment();
    env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
    // Same environment and event log as the first process, so both share the single-instance
    // channel.
    test::ChildProcess second(QStringLiteral(ZENTROVA_EXECUTABLE), {"--role=viewer", "--image-path=" + other}, env);
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 0);
    const QRect shown = waitForImageShown(kBlue);
    EXPECT_GT(shown.width(), 200);
    // The grey capture must be gone from the canvas area; regionOf skips the thumbnail strip, so
    // the strip's thumbnail of the first image does not count.
    EXPECT_TRUE(regionOf(screen(), kGrey).isEmpty());
    // The search prints one window id per line; the count of non-empty lines is the number of
    // visible editor windows.
    EXPECT_EQ(xdotool({"search", "--onlyvisible", "--name", "^Zentrova - Visor$"}).split('\n', Qt::SkipEmptyParts).size(),
              1);
    closeViewer();
}

// A shutdown (the panel's power button, a logout script) closes the editor as its close
// button does: an edit made a moment before is in the draft, not lost with the autosave
// that had not run yet.
TEST_F(ViewerWindowTest, AShutdownRightAfterAnEditKeepsTheEditInTheDraft) {
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    chooseFromMenu("menuFormas", 1);  // Flecha
    const QPoint from = within(image, 0.10, 0.20);
    const QPoint to = within(image, 0.30, 0.40);
    move(from);
    test::pump(60);
    xdotool({"mousedown", "1"});
    // Unlike drag, no pump between moves, so the shutdown follows the edit as closely as the test
    // can make it.
    for (int i = 1; i <= 6; ++i) move(from + (to - from) * i / 6);
    xdotool({"mouseup", "1"});
    // The shutdown goes through the single-instance command channel, like a command from another
    // process, not through the window.
    test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::viewer, AppWindowCommand::shutdownCommand()));
    ASSERT_TRUE(viewer->waitForExit(10000));
    EXPECT_EQ(viewer->exitCode(), 0);

    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot);
    ASSERT_TRUE(QFile::exists(draft)) << events().toStdString();
    // The arrow drawn just before the shutdown must be in what is read back.
    EXPECT_EQ(countOf(savedDocument(shot), AnnotationType::arrow), 1);
}

// The close button clicked with edits made during a save: the window waits for the save and
// then writes the draft. A shutdown arriving meanwhile waits for that close too, so the edits
// are in the draft when the process ends.
TEST_F(ViewerWindowTest, AShutdownDuringAClosingThatWaitsForASaveKeepsTheEditsInTheDraft) {
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    QFile capture(shot);
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    // Kept in memory, because the file is replaced by a pipe below and these bytes are what the
    // pipe is later fed.
    const QByteArray original = capture.readAll();
    capture.close();
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    chooseFromMenu("menuFormas", 1);  // Flecha
    drag(within(image, 0.10, 0.20), within(image, 0.30, 0.40));

    // The save first copies the capture aside; with a pipe under the capture's name, it waits
    // for this test to feed the pipe.
    ASSERT_TRUE(QFile::remove(shot));
    // A named pipe under the capture's path, so the save blocks opening or reading it until the
    // test writes.
    test::HeldPipe pipe(QFile::encodeName(shot));
    ASSERT_TRUE(pipe.made());
    click(button("actionSave"));
    // Once the save has the pipe open, it is stuck until release, which leaves time for the
    // drawing and closing below.
    ASSERT_TRUE(pipe.waitForReader());
    // Every path from here releases the pipe before an assertion can end the test, so a failure
    // cannot leave the viewer blocked.
    const auto release = [&] { pipe.release(original); };

    chooseFromMenu("menuFormas", 2);  // Rectangulo, drawn while the save waits
    drag(within(image, 0.50, 0.20), within(image, 0.75, 0.45));
    test::closeWindowNamed(QStringLiteral("Zentrova - Visor"));
    // The viewer writes "close-waits-for-draft" to the event log when the close is held back by
    // the pending save.
    const bool closing = test::waitUntil([&] { return events().contains("close-waits-for-draft"); });
    // On failure the save is freed first, so the viewer can still end before the ASSERT stops the
    // test.
    if (!closing) release();
    ASSERT_TRUE(closing) << "the close waits for the save";
    test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::viewer, AppWindowCommand::shutdownCommand()));
    // The log entry shows the shutdown command reached the viewer, checked only after the release
    // below.
    const bool received = test::waitUntil([&] { return events().contains("\"shutdown\":true"); });
    // Time for a process that did not wait to be gone; one that waits is unaffected by it.
    test::pump(500);
    // Read while the save is still blocked: a viewer that ignored the running close would already
    // have exited.
    const bool stillShown = !window().isEmpty();
    // Feeds the original bytes; the save can finish, and then the pending close writes its draft.
    release();
    ASSERT_TRUE(received) << events().toStdString();
    EXPECT_TRUE(stillShown) << "the window stays until the close under way has written the draft";
    ASSERT_TRUE(viewer->waitForExit(10000));
    EXPECT_EQ(viewer->exitCode(), 0);

    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(shot);
    ASSERT_TRUE(QFile::exists(draft)) << events().toStdString();
    const FramePtr recovered = savedDocument(shot);
    EXPECT_EQ(countOf(recovered, AnnotationType::arrow), 1);
    // The rectangle was drawn after the save had started, so only the draft written by the close
    // can hold it.
    EXPECT_EQ(countOf(recovered, AnnotationType::rectangle), 1) << "the edit made during the save";
}

// Every annotation of one type in the saved document.
std::vector<AnnotationElement> marksOf(const FramePtr& frame, AnnotationType type) {
    // Copies each matching annotation, in the document's element order.
    std::vector<AnnotationElement> found;
    for (const auto& e : frame->elements()) {
        if (const auto* a = std::get_if<AnnotationElement>(&e); a && a->type == type) found.push_back(*a);
    }
    return found;
}

// Matches 0xFF1E88E5 (red 30, green 136, blue 229) with room for antialiasing. kBlue fails because
// its green is 80.
bool isBlue(QRgb p) { return qBlue(p) > 170 && qRed(p) < 90 && qGreen(p) > 100 && qGreen(p) < 170; }

// Tests of the contextual properties, using positions from measureProperties in the same toolbar
// layout.
class ViewerWindowPropertiesTest : public ViewerWindowTest {
protected:
    // Saves and waits for the document to read back as `done` says.
    FramePtr saveUntil(const QString& shot, const std::function<bool(const FramePtr&)>& done) {
        // Polls the reloaded document for up to 10 seconds. On timeout the failure lists what was
        // last read, and that last frame, possibly null, is returned.
        click(button("actionSave"));
        FramePtr frame;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                frame = savedDocument(shot);
                return frame && done(frame);
            },
            10000))
            << describe(frame).toStdString();
        return frame;
    }
    // Lines for the failure message: each image with id, z-order, size, background colour in hex
    // and padding, and each mark with its type and z-order.
    static QString describe(const FramePtr& frame) {
        QString text;
        if (!frame) return QStringLiteral("no document");
        for (const auto& e : frame->elements()) {
            if (const auto* i = std::get_if<ImageFrameComponent>(&e)) {
                text += QStringLiteral("image %1 z%2 %3x%4 bg %5 pad %6\n")
                            .arg(i->id).arg(i->zIndex).arg(i->contentSize.width()).arg(i->contentSize.height())
                            .arg(i->style.backgroundColor, 0, 16).arg(i->style.padding);
            } else {
                // Any element that is not an image is read as an annotation.
                const auto& a = std::get<AnnotationElement>(e);
                text += QStringLiteral("mark %1 %2\n").arg(enumName(a.type)).arg(a.zIndex);
            }
        }
        return text;
    }
    void dragHandle(const PropertiesLayout& layout, const char* slider, int fromStep, int toStep) {
        // Handles are stored from the slider's minimum upward, so index 0 is the minimum. With a
        // minimum of 1, index 3 is value 4 and index 19 is value 20.
        const auto& steps = layout.handles.value(QString::fromLatin1(slider));
        ASSERT_FALSE(steps.empty()) << slider;
        const int last = static_cast<int>(steps.size()) - 1;
        // Both indices are clamped to the handles. The end point overshoots 12 pixels in the
        // direction of travel so the handle reaches the last step.
        drag(origin + steps[std::clamp(fromStep, 0, last)], origin + steps[std::clamp(toStep, 0, last)] +
                                                                 QPoint(toStep > fromStep ? 12 : -12, 0));
    }
    void openMenuAndClick(const PropertiesLayout& layout, const char* field, QPoint inMenu) {
        // Offsets are relative to the field button's centre; the swatch and custom positions
        // already include the menu's place below the button.
        const QPoint dropdown = origin + layout.at.value(QString::fromLatin1(field));
        click(dropdown);
        test::pump(200);
        click(dropdown + inMenu);
        test::pump(150);
    }
    // "Personalizar", a written colour and Enter in the picker that opens.
    void pickCustom(const PropertiesLayout& layout, const char* field, const QString& heading, const QString& colour) {
        openMenuAndClick(layout, field, layout.custom);
        QString dialog;
        ASSERT_TRUE(test::waitUntil([&] {
            dialog = test::visibleWindow("^" + heading + "$");
            return !dialog.isEmpty();
        }));
        xdotool({"windowactivate", "--sync", dialog});
        // Selects the picker's whole colour text so the typed value replaces it.
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "5", colour});
        xdotool({"key", "Return"});
        // Waits for the picker to close so the save that follows sees the colour applied.
        ASSERT_TRUE(test::waitUntil([&] { return test::visibleWindow("^" + heading + "$").isEmpty(); }));
        test::pump(200);
    }
};

TEST_F(ViewerWindowPropertiesTest, TheSelectedArrowChangesOneUndoStepEachAndNewMarksTakeTheToolValues) {
    const auto palette = ViewerToolbarContextProperties::kAnnotationPalette;
    // Measured twice because the properties shown depend on the tool: one layout for a shape tool
    // and one for the highlighter, which has an opacity slider.
    const PropertiesLayout shape = measureProperties(
        [](ViewerBloc& bloc, const QString&) { bloc.add(ViewerToolChanged{AnnotationType::arrow}); }, palette);
    const PropertiesLayout marker = measureProperties(
        [](ViewerBloc& bloc, const QString&) { bloc.add(ViewerToolChanged{AnnotationType::highlighter}); }, palette);
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    launch(shot);
    const QRect image = waitForImageShown(kGrey);
    const auto at = [&](double fx, double fy) { return within(image, fx, fy); };

    chooseFromMenu("menuFormas", 1);  // Flecha
    drag(at(0.10, 0.20), at(0.30, 0.40));
    // The cursor tool makes the next click on the arrow's middle select it.
    click(button("toolCursor"));
    click(at(0.20, 0.30));  // selects the arrow
    openMenuAndClick(shape, "propertyColor", shape.swatches.value(0xFF1E88E5));
    // The colour is expected on the canvas before saving; (0.20, 0.30) is the arrow's middle.
    ASSERT_TRUE(test::waitUntil([&] { return isBlue(screen().pixel(at(0.20, 0.30))); }, 3000))
        << "the canvas shows the new colour";
    dragHandle(shape, "propertyStrokeWidth", 3, 19);  // from 4 to 20, in one drag
    // Ends only when the saved arrow has width 20, so the EXPECTs below read the finished save.
    FramePtr saved = saveUntil(shot, [](const FramePtr& f) {
        const auto arrows = marksOf(f, AnnotationType::arrow);
        return arrows.size() == 1 && arrows[0].strokeWidth == 20;
    });
    EXPECT_EQ(marksOf(saved, AnnotationType::arrow)[0].color, 0xFF1E88E5u);
    {
        const QImage written(shot);
        // (256, 216) in the written file: the arrow's middle.
        const QPoint mid(int(1280 * 0.20), int(720 * 0.30));
        // A 20-unit stroke: blue well off the line's centre.
        EXPECT_TRUE(isBlue(written.pixel(mid))) << "the saved image holds the new colour";
        // (261, 211) is off the line's centre, so it is blue only if the saved stroke is the wider
        // one.
        EXPECT_TRUE(isBlue(written.pixel(mid + QPoint(5, -5)))) << "and the new width";
    }

    pressKeys(window(), {"ctrl+z"});  // the whole drag
    // One undo must take back the whole drag, ending at the width it started from, 4, while the
    // colour stays blue.
    saved = saveUntil(shot, [](const FramePtr& f) { return marksOf(f, AnnotationType::arrow)[0].strokeWidth == 4; });
    EXPECT_EQ(marksOf(saved, AnnotationType::arrow)[0].color, 0xFF1E88E5u);
    pressKeys(window(), {"ctrl+z"});  // the colour
    // The next undo restores the colour the arrow was drawn with, and the width stays 4.
    saved = saveUntil(shot, [](const FramePtr& f) { return marksOf(f, AnnotationType::arrow)[0].color == 0xFFE53935u; });
    EXPECT_EQ(marksOf(saved, AnnotationType::arrow)[0].strokeWidth, 4);

    // A highlighter stroke, selected as it is drawn: its opacity.
    chooseFromMenu("menuMarcado", 1);  // Highlighter
    drag(at(0.10, 0.80), at(0.40, 0.80));
    saved = saveUntil(shot, [](const FramePtr& f) { return marksOf(f, AnnotationType::highlighter).size() == 1; });
    const double opacity = marksOf(saved, AnnotationType::highlighter)[0].opacity;
    // Turns the saved opacity into a slider index, assuming steps of 0.05 from 0.1; an opacity of
    // 0.5 gives index 8.
    const int opacityStep = static_cast<int>(std::lround((opacity - 0.1) / 0.05));
    // Drags to index 0, which the next wait expects to save as opacity 0.1.
    dragHandle(marker, "propertyOpacity", opacityStep, 0);
    saved = saveUntil(shot, [](const FramePtr& f) {
        return std::abs(marksOf(f, AnnotationType::highlighter)[0].opacity - 0.1) < 1e-9;
    });
    pressKeys(window(), {"ctrl+z"});
    // Captured by reference: the undo must restore the opacity the stroke was drawn with.
    saved = saveUntil(shot, [&](const FramePtr& f) {
        return std::abs(marksOf(f, AnnotationType::highlighter)[0].opacity - opacity) < 1e-9;
    });

    // The rectangle tool with nothing selected: the controls set the next marks' values.
    chooseFromMenu("menuFormas", 2);  // Rectangulo
    openMenuAndClick(shape, "propertyColor", shape.swatches.value(0xFF43A047));
    // Starts at index 19 because the tool still holds width 20; index 0 gives width 1, the value
    // checked below.
    dragHandle(shape, "propertyStrokeWidth", 19, 0);  // the tool keeps the arrow's last width, 20
    drag(at(0.50, 0.20), at(0.75, 0.45));
    saved = saveUntil(shot, [](const FramePtr& f) { return marksOf(f, AnnotationType::rectangle).size() == 1; });
    EXPECT_EQ(marksOf(saved, AnnotationType::rectangle)[0].color, 0xFF43A047u);
    EXPECT_EQ(marksOf(saved, AnnotationType::rectangle)[0].strokeWidth, 1);
    // Changing the tool's values with nothing selected must not touch the existing arrow.
    EXPECT_EQ(marksOf(saved, AnnotationType::arrow)[0].color, 0xFFE53935u) << "the arrow is left alone";
    closeViewer();
}

TEST_F(ViewerWindowPropertiesTest, TheSelectedImageTakesFramePaddingAndOrderAndCustomColoursAreRecent) {
    const auto palette = ViewerToolbarContextProperties::kFramePalette;
    // Loads a gray 200 by 100 image so the toolbar shows the image properties. The loop waits for
    // loading to end before anything is measured.
    const PropertiesLayout frame = measureProperties(
        [](ViewerBloc& bloc, const QString& folder) {
            QImage image(QSize(200, 100), QImage::Format_RGB32);
            image.fill(Qt::gray);
            image.save(folder + "/m.png");
            bloc.add(ViewerStarted{folder + "/m.png"});
            test::waitUntil([&] { return !bloc.state().isLoading; });
        },
        palette);
    // The order buttons appear only with an image loaded, so their absence means the setup did not
    // reach that state.
    ASSERT_TRUE(frame.at.contains("imageSendBackward"));
    const QString shot = writeImage("shot.png", {1280, 720}, kGrey);
    // 300 by 200 and 240 by 240 give ratios 1.5 and 1.0, which is how find tells the two apart.
    const QString first = writeImage("first.png", {300, 200}, kBlue);
    const QString second = writeImage("second.png", {240, 240}, 0xFF30A050);
    launch(shot);
    waitForImageShown(kGrey);
    for (const QString& path : {first, second}) {
        click(button("actionImage"));
        QString picker;
        ASSERT_TRUE(test::waitUntil([&] {
            picker = test::visibleWindow("^Agregar imagen$");
            return !picker.isEmpty();
        }));
        xdotool({"windowactivate", "--sync", picker});
        // Types the full path into the file picker, then Return, to open it.
        xdotool({"type", "--delay", "5", path});
        xdotool({"key", "Return"});
        ASSERT_TRUE(test::waitUntil([&] { return test::visibleWindow("^Agregar imagen$").isEmpty(); }));
        // Gives the editor time to insert the image before the next picker opens.
        test::pump(400);
    }
    // The added images, told apart by their shapes (the editor may scale them down).
    const auto find = [&](const FramePtr& f, const QString& path) {
        const QSizeF size = QImage(path).size();
        for (const auto& e : f->elements()) {
            const auto* i = std::get_if<ImageFrameComponent>(&e);
            // Matches by width-to-height ratio within 0.01, because the editor may scale images
            // down. With no match, an image with an empty id is returned.
            if (i && std::abs(i->contentSize.width() / i->contentSize.height() - size.width() / size.height()) < 0.01) {
                return *i;
            }
        }
        return ImageFrameComponent{};
    };
    FramePtr saved =
        saveUntil(shot, [&](const FramePtr& f) { return !find(f, first).id.isEmpty() && !find(f, second).id.isEmpty(); });
    // The image added second must be above the first.
    ASSERT_GT(find(saved, second).zIndex, find(saved, first).zIndex);

    // The second image, selected as it came in: padding, a custom frame colour, order.
    dragHandle(frame, "propertyFramePadding", 0, 40);
    pickCustom(frame, "propertyFrameColor", "Selecciona el color del frame", "#123456");
    saved = saveUntil(shot, [&](const FramePtr& f) { return find(f, second).style.backgroundColor == 0xFF123456u; });
    EXPECT_GT(find(saved, second).style.padding, 20);
    // The first image must still have the default frame style.
    EXPECT_EQ(find(saved, first).style, ImageFrameStyle{}) << "the other image is left alone";
    {
        const QImage written(shot);
        // Counts every second pixel in each direction, so 500 samples is about 2000 pixels of the
        // frame colour.
        int framed = 0;
        for (int y = 0; y < written.height(); y += 2) {
            for (int x = 0; x < written.width(); x += 2) framed += (written.pixel(x, y) | 0xFF000000) == 0xFF123456;
        }
        EXPECT_GT(framed, 500) << "the saved image shows the frame in its colour";
    }
    click(origin + frame.at.value("imageSendBackward"));
    // Sends the selected second image one step back, below the first, and the next pair brings it
    // back above.
    saved = saveUntil(shot, [&](const FramePtr& f) { return find(f, second).zIndex < find(f, first).zIndex; });
    click(origin + frame.at.value("imageBringForward"));
    saved = saveUntil(shot, [&](const FramePtr& f) { return find(f, second).zIndex > find(f, first).zIndex; });

    // Custom colours: the newest first, each once.
    pickCustom(frame, "propertyFrameColor", "Selecciona el color del frame", "#654321");
    pickCustom(frame, "propertyFrameColor", "Selecciona el color del frame", "#123456");
    // Ends on a palette swatch, so the two custom colours the picker then shows come from its
    // recent list.
    openMenuAndClick(frame, "propertyFrameColor", frame.swatches.value(0xFFFFFFFF));
    openMenuAndClick(frame, "propertyFrameColor", frame.custom);
    QString dialog;
    ASSERT_TRUE(test::waitUntil([&] {
        dialog = test::visibleWindow("^Selecciona el color del frame$");
        return !dialog.isEmpty();
    }));
    test::pump(300);
    const QImage shown = screen();
    // Within the picker only: the strip's thumbnail of the saved image has the frame colour too.
    const QRect picker = test::windowGeometry(dialog).intersected(shown.rect());
    ASSERT_FALSE(picker.isEmpty());
    QRect newest, older;
    for (int y = picker.top(); y <= picker.bottom(); ++y) {
        for (int x = picker.left(); x <= picker.right(); ++x) {
            const QRgb p = shown.pixel(x, y) | 0xFF000000;
            if (p == 0xFF123456) newest |= QRect(x, y, 1, 1);
            if (p == 0xFF654321) older |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(newest.isEmpty());
    ASSERT_FALSE(older.isEmpty());
    // 0xFF123456 was chosen last, so its swatch must lie entirely left of 0xFF654321's.
    EXPECT_LT(newest.right(), older.left()) << "the newest comes first";
    // 0xFF123456 was chosen twice; a bounding box under 30 pixels wide means it is shown once, not
    // twice.
    EXPECT_LT(newest.width(), 30) << "one swatch of it only";
    EXPECT_LT(older.width(), 30);
    // Closes the picker so the editor window can close.
    xdotool({"key", "Escape"});
    closeViewer();
}

}  // namespace
}  // namespace zentrova
