// Edits survive saving, undoing, switching documents, closing and overlapping file work.
#include "ViewerTestFixture.h"

#include "core/utils/Background.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace zentrova {
namespace {

using Persistence = ViewerDocumentPersistenceService;

using test::readAll;

// The number of marks in an image's recovery draft; -1 when there is none.
int marksInDraft(const QString& imagePath) {
    // An empty read counts as no draft, so both a missing file and a zero-byte file give -1; a
    // draft without an "elements" array makes json.at throw and fail the test.
    const QByteArray bytes = readAll(Persistence::recoveryDraftPathForImage(imagePath));
    if (bytes.isEmpty()) return -1;
    const auto json = nlohmann::json::parse(bytes.toStdString());
    int marks = 0;
    // Each comparison adds 1 for an element whose kind is "annotation" and 0 otherwise, so images
    // in the draft are skipped.
    for (const auto& element : json.at("elements")) marks += element.at("kind") == "annotation";
    return marks;
}

// Helpers that read a document's state from the outside: a second editor over the same services
// and disk, the capture under the marks, and how many marks a frame holds.
class ViewerEditSafetyTest : public test::ViewerFixture {
protected:
    // Opens the image in an editor of its own, as the next launch would.
    std::unique_ptr<ViewerBloc> reopen(const QString& path) {
        // The new editor shares the fixture's clipboard, persistence, file, settings and share
        // services, so it finds on disk exactly what the editor under test wrote there.
        auto editor = std::make_unique<ViewerBloc>(clipboard, persistence, files, settings, share);
        editor->add(ViewerStarted{path});
        // EXPECT rather than ASSERT because the helper returns a value; when loading never ends,
        // the test fails but still gets the editor back.
        EXPECT_TRUE(test::waitUntil([&] { return !editor->state().isLoading; }));
        return editor;
    }
    // The first image element in the frame is taken as the capture; a frame with no image throws
    // std::runtime_error, which fails the calling test.
    static const ImageFrameComponent& baseOf(const ViewerBloc& editor) {
        for (const auto& element : editor.state().frame->elements()) {
            if (const auto* image = std::get_if<ImageFrameComponent>(&element)) return *image;
        }
        throw std::runtime_error("no image");
    }
    // Counts only the AnnotationElement alternatives of the current frame, leaving out the capture
    // and any added images.
    static size_t marksOf(const ViewerBloc& editor) {
        return std::count_if(editor.state().frame->elements().begin(), editor.state().frame->elements().end(),
                             [](const CanvasElement& e) { return std::holds_alternative<AnnotationElement>(e); });
    }
    // Both sides of a pixel comparison go through this, so an image read back from a file and one
    // held in memory compare by pixels alone, whatever format each loaded in.
    static QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
    // The reopened document's capture holds the original pixels: no mark baked into it.
    static void expectOriginalUnder(const ViewerBloc& editor, const QImage& original) {
        ASSERT_TRUE(baseOf(editor).image);
        EXPECT_EQ(rgb(*baseOf(editor).image), original);
    }
    static void expectUntouchedCopyUnder(const ViewerBloc& editor, const QImage& original) {
        // The base must point at a copy under the assets folder, because the capture's own file is
        // overwritten by an export; the streamed path shows which file the base used when this
        // fails.
        EXPECT_TRUE(baseOf(editor).path.contains("/.zentrova/assets/")) << baseOf(editor).path.toStdString();
        expectOriginalUnder(editor, original);
    }
    // Reads the position of the mark with this id through the fixture's annotation lookup.
    QPointF at(const QString& id) const { return annotation(id).position; }
};

// A 400 x 300 capture lands at (550, 300): these rectangles lie on it.
const QPointF kFirstFrom(600, 350), kFirstTo(700, 400), kSecondFrom(800, 450), kSecondTo(900, 550);

// Two marks are placed in each case. In "undo.png" both are saved and one is undone afterwards,
// leaving 1; in "redo.png" one is undone before the save, so 1 is saved, and the redo after it
// brings the draft back to 2.
TEST_F(ViewerEditSafetyTest, UndoOrRedoAfterASaveKeepsTheUntouchedCaptureUnderTheDraft) {
    struct Case {
        const char* name;
        bool undoBeforeSave;  // else after it
        bool redoAfterSave;
        size_t marksLeft;
    };
    // Each case writes its own image file, so the second case starts with no draft or sidecar left
    // by the first.
    for (const Case& c : {Case{"undo.png", false, false, 1}, Case{"redo.png", true, true, 2}}) {
        SCOPED_TRACE(c.name);
        const QString shot = writeImage(c.name, {400, 300});
        const QImage original = rgb(QImage(shot));
        open(shot);
        place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
        place(AnnotationType::rectangle, kSecondFrom, kSecondTo);
        if (c.undoBeforeSave) bloc.add(ViewerUndoRequested{});
        bloc.add(ViewerExportRequested{});
        ASSERT_TRUE(settle());
        // This precondition proves the export wrote over the capture's file, which is what makes
        // keeping an untouched copy matter for the checks below.
        ASSERT_NE(rgb(QImage(shot)), original);  // the capture's file now holds the annotated picture
        bloc.add(c.redoAfterSave ? ViewerEvent(ViewerRedoRequested{}) : ViewerEvent(ViewerUndoRequested{}));
        // The edit after the save reaches disk only through an autosaved draft, so the test polls
        // the draft's mark count instead of the in-memory state.
        ASSERT_TRUE(test::waitUntil([&] { return marksInDraft(shot) == static_cast<int>(c.marksLeft); }));
        ASSERT_TRUE(settle());

        // A second editor opening the same path must pick up the draft over the saved sidecar and
        // still lay it over the original pixels.
        const auto reopened = reopen(shot);
        EXPECT_TRUE(reopened->state().recoveredSession);
        EXPECT_EQ(marksOf(*reopened), c.marksLeft);
        expectUntouchedCopyUnder(*reopened, original);
    }
}

// The capture is deleted before the save, so the exported picture holds only the rectangle;
// undoing the deletion must then restore a capture that was never overwritten.
TEST_F(ViewerEditSafetyTest, DeletingTheCaptureThenSavingKeepsItUntouchedForUndo) {
    const QString shot = writeImage("gone.png", {400, 300}, QColor(30, 120, 200));
    const QImage original = rgb(QImage(shot));
    const QString base = open(shot);
    place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    // The id returned by open is the capture's own element id, so this deletes the capture itself
    // and not a mark.
    bloc.add(ViewerElementDeleted{base});
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(settle());
    ASSERT_NE(rgb(QImage(shot)), original);  // the file now holds the mark alone
    bloc.add(ViewerUndoRequested{});          // the capture comes back
    // One mark in the draft shows the undo was autosaved; the restored capture is an image
    // element, so marksInDraft does not count it.
    ASSERT_TRUE(test::waitUntil([&] { return marksInDraft(shot) == 1; }));
    ASSERT_TRUE(settle());

    const auto reopened = reopen(shot);
    expectUntouchedCopyUnder(*reopened, original);
}

// The second export is queued while the first still runs, and neither may leave a draft or an
// unsaved flag behind.
TEST_F(ViewerEditSafetyTest, TwoSavesInARowLeaveNoDraftBehind) {
    const QString shot = writeImage("twice.png", {400, 300});
    open(shot);
    place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    bloc.add(ViewerExportRequested{});
    bloc.add(ViewerExportRequested{});  // pressed again while the first runs
    ASSERT_TRUE(settle());
    // Waiting past the autosave delay lets any timer armed by the edit fire; a draft written that
    // late would make the check below fail.
    test::pump(ViewerBloc::kAutoSaveDelayMs + 150);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
    EXPECT_FALSE(bloc.hasUnsavedChanges());
    EXPECT_FALSE(reopen(shot)->state().recoveredSession);
}

// The step marker is placed and the document switched before the autosave delay has run out, so
// only the switch itself can have written the first image's draft.
TEST_F(ViewerEditSafetyTest, OpeningAnotherImageWritesTheLastEditsDraftForItsOwnImage) {
    const QString first = writeImage("first.png", {400, 300});
    const QString second = writeImage("second.png", {200, 100});
    open(first);
    place(AnnotationType::stepMarker, {600, 350});
    open(second);  // well within the autosave delay
    EXPECT_EQ(bloc.imagePath(), second);
    EXPECT_EQ(marksInDraft(first), 1);
    test::pump(ViewerBloc::kAutoSaveDelayMs + 150);
    // After the delay the second image still has no draft: the pending autosave belonged to the
    // first image and must not land on the second.
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(second)));
    EXPECT_FALSE(reopen(second)->state().recoveredSession);
    EXPECT_TRUE(reopen(first)->state().recoveredSession);

    // Opening the image shown once more, as a click on its own tile does, keeps the edit too.
    place(AnnotationType::stepMarker, {700, 350});
    // Opening the path already shown does not reload from disk: the capture plus the new marker
    // make 2 elements, and the session still counts as recovered.
    open(second);
    EXPECT_TRUE(s().recoveredSession);
    EXPECT_EQ(elements().size(), 2u);
}

TEST_F(ViewerEditSafetyTest, EditsWhoseDraftCannotBeWrittenKeepTheDocumentOnceWhenAnotherOpens) {
    const QString first = writeImage("first.png", {400, 300});
    const QString second = writeImage("second.png", {200, 100});
    open(first);
    place(AnnotationType::stepMarker, {600, 350});
    // The drafts' folder cannot be made: a file stands where it goes.
    const QString recovery = QFileInfo(Persistence::recoveryDraftPathForImage(first)).absolutePath();
    // The recovery folder is removed, its parent made, and an empty file created at the folder's
    // own path, so creating the folder for the draft must fail.
    QDir(recovery).removeRecursively();
    QDir().mkpath(QFileInfo(recovery).absolutePath());
    QFile blocker(recovery);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // With the draft unwritable the switch is refused and the unsaved edit stays on screen, with
    // an error message for the user.
    open(second);
    EXPECT_EQ(bloc.imagePath(), first) << "the unsaved edit stays on screen";
    EXPECT_EQ(elements().size(), 2u);
    ASSERT_TRUE(s().errorMessage.has_value());
    EXPECT_TRUE(s().errorMessage->startsWith("Error al guardar borrador: ")) << s().errorMessage->toStdString();

    // The first refusal already reported the error, so a repeated request goes through even though
    // the draft was never written.
    open(second);  // asked again: the user has been told
    EXPECT_EQ(bloc.imagePath(), second);
}

// "folder()/./shot.png" names the same file through another path; the editor must treat it as the
// document already shown and not as a new one.
TEST_F(ViewerEditSafetyTest, TheImageShownOpenedUnderAnotherSpellingKeepsItsLastEdit) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    place(AnnotationType::stepMarker, {600, 350});
    open(folder() + "/./shot.png");  // within the autosave delay
    // Two elements, the capture and the marker, show the pending edit carried over instead of a
    // fresh load from the sidecar.
    EXPECT_EQ(elements().size(), 2u);
    EXPECT_TRUE(s().recoveredSession);
    // Saved, the capture under the mark is kept untouched beside it.
    EXPECT_EQ(bloc.imagePath(), shot) << "the document keeps the spelling its files use";
    const QImage original = rgb(QImage(shot));
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(settle());
    const auto reopened = reopen(shot);
    expectUntouchedCopyUnder(*reopened, original);
}

// As in the deletion test above, except that the undo arrives while the export is still running
// instead of after it has finished.
TEST_F(ViewerEditSafetyTest, AnUndoWhileTheSaveRunsKeepsTheUntouchedCapture) {
    const QString shot = writeImage("during.png", {400, 300}, QColor(30, 120, 200));
    const QImage original = rgb(QImage(shot));
    const QString base = open(shot);
    place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    bloc.add(ViewerElementDeleted{base});
    bloc.add(ViewerExportRequested{});
    // The save has taken the frame without the capture; the undo afterwards restores it, and the
    // later draft must keep the original pixels under the mark.
    bloc.add(ViewerUndoRequested{});  // the capture comes back while the save runs
    ASSERT_TRUE(settle());
    test::pump(ViewerBloc::kAutoSaveDelayMs + 150);
    ASSERT_TRUE(settle());
    // Settling, then waiting out the autosave delay and settling again, lets the post-save draft
    // finish before it is counted.
    ASSERT_EQ(marksInDraft(shot), 1);
    const auto reopened = reopen(shot);
    expectOriginalUnder(*reopened, original);
}

// The second rectangle is started and dragged but not finished when the export is requested, so
// the saved sidecar must hold the first rectangle only.
TEST_F(ViewerEditSafetyTest, ASaveLeavesOutTheMarkStillBeingDrawn) {
    const QString shot = writeImage("drawing.png", {400, 300});
    open(shot);
    place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    bloc.add(ViewerToolChanged{AnnotationType::rectangle});
    bloc.add(ViewerAnnotationStarted{kSecondFrom});
    bloc.add(ViewerAnnotationUpdated{kSecondTo});
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(settle());
    // Reads the saved sidecar straight through the persistence service, bypassing the editor's
    // in-memory frame.
    const FramePtr sidecar = test::await(persistence.loadFrameResultForImage({}, shot)).frame;
    EXPECT_EQ(std::count_if(sidecar->elements().begin(), sidecar->elements().end(),
                            [](const CanvasElement& e) { return std::holds_alternative<AnnotationElement>(e); }),
              1);
    bloc.add(ViewerAnnotationFinished{});
    // Finishing the stroke after the save still commits it, so the editor ends with both
    // rectangles even though the sidecar has one.
    EXPECT_EQ(marksOf(bloc), 2u) << "the stroke goes on after the save";
}

// Each pass starts a gesture on the first image, drawing a rectangle or moving the capture, then
// opens the second image before the gesture ends.
TEST_F(ViewerEditSafetyTest, OpeningAnotherImageEndsTheGestureUnderWay) {
    const QString first = writeImage("first.png", {400, 300});
    const QString second = writeImage("second.png", {200, 100});
    for (const bool drawing : {true, false}) {
        SCOPED_TRACE(drawing ? "drawing" : "moving");
        const QString base = open(first);
        if (drawing) {
            bloc.add(ViewerToolChanged{AnnotationType::rectangle});
            bloc.add(ViewerAnnotationStarted{kFirstFrom});
            bloc.add(ViewerAnnotationUpdated{kFirstTo});
        } else {
            bloc.add(ViewerInteractionStarted{});
            // The moved element is the capture itself, inside an interaction that stays open until
            // after the switch.
            bloc.add(ViewerElementMoved{base, QPointF(500, 250)});
        }
        open(second);
        if (drawing) {
            // These events arrive after the switch and must be dropped: the second document keeps
            // only its own capture and an empty undo history.
            bloc.add(ViewerAnnotationUpdated{kSecondTo});
            bloc.add(ViewerAnnotationFinished{});
        } else {
            bloc.add(ViewerInteractionFinished{});
        }
        EXPECT_FALSE(s().isDrawing);
        EXPECT_TRUE(s().undoStack.empty());  // nothing of the first document reaches the second's history
        ASSERT_EQ(elements().size(), 1u);
        EXPECT_EQ(std::get<ImageFrameComponent>(elements().front()).path, second);
    }
}

// Undo during a drag must first discard the rectangle being drawn, then undo the last committed
// mark, and the drag's remaining events must change nothing.
TEST_F(ViewerEditSafetyTest, UndoDuringADrawingDragDropsTheMarkBeingDrawnThenUndoes) {
    open(writeImage("shot.png", {400, 300}));
    const QString first = place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    const AnnotationElement firstMark = annotation(first);
    place(AnnotationType::rectangle, {750, 350}, QPointF(800, 400));
    const FramePtr beforeDrag = s().frame;
    bloc.add(ViewerAnnotationStarted{kSecondFrom});
    bloc.add(ViewerAnnotationUpdated{kSecondTo});

    // The undo ends the drawing and removes the second placed mark, leaving the capture and the
    // first mark.
    bloc.add(ViewerUndoRequested{});
    EXPECT_FALSE(s().isDrawing);
    ASSERT_EQ(elements().size(), 2u);  // the capture and the first mark
    // The drag goes on after the undo; these events must not reach the first mark, whose end point
    // and points are compared below.
    bloc.add(ViewerAnnotationUpdated{QPointF(900, 580)});
    bloc.add(ViewerAnnotationFinished{});
    EXPECT_EQ(annotation(first).endPosition, firstMark.endPosition);  // the committed mark is not edited
    EXPECT_EQ(annotation(first).points, firstMark.points);
    // One placement remains on the undo stack, so each place call pushed exactly one step and the
    // cancelled drag pushed none.
    EXPECT_EQ(s().undoStack.size(), 1u);
    bloc.add(ViewerRedoRequested{});
    // Redo restores the frame from before the drag, holding the second placed mark but nothing of
    // the rectangle that was being drawn.
    EXPECT_EQ(s().frame, beforeDrag);  // the mark being drawn is gone for good
}

// The selection-tool counterpart of the drawing case: undo mid-drag discards the partial move,
// undoes the second mark, and the drag's remaining moves are ignored.
TEST_F(ViewerEditSafetyTest, UndoDuringAMoveDropsTheMoveThenUndoesAndTheRestOfTheDragMovesNothing) {
    open(writeImage("shot.png", {400, 300}));
    const QString first = place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    const QPointF firstAt = at(first);
    place(AnnotationType::rectangle, kSecondFrom, kSecondTo);
    const FramePtr beforeDrag = s().frame;
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerInteractionStarted{});
    bloc.add(ViewerElementMoved{first, firstAt + QPointF(40, 20)});
    ASSERT_NE(at(first), firstAt);

    bloc.add(ViewerUndoRequested{});
    ASSERT_EQ(elements().size(), 2u);  // the second mark is undone
    EXPECT_EQ(at(first), firstAt);     // and the move is dropped
    bloc.add(ViewerElementMoved{first, firstAt + QPointF(60, 30)});
    bloc.add(ViewerInteractionFinished{});
    EXPECT_EQ(at(first), firstAt);
    EXPECT_EQ(s().undoStack.size(), 1u);
    ASSERT_EQ(s().redoStack.size(), 1u);
    // The only redo step is the frame with both marks from before the drag, so the dropped move
    // left no step of its own.
    EXPECT_EQ(s().redoStack.back(), beforeDrag);

    // The next drag moves again.
    bloc.add(ViewerInteractionStarted{});
    // A fresh ViewerInteractionStarted begins a new drag, and moves apply again once it has begun.
    bloc.add(ViewerElementMoved{first, firstAt + QPointF(10, 10)});
    bloc.add(ViewerInteractionFinished{});
    EXPECT_NE(at(first), firstAt);
}

// Run at three zooms, so the single-step grouping cannot depend on the zoom; each pass names its
// file from the zoom, such as "shot-2.png" or "shot-0.5.png", and opens a new document.
TEST_F(ViewerEditSafetyTest, ADragThatMovesIsOneUndoStepAndANewEditEmptiesRedo) {
    for (const double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        const QString base = open(writeImage(QStringLiteral("shot-%1.png").arg(zoom), {400, 300}));
        bloc.add(ViewerZoomChanged{zoom});
        const QString mark = place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
        bloc.add(ViewerToolChanged{AnnotationType::selection});
        const FramePtr beforeDrag = s().frame;
        const size_t steps = s().undoStack.size();
        const QPointF markAt = at(mark), baseAt = image(base).position;
        bloc.add(ViewerInteractionStarted{});
        // Five moves of the mark, (8, 4) to (40, 20) from its start, plus one move of the capture,
        // all inside one interaction, must add exactly one undo step.
        for (int i = 1; i <= 5; ++i) bloc.add(ViewerElementMoved{mark, markAt + QPointF(8 * i, 4 * i)});
        bloc.add(ViewerElementMoved{base, baseAt + QPointF(-30, -20)});
        bloc.add(ViewerInteractionFinished{});
        ASSERT_NE(s().frame, beforeDrag);
        EXPECT_EQ(s().undoStack.size(), steps + 1);

        bloc.add(ViewerUndoRequested{});
        EXPECT_EQ(s().frame, beforeDrag);
        EXPECT_EQ(s().redoStack.size(), 1u);
        // Placing a new mark after the undo is a new edit and must empty the redo stack.
        place(AnnotationType::stepMarker, {900, 550});
        EXPECT_TRUE(s().redoStack.empty());
    }
}

TEST_F(ViewerEditSafetyTest, TheImageAskedForLastIsShownWhateverLoadFinishesFirst) {
    // The first image is on a slow disk: its load waits until the test lets its read end.
    const QString slow = writeImage("slow.png", {400, 300});
    // The fake file service holds back the read of this path until release is called with its
    // bytes.
    files.hold(slow);
    const QString fast = writeImage("fast.png", {200, 100});
    bloc.add(ViewerStarted{slow});
    bloc.add(ViewerStarted{fast});
    // The wait runs while the slow read is still held, so the fast image must finish loading
    // without depending on the slow one.
    const bool fastShown = test::waitUntil([&] { return !s().isLoading; });
    files.release(slow, readAll(slow));
    // Waiting for the pool lets the released read finish on its worker; the pump afterwards lets
    // its result reach the editor, which must discard it.
    async::backgroundPool()->waitForDone();
    test::pump(100);  // the slow load's handler resumes from the event loop
    EXPECT_TRUE(fastShown);
    EXPECT_FALSE(s().isLoading);
    EXPECT_EQ(bloc.imagePath(), fast);
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(std::get<ImageFrameComponent>(elements().front()).path, fast);
}

// An image insertion still reading when another document opens must not be added to the new
// document once its read ends.
TEST_F(ViewerEditSafetyTest, AnImageStillBeingReadWhenAnotherDocumentOpensIsNotAddedToIt) {
    const QString first = writeImage("first.png", {400, 300});
    const QString second = writeImage("second.png", {200, 100});
    open(first);
    // The picture to add is on a slow disk: its read waits until the test lets it end.
    const QString slow = writeImage("slow-insert.png", {60, 40});
    files.hold(slow);
    bloc.add(ViewerImageAdded{.imagePath = slow});
    bloc.add(ViewerStarted{second});
    // The second document has to be fully shown while the inserted picture's read is still held,
    // so the stale result can only arrive afterwards.
    const bool secondShown = test::waitUntil([&] { return bloc.imagePath() == second && !s().isLoading; });
    files.release(slow, readAll(slow));
    ASSERT_TRUE(secondShown);
    async::backgroundPool()->waitForDone();
    test::pump(100);
    // Only the second capture is present and the undo stack is empty, so the late insertion added
    // neither an element nor a history step.
    ASSERT_EQ(elements().size(), 1u) << "the second document holds its own capture only";
    EXPECT_EQ(std::get<ImageFrameComponent>(elements().front()).path, second);
    EXPECT_TRUE(s().undoStack.empty());
}

TEST_F(ViewerEditSafetyTest, EditsMadeDuringASaveSurviveAClose) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QImage original = rgb(QImage(shot));
    open(shot);
    place(AnnotationType::rectangle, kFirstFrom, kFirstTo);
    bloc.add(ViewerExportRequested{});
    // The export sets isAutoSaving as soon as it is requested, which proves the next edit is made
    // while the save is running.
    ASSERT_TRUE(s().isAutoSaving);
    place(AnnotationType::stepMarker, {800, 500});
    // Closing waits for the save in flight; the marker placed during it must still reach the
    // draft.
    test::await(bloc.close());
    ASSERT_TRUE(test::waitUntil([&] { return !s().isAutoSaving; }));
    // The draft holds both marks: the rectangle that was saved and the marker added during the
    // save.
    EXPECT_EQ(marksInDraft(shot), 2);

    const auto reopened = reopen(shot);
    EXPECT_TRUE(reopened->state().recoveredSession);
    EXPECT_EQ(marksOf(*reopened), 2u);
    expectOriginalUnder(*reopened, original);
}

TEST_F(ViewerEditSafetyTest, DraftsAreWrittenBesideTheEditorOneAtATimeTheLastFrameLast) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    // What the draft holds each time a write ends.
    auto seen = std::make_shared<std::vector<int>>();
    auto saving = std::make_shared<bool>(false);
    // The handler records the draft's mark count each time isAutoSaving goes from true to false,
    // which is when one write has ended; the shared pointers keep the record alive inside the
    // connection.
    QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [this, shot, seen, saving] {
        if (*saving && !s().isAutoSaving) seen->push_back(marksInDraft(shot));
        *saving = s().isAutoSaving;
    });
    for (int i = 0; i < 3; ++i) {
        place(AnnotationType::stepMarker, {600.0 + 50 * i, 350});
        bloc.add(ViewerAutoSaveRequested{});
        if (i == 0) {
            ASSERT_TRUE(s().isAutoSaving);  // the write runs on a worker: the editor goes on
        }
    }
    // Waits for a write that saw all 3 markers, the last frame asked for.
    ASSERT_TRUE(test::waitUntil([&] { return !seen->empty() && seen->back() == 3; }));
    test::pump(ViewerBloc::kAutoSaveDelayMs + 150);
    EXPECT_EQ(marksInDraft(shot), 3);
    // At least 2 writes are expected: the first one, then the one that combines the requests made
    // while it ran.
    ASSERT_GE(seen->size(), 2u);
    EXPECT_EQ(seen->front(), 1);  // the first write has the frame it was asked for
    // The two requests made during it are one write, of the latest frame.
    EXPECT_EQ(std::count(seen->begin(), seen->end(), 2), 0) << ::testing::PrintToString(*seen);
}

// A draft write is already running when the export is requested; the export must finish after it
// and remove the draft it wrote.
TEST_F(ViewerEditSafetyTest, ASaveRemovesTheDraftAfterTheDraftWriteUnderWay) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    place(AnnotationType::stepMarker, {600, 350});
    bloc.add(ViewerAutoSaveRequested{});
    bloc.add(ViewerExportRequested{});
    // The autosave path appears in the state only after the save has run, so this waits for the
    // export.
    ASSERT_TRUE(test::waitUntil([&] { return s().autoSavePath.has_value(); }));
    test::pump(ViewerBloc::kAutoSaveDelayMs + 150);
    EXPECT_FALSE(s().errorMessage);
    // After the delay the sidecar exists, the draft does not, and no error was reported, so
    // removing the draft came after the draft write and not before it.
    EXPECT_TRUE(QFileInfo::exists(Persistence::sidecarPathForImage(shot)));
    EXPECT_FALSE(QFileInfo::exists(Persistence::recoveryDraftPathForImage(shot)));
    EXPECT_FALSE(reopen(shot)->state().recoveredSession);
}

}  // namespace
}  // namespace zentrova
