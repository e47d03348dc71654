#pragma once

#include "core/utils/Bloc.h"
#include "features/projects/domain/ProjectFolderChangeEvent.h"
#include "features/projects/presentation/ProjectEvent.h"
#include "features/projects/presentation/ProjectState.h"

#include <QMetaObject>

#include <functional>

namespace zentrova {

class IProjectRepository;
class ProjectFolderWatchService;
class StorageService;

// Publishes the project list of this process and applies the user's project actions.
// It follows writes to the store by any process and changes of project folders on disk.
class ProjectBloc : public Bloc<ProjectState> {
    Q_OBJECT
public:
    ProjectBloc(IProjectRepository& repository, StorageService& storage, ProjectFolderWatchService& watcher,
                QObject* parent = nullptr);
    ~ProjectBloc() override;

    void add(const ProjectEvent& event);

    // Stops following the store and the folders and disposes the folder watcher.
    QCoro::Task<> close();

    // The shown list, when there is one.
    const ProjectList* projects() const;

private:
    // Which failures also replace a list already shown.
    enum class ErrorWhenShown { yes, no };

    QCoro::Task<> _onProjectsLoaded();
    QCoro::Task<> _onSynced(QString errorPrefix);
    QCoro::Task<> _onFolderMovedDetected(ProjectFolderMovedDetected event);
    QCoro::Task<> _onFolderSelected(ProjectFolderSelected event);
    QCoro::Task<> _onFolderRemoved(ProjectFolderRemoved event);
    QCoro::Task<> _onFolderReplacedAt(ProjectFolderReplacedAt event);
    QCoro::Task<> _onProjectUpdated(ProjectUpdated event);
    QCoro::Task<> _onSetDefault(ProjectSetDefault event);

    // A user action: the repository change, a reconcile, then the list is published.
    QCoro::Task<> _applyAndPublish(std::function<QCoro::Task<>()> action, QString errorPrefix);
    QCoro::Task<> _publish(ProjectList projects);
    void _emitError(const QString& prefix, const QString& error, ErrorWhenShown whenShown);

    IProjectRepository& _repository;
    ProjectFolderWatchService& _watcher;
    QMetaObject::Connection _storageSubscription;
    QMetaObject::Connection _watcherSubscription;
};

}  // namespace zentrova
