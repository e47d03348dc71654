/*
 * Lists every input the floating panel's state machine accepts, as plain structs gathered into one
 * std::variant named FloatingButtonEvent. Each alternative has defaulted equality, so two events
 * compare member by member. Most are bare markers that a surface opened or closed: the region
 * overlay, the video overlay and the clip session. The others carry what their change needs:
 * settings, a dragged position with its display's usable area, a project or a project list, a
 * slot's folder, a capture request or a capture mode. The recording start and stop events carry
 * the window position at that moment.
 */
#pragma once

#include "features/floating_button/presentation/FloatingButtonState.h"

#include <QRectF>

#include <variant>

namespace zentrova {

struct FloatingButtonStarted {
    bool operator==(const FloatingButtonStarted&) const = default;
};
// The defaults are the same as FloatingButtonState's isVisible, color and position.
struct FloatingButtonSettingsUpdated {
    bool isVisible = true;
    std::uint32_t color = 0xFF1E88E5;
    QPointF position{0, 100};
    bool operator==(const FloatingButtonSettingsUpdated&) const = default;
};
// position and displayBounds are both in desktop coordinates, so the receiver can find the edge
// nearest to the window.
struct FloatingButtonDragged {
    QPointF position;      // the window's current top-left
    QRectF displayBounds;  // the usable area of the display it is on
    bool operator==(const FloatingButtonDragged&) const = default;
};
struct FloatingButtonProjectChanged {
    ProjectEntity project;
    bool operator==(const FloatingButtonProjectChanged&) const = default;
};
// slotIndex picks the quick project slot that the chosen folder goes into.
struct FloatingButtonQuickSlotFolderSelected {
    int slotIndex = 0;
    QString folderPath;
    bool operator==(const FloatingButtonQuickSlotFolderSelected&) const = default;
};
// With no region, the request carries no drawn area. The two flags say whether the caller already
// hid the window, and whether the window should come back afterwards, which is on by default.
struct FloatingButtonCaptureRequested {
    std::optional<QRectF> region{};
    std::optional<QString> fileName{};
    bool windowHiddenByCaller = false;
    bool restoreWindow = true;
    bool operator==(const FloatingButtonCaptureRequested&) const = default;
};
struct FloatingButtonCaptureModeChanged {
    FloatingCaptureMode mode = FloatingCaptureMode::region;
    bool operator==(const FloatingButtonCaptureModeChanged&) const = default;
};
struct FloatingButtonProjectsSynced {
    ProjectList projects;
    bool operator==(const FloatingButtonProjectsSynced&) const = default;
};
struct FloatingButtonClipSessionStarted {
    bool operator==(const FloatingButtonClipSessionStarted&) const = default;
};
struct FloatingButtonClipSessionStopped {
    bool operator==(const FloatingButtonClipSessionStopped&) const = default;
};
struct FloatingButtonRegionSelectionStarted {
    bool operator==(const FloatingButtonRegionSelectionStarted&) const = default;
};
struct FloatingButtonRegionSelectionEnded {
    bool operator==(const FloatingButtonRegionSelectionEnded&) const = default;
};
struct FloatingButtonVideoOverlayStarted {
    bool operator==(const FloatingButtonVideoOverlayStarted&) const = default;
};
struct FloatingButtonVideoOverlayEnded {
    bool operator==(const FloatingButtonVideoOverlayEnded&) const = default;
};
// The flow sends this with the HUD's position, and again if the HUD is moved off the recorded
// area.
struct FloatingButtonVideoRecordingStarted {
    QPointF position;
    bool operator==(const FloatingButtonVideoRecordingStarted&) const = default;
};
// The flow sends this with the position the panel returns to once the recording ends or fails to
// start.
struct FloatingButtonVideoRecordingStopped {
    QPointF position;
    bool operator==(const FloatingButtonVideoRecordingStopped&) const = default;
};

using FloatingButtonEvent =
    std::variant<FloatingButtonStarted, FloatingButtonSettingsUpdated, FloatingButtonDragged,
                 FloatingButtonProjectChanged, FloatingButtonQuickSlotFolderSelected, FloatingButtonCaptureRequested,
                 FloatingButtonCaptureModeChanged, FloatingButtonProjectsSynced, FloatingButtonClipSessionStarted,
                 FloatingButtonClipSessionStopped, FloatingButtonRegionSelectionStarted,
                 FloatingButtonRegionSelectionEnded, FloatingButtonVideoOverlayStarted,
                 FloatingButtonVideoOverlayEnded, FloatingButtonVideoRecordingStarted,
                 FloatingButtonVideoRecordingStopped>;

}  // namespace zentrova
