/*
 * Gives the window size for the panel's current shape, and builds a changed copy of the state from
 * a set of optional changes.
 */
#include "features/floating_button/presentation/FloatingButtonState.h"

namespace zentrova {

QSizeF FloatingButtonState::windowSize() const {
    // The recording HUD has one size whatever the edge. Docking at a side turns the 596 by 96
    // strip into 96 by 596.
    if (isVideoRecordingHud) return {440, 52};
    return isVertical() ? QSizeF(96, 596) : QSizeF(596, 96);
}

FloatingButtonState FloatingButtonState::copyWith(const Changes& c) const {
    // Each field left empty in Changes keeps its current value in the copy.
    FloatingButtonState next = *this;
    if (c.position) next.position = *c.position;
    if (c.dockEdge) next.dockEdge = *c.dockEdge;
    if (c.activeProject) next.activeProject = c.activeProject;
    // This runs after activeProject is applied, so a Changes that sets both ends with no project.
    if (c.clearActiveProject) next.activeProject.reset();
    if (c.projects) next.projects = *c.projects;
    if (c.quickProjectIds) next.quickProjectIds = *c.quickProjectIds;
    if (c.isVisible) next.isVisible = *c.isVisible;
    if (c.color) next.color = *c.color;
    if (c.captureMode) next.captureMode = *c.captureMode;
    if (c.isClipSessionActive) next.isClipSessionActive = *c.isClipSessionActive;
    if (c.isRegionSelecting) next.isRegionSelecting = *c.isRegionSelecting;
    if (c.isVideoOverlayActive) next.isVideoOverlayActive = *c.isVideoOverlayActive;
    if (c.isVideoRecordingHud) next.isVideoRecordingHud = *c.isVideoRecordingHud;
    return next;
}

}  // namespace zentrova
