/*
 * Holds the floating panel's state and turns each panel event into a new state. `add` dispatches
 * the event variant through `std::visit`: some handlers update the state at once, while others run
 * as spawned coroutines that call the project repository. Those coroutines keep a `QPointer` to
 * the bloc and stop if it is gone after an await. They also give up silently on a repository
 * exception, so the state is left as it was. A subscription to ProjectBloc feeds every
 * successfully loaded project list back in as `FloatingButtonProjectsSynced`. Static rules choose
 * the active project, keep the three quick slots consistent and dock the panel to a display edge.
 */
#include "features/floating_button/presentation/FloatingButtonBloc.h"

#include "features/capture/presentation/CaptureBloc.h"
#include "features/projects/domain/ProjectPaths.h"
#include "features/projects/presentation/ProjectBloc.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zentrova {

FloatingButtonBloc::FloatingButtonBloc(CaptureBloc& captureBloc, ProjectBloc& projectBloc,
                                       IProjectRepository& repository, QObject* parent)
    : Bloc<FloatingButtonState>(FloatingButtonState{}, parent),
      _captureBloc(captureBloc),
      _projectBloc(projectBloc),
      _repository(repository) {
    // The connection is kept so that `close()` can cut it. Only `ProjectLoadSuccess` states are
    // forwarded; loading and failure states are ignored.
    _projectSubscription = connect(&projectBloc, &BlocBase::stateChanged, this, [this] {
        if (const auto* loaded = std::get_if<ProjectLoadSuccess>(&_projectBloc.state())) {
            add(FloatingButtonProjectsSynced{loaded->projects});
        }
    });
}

FloatingButtonBloc::~FloatingButtonBloc() { close(); }

void FloatingButtonBloc::close() { disconnect(_projectSubscription); }

void FloatingButtonBloc::add(const FloatingButtonEvent& event) {
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            const FloatingButtonState& s = state();
            // Events that await the repository are spawned as coroutines; every other event
            // changes the state synchronously. The trailing `static_assert` makes a new event type
            // without a branch fail to compile.
            if constexpr (std::is_same_v<E, FloatingButtonStarted>) spawn(_onStarted(), "FloatingButtonStarted");
            else if constexpr (std::is_same_v<E, FloatingButtonSettingsUpdated>) _onSettingsUpdated(e);
            else if constexpr (std::is_same_v<E, FloatingButtonDragged>) _onDragged(e);
            else if constexpr (std::is_same_v<E, FloatingButtonProjectChanged>) _onProjectChanged(e);
            else if constexpr (std::is_same_v<E, FloatingButtonQuickSlotFolderSelected>) {
                spawn(_onQuickSlotFolderSelected(e), "FloatingButtonQuickSlotFolderSelected");
            }
            else if constexpr (std::is_same_v<E, FloatingButtonCaptureRequested>) {
                spawn(_onCaptureRequested(e), "FloatingButtonCaptureRequested");
            }
            else if constexpr (std::is_same_v<E, FloatingButtonCaptureModeChanged>) _onCaptureModeChanged(e);
            else if constexpr (std::is_same_v<E, FloatingButtonProjectsSynced>) _onProjectsSynced(e);
            else if constexpr (std::is_same_v<E, FloatingButtonClipSessionStarted>) {
                emitState(s.copyWith({.isClipSessionActive = true}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonClipSessionStopped>) {
                emitState(s.copyWith({.isClipSessionActive = false}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonRegionSelectionStarted>) {
                emitState(s.copyWith({.isRegionSelecting = true}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonRegionSelectionEnded>) {
                emitState(s.copyWith({.isRegionSelecting = false}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonVideoOverlayStarted>) {
                emitState(s.copyWith({.isVideoOverlayActive = true}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonVideoOverlayEnded>) {
                emitState(s.copyWith({.isVideoOverlayActive = false}));
            }
            else if constexpr (std::is_same_v<E, FloatingButtonVideoRecordingStarted>) _onVideoRecording(e.position, true);
            else if constexpr (std::is_same_v<E, FloatingButtonVideoRecordingStopped>) {
                _onVideoRecording(e.position, false);
            }
            else static_assert(sizeof(E) == 0, "every panel event has a handler");
        },
        event);
}

// --- rules ------------------------------------------------------------------------------

std::optional<ProjectEntity> FloatingButtonBloc::_resolveActiveProject(const ProjectList& projects,
                                                                       const std::optional<QString>& preferredId) {
    // Order of choice: the preferred id if it is still in the list, then the first default
    // project, then the first project. For example, with projects [a, b(default)] and preferred id
    // x, the result is b.
    if (projects.empty()) return std::nullopt;
    if (preferredId) {
        for (const auto& p : projects) {
            if (p.id == *preferredId) return p;
        }
    }
    for (const auto& p : projects) {
        if (p.isDefault) return p;
    }
    return projects.front();
}

// Keeps up to three previous ids that still exist, dropping empty ids and duplicates, then fills
// the remaining slots with projects in list order. For example, previous [b, x, b] with projects
// [a, b, c] gives [b, a, c].
QStringList FloatingButtonBloc::_reconcileQuickProjectIds(const ProjectList& projects, const QStringList& previous) {
    const auto exists = [&](const QString& id) {
        return std::any_of(projects.begin(), projects.end(), [&](const ProjectEntity& p) { return p.id == id; });
    };
    QStringList result;
    for (const QString& id : previous) {
        if (result.size() >= 3) break;
        if (id.isEmpty() || !exists(id) || result.contains(id)) continue;
        result << id;
    }
    for (const auto& p : projects) {
        if (result.size() >= 3) break;
        if (!result.contains(p.id)) result << p.id;
    }
    return result;
}

QStringList FloatingButtonBloc::_assignProjectToSlot(const QStringList& previous, const ProjectList& projects,
                                                     const QString& projectId, int slotIndex) {
    const auto padded = [](QStringList ids) {
        while (ids.size() < 3) ids << QString();
        return ids;
    };
    // Trace with slots [a, b, c], putting c in slot 0: removing c gives [a, b], padding gives [a,
    // b, ""], inserting gives [c, a, b, ""], and trimming gives [c, a, b]. An id that was already
    // in a slot moves rather than appearing twice.
    QStringList slots = padded(_reconcileQuickProjectIds(projects, previous));
    slots.removeAll(projectId);
    slots = padded(slots);
    slots.insert(std::clamp(slotIndex, 0, 2), projectId);
    while (slots.size() > 3) slots.removeLast();
    // Clears any id that already appears in an earlier slot, so each id holds at most one slot.
    for (int i = 0; i < slots.size(); ++i) {
        if (!slots[i].isEmpty() && slots.mid(0, i).contains(slots[i])) slots[i].clear();
    }
    // Fills empty slots with projects not yet shown, in list order. With fewer than three
    // projects, some slots stay empty strings.
    for (const auto& p : projects) {
        if (!slots.contains(QString())) break;
        if (!slots.contains(p.id)) slots[slots.indexOf(QString())] = p.id;
    }
    return slots;
}

QString FloatingButtonBloc::_normalizePath(const QString& path) {
    // Letter case never tells two project folders apart here, on any platform.
    return ProjectPaths::normalizePath(path).toLower();
}

std::optional<ProjectEntity> FloatingButtonBloc::_resolveProjectByPath(const ProjectList& projects,
                                                                       const QString& folderPath) {
    const QString wanted = _normalizePath(folderPath);
    for (const auto& p : projects) {
        if (_normalizePath(p.folderPath) == wanted) return p;
    }
    return std::nullopt;
}

QSizeF FloatingButtonBloc::_sizeForEdge(FloatingDockEdge edge) {
    // The panel is 96×596 when docked to a side and 596×96 when docked to the top or bottom.
    return edge == FloatingDockEdge::left || edge == FloatingDockEdge::right ? QSizeF(96, 596) : QSizeF(596, 96);
}

QRectF FloatingButtonBloc::_clampToBounds(const QRectF& bounds, QPointF position, QSizeF size) {
    // The `max` keeps the upper bound no lower than the lower bound when the panel is larger than
    // the display. For example, bounds 0..1920 with width 596 clamp x = 1800 to 1324.
    const double x = std::clamp(position.x(), bounds.left(), std::max(bounds.left(), bounds.right() - size.width()));
    const double y = std::clamp(position.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() - size.height()));
    return {QPointF(x, y), size};
}

FloatingDockEdge FloatingButtonBloc::_resolveNearestEdge(const QRectF& bounds, QPointF position, QSizeF size) {
    // The bottom edge never competes; on a tie left wins over right, and right over top.
    const double left = std::abs(position.x() - bounds.left());
    // The distance to the right edge is measured from where the panel's left side would rest with
    // the panel flush against that edge.
    const double right = std::abs(bounds.right() - size.width() - position.x());
    const double top = std::abs(position.y() - bounds.top());
    if (left <= right && left <= top) return FloatingDockEdge::left;
    if (right <= top) return FloatingDockEdge::right;
    return FloatingDockEdge::top;
}

QPointF FloatingButtonBloc::_snapPositionToEdge(const QRectF& bounds, FloatingDockEdge edge, QPointF position,
                                                QSizeF size) {
    switch (edge) {
    // The panel is pushed past the edge so that only `kStrip` pixels (`kStripRight` on the right)
    // stay on screen. The other coordinate is kept as it was.
    case FloatingDockEdge::left: return {bounds.left() - size.width() + kStrip, position.y()};
    case FloatingDockEdge::right: return {bounds.right() - kStripRight, position.y()};
    case FloatingDockEdge::top: return {position.x(), bounds.top() - size.height() + kStrip};
    case FloatingDockEdge::bottom: return {position.x(), bounds.bottom() - kStrip};
    }
    // Reached only for a value outside the enum, in which case the position is returned unchanged.
    return position;
}

FloatingButtonBloc::Docked FloatingButtonBloc::_dockToClosestEdge(const QRectF& displayBounds,
                                                                  FloatingDockEdge current, QPointF position) {
    // Two passes are needed because the size depends on the edge. The first clamp uses the current
    // edge's size to pick the nearest edge. The second clamp uses the new edge's size, and that
    // result is then snapped.
    const QRectF first = _clampToBounds(displayBounds, position, _sizeForEdge(current));
    const FloatingDockEdge edge = _resolveNearestEdge(displayBounds, first.topLeft(), first.size());
    const QRectF second = _clampToBounds(displayBounds, first.topLeft(), _sizeForEdge(edge));
    return {_snapPositionToEdge(displayBounds, edge, second.topLeft(), second.size()), edge};
}

// --- handlers ---------------------------------------------------------------------------

std::optional<ProjectEntity> FloatingButtonBloc::_resolveCurrentProject() const {
    const FloatingButtonState& s = state();
    if (s.projects.empty()) return std::nullopt;
    // Looks up the active project by id in the current list, so a stale copy is replaced by the
    // list's version. If it is missing, the usual default rule applies.
    if (s.activeProject) {
        for (const auto& p : s.projects) {
            if (p.id == s.activeProject->id) return p;
        }
    }
    return _resolveActiveProject(s.projects, std::nullopt);
}

void FloatingButtonBloc::_emitProjects(const ProjectList& projects, const std::optional<QString>& preferredId) {
    const FloatingButtonState& s = state();
    const auto active = _resolveActiveProject(projects, preferredId);
    // When no project resolves, which can only happen with an empty list, `clearActiveProject`
    // drops the old one.
    emitState(s.copyWith({.activeProject = active,
                          .projects = projects,
                          .quickProjectIds = _reconcileQuickProjectIds(projects, s.quickProjectIds),
                          .clearActiveProject = !active}));
}

void FloatingButtonBloc::_emitNoProjects() {
    emitState(state().copyWith({.projects = ProjectList{}, .quickProjectIds = QStringList{}, .clearActiveProject = true}));
}

QCoro::Task<> FloatingButtonBloc::_onStarted() {
    QPointer<FloatingButtonBloc> self(this);
    ProjectList projects;
    // An already loaded list avoids a repository call. Only the repository path can fail, or find
    // the bloc destroyed after the await.
    if (const auto* loaded = std::get_if<ProjectLoadSuccess>(&_projectBloc.state())) {
        projects = loaded->projects;
    } else {
        try {
            projects = co_await _repository.getProjects();
        } catch (const std::exception&) {
            co_return;  // the panel keeps what it shows; the next list from ProjectBloc brings it up to date
        }
        if (!self) co_return;
    }
    const auto& active = state().activeProject;
    _emitProjects(projects, active ? std::optional<QString>(active->id) : std::nullopt);
}

void FloatingButtonBloc::_onSettingsUpdated(const FloatingButtonSettingsUpdated& event) {
    const FloatingButtonState& s = state();
    const QPointF home(0, 100);
    // When the color is unchanged and the panel is already home at (0, 100), no state is emitted.
    // Otherwise the panel returns home and becomes visible with the new color.
    if (event.color == s.color && s.position == home) return;
    emitState(s.copyWith({.position = home, .isVisible = true, .color = event.color}));
}

void FloatingButtonBloc::_onProjectsSynced(const FloatingButtonProjectsSynced& event) {
    if (event.projects.empty()) {
        // The stop is emitted synchronously before the list is cleared, so a clip session never
        // outlives the projects.
        if (state().isClipSessionActive) add(FloatingButtonClipSessionStopped{});
        _emitNoProjects();
        return;
    }
    const auto& active = state().activeProject;
    _emitProjects(event.projects, active ? std::optional<QString>(active->id) : std::nullopt);
}

void FloatingButtonBloc::_onProjectChanged(const FloatingButtonProjectChanged& event) {
    const FloatingButtonState& s = state();
    if (s.projects.empty()) {
        emitState(s.copyWith({.quickProjectIds = QStringList{}, .clearActiveProject = true}));
        return;
    }
    // The list's copy is preferred; an event project missing from the list is still taken as it
    // was sent.
    ProjectEntity chosen = event.project;
    for (const auto& p : s.projects) {
        if (p.id == event.project.id) {
            chosen = p;
            break;
        }
    }
    emitState(s.copyWith({.activeProject = chosen}));
}

QCoro::Task<> FloatingButtonBloc::_onQuickSlotFolderSelected(FloatingButtonQuickSlotFolderSelected event) {
    const QString folder = event.folderPath.trimmed();
    if (folder.isEmpty()) co_return;
    QPointer<FloatingButtonBloc> self(this);
    std::optional<ProjectEntity> placed;
    ProjectList projects;
    try {
        placed = co_await _repository.replaceProjectAt(folder, event.slotIndex);
        if (!self) co_return;
        projects = co_await _repository.getProjects();
        if (!self) co_return;
    } catch (const std::exception&) {
        co_return;
    }
    if (projects.empty()) {
        _emitNoProjects();
        co_return;
    }
    const FloatingButtonState& s = state();
    // Choice order: the project whose folder matches the chosen folder regardless of letter case,
    // then the project the repository placed, then the previous active project, then the first
    // project. Because the list is not empty here, `chosen` is always set before it is
    // dereferenced below.
    std::optional<ProjectEntity> chosen = _resolveProjectByPath(projects, folder);
    if (!chosen && placed) chosen = _resolveActiveProject(projects, placed->id);
    if (!chosen && s.activeProject) chosen = _resolveActiveProject(projects, s.activeProject->id);
    if (!chosen) chosen = projects.front();
    emitState(s.copyWith({.activeProject = chosen,
                          .projects = projects,
                          .quickProjectIds = _assignProjectToSlot(s.quickProjectIds, projects, chosen->id,
                                                                  event.slotIndex)}));
}

QCoro::Task<> FloatingButtonBloc::_onCaptureRequested(FloatingButtonCaptureRequested event) {
    const auto project = _resolveCurrentProject();
    if (!project) co_return;  // the panel makes sure a project exists before it asks
    // The capture is requested before the project is marked as used, so a repository failure
    // afterwards leaves the capture requested but the list unrefreshed.
    _captureBloc.add(CaptureRequested{.project = *project,
                                      .region = event.region,
                                      .fileName = event.fileName,
                                      .restoreWindow = event.restoreWindow,
                                      .windowHiddenByCaller = event.windowHiddenByCaller});
    QPointer<FloatingButtonBloc> self(this);
    ProjectList projects;
    try {
        co_await _repository.markProjectUsed(project->id);
        if (!self) co_return;
        projects = co_await _repository.getProjects();
        if (!self) co_return;
    } catch (const std::exception&) {
        co_return;
    }
    // Refreshes the list and makes the captured project the active one.
    _emitProjects(projects, project->id);
}

void FloatingButtonBloc::_onCaptureModeChanged(const FloatingButtonCaptureModeChanged& event) {
    // Leaving clip mode first ends any running session. The mode is then set on a freshly read
    // `state()`, so the stop is kept.
    if (state().isClipSessionActive && event.mode != FloatingCaptureMode::clip) add(FloatingButtonClipSessionStopped{});
    emitState(state().copyWith({.captureMode = event.mode}));
}

void FloatingButtonBloc::_onDragged(const FloatingButtonDragged& event) {
    const FloatingButtonState& s = state();
    if (s.isRegionSelecting) return;  // the overlay owns the window
    // Docking a 596-wide panel dragged to x = 20 on a 0..1920 display clamps to x = 20. The left
    // edge is nearest, so the panel switches to 96×596 and is snapped left.
    const Docked docked = _dockToClosestEdge(event.displayBounds, s.dockEdge, event.position);
    emitState(s.copyWith({.position = docked.position, .dockEdge = docked.edge}));
}

void FloatingButtonBloc::_onVideoRecording(QPointF position, bool started) {
    // Starting or stopping a recording always ends region selection and the video overlay. The HUD
    // flag follows `started`, and the panel moves to the given position.
    emitState(state().copyWith({.position = position,
                                .isRegionSelecting = false,
                                .isVideoOverlayActive = false,
                                .isVideoRecordingHud = started}));
}

}  // namespace zentrova
