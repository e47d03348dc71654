/*
 * Checks ViewerState's defaults, how copyWith merges a set of optional changes, and how states and
 * viewer events compare. Each field passed to copyWith replaces the current value, and each one
 * left out is kept. A clear flag empties its field even when a new value for that field is passed
 * in the same call. States compare their frames by pointer, not by content.
 */
#include "features/viewer/presentation/ViewerEvent.h"
#include "features/viewer/presentation/ViewerState.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

TEST(ViewerState, StartsWithItsDefaults) {
    const ViewerState s;
    EXPECT_EQ(s.frame->canvasSize(), QSizeF(1920, 1080));
    EXPECT_TRUE(s.frame->elements().empty());
    EXPECT_EQ(s.frame->backgroundColor(), 0xFF111111u);
    EXPECT_EQ(s.activeTool, AnnotationType::selection);
    // EXPECT_EQ on a double compares exactly, so the default must be the literal 0.28 and not a
    // computed value.
    EXPECT_EQ(s.activeOpacity, 0.28);
    EXPECT_EQ(s.activeTextHighlightColor, 0xFFFFF59Du);
    EXPECT_EQ(s.activeTextPanelAlignment, ViewerTextPanelAlignment::justify);
    // No element is selected at start: the optional id is empty.
    EXPECT_FALSE(s.selectedElementId);
}

TEST(ViewerState, ClearFlagsWinOverValues) {
    const ViewerState s = ViewerState().copyWith({.recentProjectPath = QStringLiteral("/qa"),
                                                  .selectedElementId = QStringLiteral("x"),
                                                  .autoSavePath = QStringLiteral("/qa/a.png"),
                                                  .recoveredSession = true,
                                                  .errorMessage = QStringLiteral("fallo")});
    EXPECT_EQ(s.selectedElementId, QStringLiteral("x"));
    // Every clear flag is set next to a new value for the same field, so the expectations below
    // show that the flag wins and "/other", "y", "/b.png" and "otro" are all dropped.
    const ViewerState cleared = s.copyWith({.recentProjectPath = QStringLiteral("/other"),
                                            .selectedElementId = QStringLiteral("y"),
                                            .autoSavePath = QStringLiteral("/b.png"),
                                            .recoveredSession = true,
                                            .errorMessage = QStringLiteral("otro"),
                                            .clearAutoSavePath = true,
                                            .clearErrorMessage = true,
                                            .clearRecentProjectPath = true,
                                            .clearRecoveredSession = true,
                                            .clearSelectedElement = true});
    EXPECT_FALSE(cleared.selectedElementId);
    EXPECT_FALSE(cleared.recoveredSession);
    EXPECT_FALSE(cleared.autoSavePath);
    EXPECT_FALSE(cleared.errorMessage);
    EXPECT_FALSE(cleared.recentProjectPath);
    // An empty change set must give back an equal state, so operator== has to cover every field.
    EXPECT_EQ(s.copyWith({}), s);  // nothing given: everything kept
}

TEST(ViewerState, FramesCompareByIdentity) {
    const ViewerState s;
    // Copying the frame with nothing changed gives a new frame with the same content, and the
    // state still differs because frames compare by identity.
    const ViewerState sameContent = s.copyWith({.frame = s.frame->copyWith(std::nullopt, std::nullopt)});
    EXPECT_NE(s, sameContent);
    // Passing the very same frame pointer keeps the state equal.
    EXPECT_EQ(s, s.copyWith({.frame = s.frame}));
}

TEST(ViewerEvents, CompareByTheirFields) {
    // Events compare by which alternative they hold and then by that alternative's fields, so the
    // same zoom is equal and 1.5 against 2 is not.
    EXPECT_EQ(ViewerEvent(ViewerZoomChanged{1.5}), ViewerEvent(ViewerZoomChanged{1.5}));
    EXPECT_NE(ViewerEvent(ViewerZoomChanged{1.5}), ViewerEvent(ViewerZoomChanged{2}));
    EXPECT_EQ(ViewerEvent(ViewerUndoRequested{}), ViewerEvent(ViewerUndoRequested{}));
    EXPECT_NE(ViewerEvent(ViewerUndoRequested{}), ViewerEvent(ViewerRedoRequested{}));
    const ViewerStarted started{QStringLiteral("/qa/a.png")};
    // This is the same border colour that the fixture's frameAt gives image styles.
    EXPECT_EQ(started.frameBorderColor, 0x33000000u);
}

}  // namespace
}  // namespace zentrova
