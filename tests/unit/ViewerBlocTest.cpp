/*
 * Unit tests that drive ViewerBloc by adding events in the order a user's gestures would send
 * them. After each event they check the frame's elements, the undo stack, the active tool, the
 * selection and the step-marker counter. The fixture's drawWith replays a whole drag with one
 * tool, so tests can build frames of several marks before trying restacking, deletion or undo. One
 * test calls the static step-number inference on frames built directly, without the bloc. Every
 * check reads state right after add returns, so the tests rely on each event being handled before
 * the next line.
 */
#include "ViewerTestFixture.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

class ViewerBlocTest : public test::ViewerFixture {
protected:
    // The tool change goes first so the start is read with the chosen tool. The start, a single
    // update and the finish then make one finished mark.
    void drawWith(AnnotationType tool, QPointF from, QPointF to) {
        bloc.add(ViewerToolChanged{tool});
        bloc.add(ViewerAnnotationStarted{from});
        bloc.add(ViewerAnnotationUpdated{to});
        bloc.add(ViewerAnnotationFinished{});
    }
};

// Texts that are not positive integers are skipped. {"1","2","x"} has a highest of 2 and gives 3,
// while {"-4"} and an empty frame both give 1.
TEST(StepMarkers, NextNumberFollowsTheHighestIntegerText) {
    const auto frameWith = [](std::vector<QString> texts) {
        std::vector<CanvasElement> elements;
        for (const auto& t : texts) {
            AnnotationElement a;
            a.type = AnnotationType::stepMarker;
            a.text = t;
            elements.push_back(a);
        }
        // A 100 by 100 frame holding only step markers with the given texts.
        return FrameState::create({100, 100}, elements, 0);
    };
    EXPECT_EQ(ViewerBloc::inferNextStepMarkerNumber(*frameWith({"1", "2", "x"})), 3);
    EXPECT_EQ(ViewerBloc::inferNextStepMarkerNumber(*frameWith({"-4"})), 1);
    EXPECT_EQ(ViewerBloc::inferNextStepMarkerNumber(*frameWith({})), 1);
}

TEST_F(ViewerBlocTest, APencilDragIsOneMarkAndOneUndoStep) {
    bloc.add(ViewerToolChanged{AnnotationType::pencil});
    bloc.add(ViewerAnnotationStarted{QPointF(10, 10)});
    EXPECT_TRUE(s().isDrawing);
    // 50 updates plus the start point make the 51 points checked below, all kept in one element.
    for (int i = 1; i <= 50; ++i) bloc.add(ViewerAnnotationUpdated{QPointF(10 + i, 10 + i)});
    bloc.add(ViewerAnnotationFinished{});
    EXPECT_FALSE(s().isDrawing);
    ASSERT_EQ(s().frame->elements().size(), 1u);
    EXPECT_EQ(last().points.size(), 51u);
    EXPECT_EQ(last().endPosition, QPointF(10, 10));  // a pencil keeps its start point there
    EXPECT_EQ(s().undoStack.size(), 1u);
    // The undo entry is the frame as it was before the drag, which was empty.
    EXPECT_TRUE(s().undoStack.front()->elements().empty());
    EXPECT_TRUE(bloc.hasUnsavedChanges());
    bloc.add(ViewerAnnotationUpdated{QPointF(1, 1)});  // not drawing: ignored
    EXPECT_EQ(last().points.size(), 51u);
}

TEST_F(ViewerBlocTest, MarkersAdvanceAndUndoSetsTheCounterBack) {
    bloc.add(ViewerToolChanged{AnnotationType::stepMarker});
    bloc.add(ViewerAnnotationStarted{QPointF(100, 100)});
    // With the step-marker tool each start places a marker at once and opens no drag. The second
    // tap gets "2" and moves the counter to 3.
    bloc.add(ViewerAnnotationStarted{QPointF(200, 100)});
    EXPECT_FALSE(s().isDrawing);
    EXPECT_EQ(last().text, "2");
    EXPECT_EQ(last().coordinateSpace, AnnotationCoordinateSpace::workspace);
    EXPECT_EQ(s().activeStepMarkerNext, 3);
    // Undo removes marker "2" and sets the counter back to 2, one past the remaining "1". It also
    // clears the selection, and redo restores both the marker and the 3.
    bloc.add(ViewerUndoRequested{});
    EXPECT_EQ(s().activeStepMarkerNext, 2);
    EXPECT_FALSE(s().selectedElementId);
    bloc.add(ViewerRedoRequested{});
    EXPECT_EQ(s().activeStepMarkerNext, 3);
    EXPECT_EQ(s().frame->elements().size(), 2u);
    // The reset sets the counter to 1 even while markers "1" and "2" are on the frame.
    bloc.add(ViewerStepMarkerResetRequested{});
    EXPECT_EQ(s().activeStepMarkerNext, 1);
}

TEST_F(ViewerBlocTest, TapToolsDoNotDrawAndTextsReturnToSelection) {
    bloc.add(ViewerToolChanged{AnnotationType::text});
    // A tap with the text tool adds nothing itself. The text arrives later through ViewerTextAdded
    // with its position.
    bloc.add(ViewerAnnotationStarted{QPointF(10, 10)});
    EXPECT_TRUE(s().frame->elements().empty());
    // Text made only of spaces is dropped. Other text is trimmed at both ends, so "  Paso 1 "
    // becomes "Paso 1", and the new mark ends up selected under the selection tool.
    bloc.add(ViewerTextAdded{QPointF(10, 10), QStringLiteral("   ")});
    EXPECT_TRUE(s().frame->elements().empty());
    bloc.add(ViewerTextAdded{QPointF(10, 10), QStringLiteral("  Paso 1 ")});
    EXPECT_EQ(last().text, "Paso 1");
    EXPECT_EQ(last().type, AnnotationType::text);
    EXPECT_EQ(s().activeTool, AnnotationType::selection);
    EXPECT_EQ(s().selectedElementId, last().id);
    bloc.add(ViewerToolChanged{AnnotationType::commentBubble});
    EXPECT_FALSE(s().selectedElementId);  // another tool drops the selection
    // The same event now yields a comment bubble, so the element's type follows the active tool.
    bloc.add(ViewerTextAdded{QPointF(30, 30), QStringLiteral("ojo")});
    EXPECT_EQ(last().type, AnnotationType::commentBubble);
}

TEST_F(ViewerBlocTest, StyleChangesReachTheSelectedMarkWithAnUndoStep) {
    // With nothing selected, the change only sets the value used for new marks and adds no undo
    // step.
    bloc.add(ViewerPropertiesChanged{.color = 0xFF00FF00});
    EXPECT_EQ(s().activeColor, 0xFF00FF00u);
    EXPECT_TRUE(s().undoStack.empty());
    bloc.add(ViewerTextAdded{QPointF(10, 10), QStringLiteral("hola")});
    const size_t steps = s().undoStack.size();
    // With the text selected, colour and size go onto the mark and the highlight onto the active
    // value, all in one undo step.
    bloc.add(ViewerPropertiesChanged{.color = 0xFF0000FF, .textSize = 31, .highlightColor = 0xFF123456});
    EXPECT_EQ(last().color, 0xFF0000FFu);
    EXPECT_EQ(last().textSize, 31);
    EXPECT_EQ(s().activeTextHighlightColor, 0xFF123456u);
    EXPECT_EQ(s().undoStack.size(), steps + 1);
}

TEST_F(ViewerBlocTest, ZoomIsClampedAndTinyChangesIgnored) {
    // 5 is clamped to the 3.0 maximum.
    bloc.add(ViewerZoomChanged{5});
    EXPECT_EQ(s().canvasZoom, 3.0);
    int published = 0;
    // Counting stateChanged signals shows whether any new state is published.
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++published; });
    // This differs from the stored 3.0 by 0.0005, a change the bloc does not publish.
    bloc.add(ViewerZoomChanged{2.9995});
    EXPECT_EQ(published, 0);
}

TEST_F(ViewerBlocTest, APanelOpensAtThePointerPushedBackInside) {
    // The panel is 380 wide and 220 high. Opening at x 1900 it would pass the 1920 edge, so it is
    // pushed left to 1540, while y 100 stays.
    bloc.add(ViewerRichTextPanelAdded{QPointF(1900, 100)});
    const auto& panel = last();
    EXPECT_EQ(panel.type, AnnotationType::richTextPanel);
    EXPECT_EQ(panel.position, QPointF(1540, 100));
    EXPECT_EQ(panel.endPosition, QPointF(1920, 320));  // its right edge on the canvas edge
    EXPECT_EQ(panel.richTextDelta, AnnotationElement::emptyRichTextDelta());
}

TEST_F(ViewerBlocTest, ADragIsOneUndoStepOnlyWhenSomethingChanged) {
    drawWith(AnnotationType::rectangle, {10, 10}, {50, 50});
    const size_t steps = s().undoStack.size();
    // A start and finish with no move or resize between them leave the undo stack as it was.
    bloc.add(ViewerInteractionStarted{});
    bloc.add(ViewerInteractionFinished{});
    EXPECT_EQ(s().undoStack.size(), steps);
    // An id that is not on the frame clears the selection.
    bloc.add(ViewerElementSelected{QStringLiteral("missing")});
    EXPECT_FALSE(s().selectedElementId);
}

TEST_F(ViewerBlocTest, RestackingStaysWithinTheKindAndStopsAtItsEnds) {
    drawWith(AnnotationType::rectangle, {10, 10}, {50, 50});
    drawWith(AnnotationType::circle, {60, 60}, {90, 90});
    const QString back = elementId(s().frame->elements()[0]);
    const QString front = elementId(s().frame->elements()[1]);
    const size_t steps = s().undoStack.size();
    // Moving toward the front when already at that end adds no step. Moving back swaps the two,
    // gives the moved mark z 0, adds one step and selects it.
    bloc.add(ViewerElementZOrderChanged{front, true});  // already in front
    EXPECT_EQ(s().undoStack.size(), steps);
    bloc.add(ViewerElementZOrderChanged{front, false});
    EXPECT_EQ(elementId(s().frame->elements()[0]), front);
    EXPECT_EQ(elementId(s().frame->elements()[1]), back);
    EXPECT_EQ(elementZ(s().frame->elements()[0]), 0);
    EXPECT_EQ(s().undoStack.size(), steps + 1);
    EXPECT_EQ(s().selectedElementId, front);
}

TEST_F(ViewerBlocTest, DeletingAMarkRemovesOnlyIt) {
    drawWith(AnnotationType::arrow, {10, 10}, {50, 50});
    drawWith(AnnotationType::arrow, {60, 60}, {90, 90});
    // The arrow drawn second sits at index 1. Deleting it clears the selection, and undo brings it
    // back.
    const QString gone = elementId(s().frame->elements()[1]);
    bloc.add(ViewerElementSelected{gone});
    bloc.add(ViewerElementDeleted{gone});
    ASSERT_EQ(s().frame->elements().size(), 1u);
    EXPECT_FALSE(s().selectedElementId);
    bloc.add(ViewerUndoRequested{});
    EXPECT_EQ(s().frame->elements().size(), 2u);
}

TEST_F(ViewerBlocTest, TextEditsOfTheSelectedMark) {
    bloc.add(ViewerToolChanged{AnnotationType::stepMarker});
    bloc.add(ViewerAnnotationStarted{QPointF(100, 100)});
    const size_t steps = s().undoStack.size();
    // Only spaces and line breaks: nothing changes, not even the undo stack.
    bloc.add(ViewerSelectedElementTextUpdated{QStringLiteral(" \r\n ")});
    EXPECT_EQ(s().undoStack.size(), steps);
    // "\r\n" becomes "\n" while the trailing space is kept.
    bloc.add(ViewerSelectedElementTextUpdated{QStringLiteral("A\r\nB ")});
    EXPECT_EQ(last().text, "A\nB ");
    EXPECT_EQ(s().activeStepMarkerNext, 2);  // editing a marker's text keeps the counter

    // The new panel is selected, so the following updates of the selected element reach it.
    bloc.add(ViewerRichTextPanelAdded{QPointF(300, 300)});
    const size_t panelSteps = s().undoStack.size();
    // The plain text "Hola\r\n  " is stored trimmed as "Hola", while the delta is stored exactly
    // as given.
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola\r\n  "), QStringLiteral(R"([{"insert":"Hola\n"}])")});
    EXPECT_EQ(last().text, "Hola");
    EXPECT_EQ(last().richTextDelta, QStringLiteral(R"([{"insert":"Hola\n"}])"));
    // A run of typing is one step: its first change opens it, the next ones join it, and a
    // repeat of what the panel holds changes nothing at all.
    EXPECT_EQ(s().undoStack.size(), panelSteps + 1);
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola m"), QStringLiteral(R"([{"insert":"Hola m\n"}])")});
    EXPECT_EQ(s().undoStack.size(), panelSteps + 1);
    // The identical update below must leave this very frame object in place.
    const FramePtr typed = s().frame;
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola m"), QStringLiteral(R"([{"insert":"Hola m\n"}])")});
    EXPECT_EQ(s().frame, typed);
    // Anything else changing the document ends the run; a formatting command opens a step.
    bloc.add(ViewerPropertiesChanged{.textSize = 30});
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola mu"), QStringLiteral(R"([{"insert":"Hola mu\n"}])")});
    // The size change is step 2, and the typing after it opens step 3.
    EXPECT_EQ(s().undoStack.size(), panelSteps + 3);
    bloc.add(ViewerSelectedElementRichTextUpdated{
        QStringLiteral("Hola mu"), QStringLiteral(R"([{"attributes":{"bold":true},"insert":"Hola mu"},{"insert":"\n"}])"),
        true});
    // The trailing true opens step 4 even though the plain text is unchanged.
    EXPECT_EQ(s().undoStack.size(), panelSteps + 4);
    // A value for new marks that leaves the panel as it is (a highlight colour the editor
    // applies to words itself) is no step.
    bloc.add(ViewerPropertiesChanged{.highlightColor = 0xFFFFEB3B});
    EXPECT_EQ(s().undoStack.size(), panelSteps + 4);
    EXPECT_EQ(s().activeTextHighlightColor, 0xFFFFEB3Bu);
    // Typing while a slider is held is not part of the slider's step, and typing after an
    // undo and a redo does not join the step redone.
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola mun"), QStringLiteral(R"([{"insert":"Hola mun\n"}])")});
    bloc.add(ViewerPropertyGestureStarted{});
    // Typing while the slider is held opens step 5, and the slider's size change becomes step 6.
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola mund"), QStringLiteral(R"([{"insert":"Hola mund\n"}])")});
    bloc.add(ViewerPropertiesChanged{.textSize = 44});
    bloc.add(ViewerPropertyGestureFinished{});
    EXPECT_EQ(s().undoStack.size(), panelSteps + 6);  // "Hola mun" went on from the last change
    const QString panel = *s().selectedElementId;
    bloc.add(ViewerUndoRequested{});
    bloc.add(ViewerRedoRequested{});
    bloc.add(ViewerElementSelected{panel});
    // After an undo, a redo and reselecting the panel, "Hola mundo" opens step 7.
    bloc.add(ViewerSelectedElementRichTextUpdated{QStringLiteral("Hola mundo"), QStringLiteral(R"([{"insert":"Hola mundo\n"}])")});
    EXPECT_EQ(s().undoStack.size(), panelSteps + 7);
    bloc.add(ViewerUndoRequested{});
    // Undoing it shows "Hola mund" at size 44, so step 6's size survived the undo and redo.
    EXPECT_EQ(last().text, "Hola mund");
    EXPECT_EQ(last().textSize, 44);
}

}  // namespace
}  // namespace zentrova
