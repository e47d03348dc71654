#pragma once

#include "features/projects/domain/IProjectRepository.h"

#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zentrova {

enum class FloatingDockEdge { left, right, top, bottom };
enum class FloatingCaptureMode { screen, region, clip, video };

// Where the floating panel sits, what it captures and into which project, and which
// surface currently owns its window.
struct FloatingButtonState {
    QPointF position{0, 100};  // top-left when docked and collapsed; the HUD's while recording
    FloatingDockEdge dockEdge = FloatingDockEdge::top;
    std::optional<ProjectEntity> activeProject;
    ProjectList projects;
    QStringList quickProjectIds;  // at most 3, in slot order; an empty id is an empty slot
    bool isVisible = true;
    std::uint32_t color = 0xFF1E88E5;
    FloatingCaptureMode captureMode = FloatingCaptureMode::region;
    bool isClipSessionActive = false;
    bool isRegionSelecting = false;
    bool isVideoOverlayActive = false;
    bool isVideoRecordingHud = false;

    bool operator==(const FloatingButtonState&) const = default;

    bool isVertical() const { return dockEdge == FloatingDockEdge::left || dockEdge == FloatingDockEdge::right; }
    QSizeF windowSize() const;

    struct Changes {
        std::optional<QPointF> position{};
        std::optional<FloatingDockEdge> dockEdge{};
        std::optional<ProjectEntity> activeProject{};
        std::optional<ProjectList> projects{};
        std::optional<QStringList> quickProjectIds{};
        std::optional<bool> isVisible{};
        std::optional<std::uint32_t> color{};
        std::optional<FloatingCaptureMode> captureMode{};
        std::optional<bool> isClipSessionActive{};
        std::optional<bool> isRegionSelecting{};
        std::optional<bool> isVideoOverlayActive{};
        std::optional<bool> isVideoRecordingHud{};
        bool clearActiveProject = false;  // wins over activeProject
    };
    FloatingButtonState copyWith(const Changes& c) const;
};

}  // namespace zentrova
