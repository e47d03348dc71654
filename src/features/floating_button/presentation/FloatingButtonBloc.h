#pragma once

#include "core/utils/Bloc.h"
#include "features/floating_button/presentation/FloatingButtonEvent.h"
#include "features/floating_button/presentation/FloatingButtonState.h"

#include <QMetaObject>
#include <QRectF>

namespace zentrova {

class CaptureBloc;
class ProjectBloc;

// The state machine behind the floating panel: where it docks, which mode and project a
// capture uses, the three quick project slots, and which surface owns the window. It
// follows the project list of ProjectBloc and hands captures to CaptureBloc.
class FloatingButtonBloc : public Bloc<FloatingButtonState> {
    Q_OBJECT
public:
    FloatingButtonBloc(CaptureBloc& captureBloc, ProjectBloc& projectBloc, IProjectRepository& repository,
                       QObject* parent = nullptr);
    ~FloatingButtonBloc() override;

    void add(const FloatingButtonEvent& event);
    // Stops following the project list; later events still run.
    void close();

    // The rules, as pure functions of their inputs.
    static std::optional<ProjectEntity> _resolveActiveProject(const ProjectList& projects,
                                                              const std::optional<QString>& preferredId);
    static QStringList _reconcileQuickProjectIds(const ProjectList& projects, const QStringList& previous);
    static QStringList _assignProjectToSlot(const QStringList& previous, const ProjectList& projects,
                                            const QString& projectId, int slotIndex);
    static std::optional<ProjectEntity> _resolveProjectByPath(const ProjectList& projects, const QString& folderPath);
    static QString _normalizePath(const QString& path);

    struct Docked {
        QPointF position;
        FloatingDockEdge edge;
        bool operator==(const Docked&) const = default;
    };
    static Docked _dockToClosestEdge(const QRectF& displayBounds, FloatingDockEdge current, QPointF position);
    static QSizeF _sizeForEdge(FloatingDockEdge edge);
    // The strip of the collapsed panel left on the display.
    static constexpr double kStripRight = 12;
    static constexpr double kStrip = 18;

private:
    QCoro::Task<> _onStarted();
    void _onSettingsUpdated(const FloatingButtonSettingsUpdated& event);
    void _onProjectsSynced(const FloatingButtonProjectsSynced& event);
    void _onProjectChanged(const FloatingButtonProjectChanged& event);
    QCoro::Task<> _onQuickSlotFolderSelected(FloatingButtonQuickSlotFolderSelected event);
    QCoro::Task<> _onCaptureRequested(FloatingButtonCaptureRequested event);
    void _onCaptureModeChanged(const FloatingButtonCaptureModeChanged& event);
    void _onDragged(const FloatingButtonDragged& event);
    void _onVideoRecording(QPointF position, bool started);
    // Publishes the list with the active project and the slots that follow from it.
    void _emitProjects(const ProjectList& projects, const std::optional<QString>& preferredId);
    void _emitNoProjects();
    std::optional<ProjectEntity> _resolveCurrentProject() const;

    static QRectF _clampToBounds(const QRectF& bounds, QPointF position, QSizeF size);
    static FloatingDockEdge _resolveNearestEdge(const QRectF& bounds, QPointF position, QSizeF size);
    static QPointF _snapPositionToEdge(const QRectF& bounds, FloatingDockEdge edge, QPointF position, QSizeF size);

    CaptureBloc& _captureBloc;
    ProjectBloc& _projectBloc;
    IProjectRepository& _repository;
    QMetaObject::Connection _projectSubscription;
};

}  // namespace zentrova
