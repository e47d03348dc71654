/*
 * Builds a new state from an old one and a Changes value, keeping each field that the Changes
 * leave empty. Plain fields take a given value as it is. Optional fields can also be emptied
 * through their clear flag, and that flag wins over a value given in the same call.
 * recoveredSession is a plain bool, so its clear flag sets it to false.
 */
#include "features/viewer/presentation/ViewerState.h"

namespace zentrova {

namespace {
// A value that is given overwrites the field; nullopt leaves it as it was.
template <typename T>
void apply(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}
// Clearing is checked first, so a clear flag together with a value still leaves the field empty.
template <typename T>
void apply(std::optional<T>& field, const std::optional<T>& value, bool clear) {
    if (clear) {
        field.reset();
    } else if (value) {
        field = *value;
    }
}
}  // namespace

ViewerState ViewerState::copyWith(const Changes& c) const {
    ViewerState s = *this;
    apply(s.frame, c.frame);
    apply(s.canvasZoom, c.canvasZoom);
    apply(s.activeTool, c.activeTool);
    apply(s.activeStepMarkerNext, c.activeStepMarkerNext);
    apply(s.activeColor, c.activeColor);
    apply(s.activeStrokeWidth, c.activeStrokeWidth);
    apply(s.activeTextSize, c.activeTextSize);
    apply(s.activeOpacity, c.activeOpacity);
    apply(s.activeFontFamily, c.activeFontFamily);
    apply(s.activeTextBold, c.activeTextBold);
    apply(s.activeTextItalic, c.activeTextItalic);
    apply(s.activeTextShadow, c.activeTextShadow);
    apply(s.activeTextPanelBackgroundColor, c.activeTextPanelBackgroundColor);
    apply(s.activeTextPanelBorderColor, c.activeTextPanelBorderColor);
    apply(s.activeTextPanelBorderWidth, c.activeTextPanelBorderWidth);
    apply(s.activeTextHighlightColor, c.activeTextHighlightColor);
    apply(s.activeTextPanelAlignment, c.activeTextPanelAlignment);
    apply(s.undoStack, c.undoStack);
    apply(s.redoStack, c.redoStack);
    apply(s.isDrawing, c.isDrawing);
    apply(s.isLoading, c.isLoading);
    apply(s.isAutoSaving, c.isAutoSaving);
    apply(s.recentCaptures, c.recentCaptures);
    apply(s.recentProjectPath, c.recentProjectPath, c.clearRecentProjectPath);
    apply(s.selectedElementId, c.selectedElementId, c.clearSelectedElement);
    apply(s.autoSavePath, c.autoSavePath, c.clearAutoSavePath);
    // A plain bool cannot be emptied, so clearing it means setting it to false, and that wins over
    // any recoveredSession value given in the same call.
    if (c.clearRecoveredSession) {
        s.recoveredSession = false;
    } else {
        apply(s.recoveredSession, c.recoveredSession);
    }
    apply(s.errorMessage, c.errorMessage, c.clearErrorMessage);
    return s;
}

}  // namespace zentrova
