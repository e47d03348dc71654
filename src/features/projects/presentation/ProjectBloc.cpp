/*
 * Turns project events into states: add starts one coroutine per event through spawn, which calls
 * the repository, reconciles and publishes the list. Store writes and folder-watcher changes
 * arrive as signals and become sync events in the constructor. Publishing emits the list and then
 * hands its folders to the watcher, so the watched folders follow the shown list. Each coroutine
 * holds a QPointer to the bloc and stops after an await once the bloc is gone.
 */
#include "features/projects/presentation/ProjectBloc.h"

#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/domain/IProjectRepository.h"

#include <QPointer>

namespace zentrova {

ProjectBloc::ProjectBloc(IProjectRepository& repository, StorageService& storage, ProjectFolderWatchService& watcher,
                         QObject* parent)
    : Bloc<ProjectState>(ProjectInitial{}, parent), _repository(repository), _watcher(watcher) {
    // The store's change signal carries no data, so every change becomes a sync event that rereads
    // the list through the repository.
    _storageSubscription =
        connect(&storage, &StorageService::changed, this, [this] { add(ProjectsStorageSynced{}); });
    _watcherSubscription = connect(&watcher, &ProjectFolderWatchService::changed, this,
                                   [this](const ProjectFolderChangeEvent& change) {
                                       // A change counts as a move only when both paths are
                                       // present; otherwise, as for dirty changes, a plain
                                       // filesystem sync runs.
                                       if (change.type == ProjectFolderChangeType::moved && change.fromPath &&
                                           change.toPath) {
                                           add(ProjectFolderMovedDetected{*change.fromPath, *change.toPath});
                                       } else {
                                           add(ProjectsFilesystemSynced{});
                                       }
                                   });
}

// The connections are dropped here too, so a bloc destroyed without close stops turning signals
// into events first.
ProjectBloc::~ProjectBloc() {
    disconnect(_storageSubscription);
    disconnect(_watcherSubscription);
}

// Null in every state but ProjectLoadSuccess, such as while loading or after an error.
const ProjectList* ProjectBloc::projects() const {
    const auto* success = std::get_if<ProjectLoadSuccess>(&state());
    return success ? &success->projects : nullptr;
}

// Dispatch tests each variant alternative with if constexpr; an alternative with no branch would
// start nothing.
void ProjectBloc::add(const ProjectEvent& event) {
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ProjectsLoaded>) {
                spawn(_onProjectsLoaded(), "ProjectsLoaded");
            } else if constexpr (std::is_same_v<E, ProjectsStorageSynced>) {
                // Store and filesystem syncs share one handler and differ only in their error
                // prefix.
                spawn(_onSynced(QStringLiteral("Error al sincronizar proyectos: ")), "ProjectsStorageSynced");
            } else if constexpr (std::is_same_v<E, ProjectsFilesystemSynced>) {
                spawn(_onSynced(QStringLiteral("Error al sincronizar filesystem: ")), "ProjectsFilesystemSynced");
            } else if constexpr (std::is_same_v<E, ProjectFolderMovedDetected>) {
                spawn(_onFolderMovedDetected(e), "ProjectFolderMovedDetected");
            } else if constexpr (std::is_same_v<E, ProjectFolderSelected>) {
                spawn(_onFolderSelected(e), "ProjectFolderSelected");
            } else if constexpr (std::is_same_v<E, ProjectFolderRemoved>) {
                spawn(_onFolderRemoved(e), "ProjectFolderRemoved");
            } else if constexpr (std::is_same_v<E, ProjectFolderReplacedAt>) {
                spawn(_onFolderReplacedAt(e), "ProjectFolderReplacedAt");
            } else if constexpr (std::is_same_v<E, ProjectUpdated>) {
                spawn(_onProjectUpdated(e), "ProjectUpdated");
            } else if constexpr (std::is_same_v<E, ProjectSetDefault>) {
                spawn(_onSetDefault(e), "ProjectSetDefault");
            }
        },
        event);
}

// The state is emitted before the watcher update is awaited, so the list is shown even while the
// watcher adjusts.
QCoro::Task<> ProjectBloc::_publish(ProjectList projects) {
    QStringList folders;
    for (const auto& p : projects) folders << p.folderPath;
    emitState(ProjectLoadSuccess{std::move(projects)});
    co_await _watcher.updateTrackedFolders(folders);
}

void ProjectBloc::_emitError(const QString& prefix, const QString& error, ErrorWhenShown whenShown) {
    // Example: a failed background sync while a list is shown keeps the list; the same failure
    // while loading or after an error emits ProjectError.
    if (whenShown == ErrorWhenShown::no && std::holds_alternative<ProjectLoadSuccess>(state())) return;
    emitState(ProjectError{prefix + error, error});
}

QCoro::Task<> ProjectBloc::_onProjectsLoaded() {
    QPointer<ProjectBloc> self(this);
    // Loading is shown before the first reconcile, and a failure here replaces whatever is shown.
    emitState(ProjectLoading{});
    try {
        ProjectList projects = co_await _repository.reconcileWithDisk();
        // The bloc may have been destroyed during the await; the QPointer turns that into a quiet
        // stop.
        if (!self) co_return;
        co_await _publish(std::move(projects));
    } catch (const Failure& e) {
        if (self) _emitError(QStringLiteral("Error al cargar proyectos: "), e.message(), ErrorWhenShown::yes);
    }
}

QCoro::Task<> ProjectBloc::_onSynced(QString errorPrefix) {
    QPointer<ProjectBloc> self(this);
    try {
        ProjectList projects = co_await _repository.reconcileWithDisk();
        if (!self) co_return;
        const auto* shown = std::get_if<ProjectLoadSuccess>(&state());
        // An unchanged list emits no new state; only the watched folders are refreshed, the same
        // set _publish would give.
        if (shown && shown->projects == projects) {
            QStringList folders;
            for (const auto& p : projects) folders << p.folderPath;
            co_await _watcher.updateTrackedFolders(folders);
            co_return;
        }
        co_await _publish(std::move(projects));
    } catch (const Failure& e) {
        if (self) _emitError(errorPrefix, e.message(), ErrorWhenShown::no);
    }
}

QCoro::Task<> ProjectBloc::_onFolderMovedDetected(ProjectFolderMovedDetected event) {
    QPointer<ProjectBloc> self(this);
    try {
        // Only toPath reaches the repository: the folder at its new path is added or activated
        // between two reconciles, and the list after the second is published.
        co_await _repository.reconcileWithDisk();
        if (!self) co_return;
        co_await _repository.addOrActivateFolder(event.toPath);
        if (!self) co_return;
        ProjectList projects = co_await _repository.reconcileWithDisk();
        if (!self) co_return;
        co_await _publish(std::move(projects));
    } catch (const Failure& e) {
        if (self) _emitError(QStringLiteral("Error al aplicar rename/move: "), e.message(), ErrorWhenShown::no);
    }
}

// User actions show their failures even over a shown list, unlike background syncs; the published
// list is reread, not taken from the action.
QCoro::Task<> ProjectBloc::_applyAndPublish(std::function<QCoro::Task<>()> action, QString errorPrefix) {
    QPointer<ProjectBloc> self(this);
    try {
        co_await action();
        if (!self) co_return;
        ProjectList projects = co_await _repository.reconcileWithDisk();
        if (!self) co_return;
        co_await _publish(std::move(projects));
    } catch (const Failure& e) {
        if (self) _emitError(errorPrefix, e.message(), ErrorWhenShown::yes);
    }
}

QCoro::Task<> ProjectBloc::_onFolderSelected(ProjectFolderSelected event) {
    // The event is captured by value and the lambda lives in _applyAndPublish's frame while
    // awaited, so the path stays valid across the wait.
    return _applyAndPublish(
        [this, event]() -> QCoro::Task<> { co_await _repository.addOrActivateFolder(event.folderPath); },
        QStringLiteral("Error al seleccionar carpeta: "));
}

QCoro::Task<> ProjectBloc::_onFolderRemoved(ProjectFolderRemoved event) {
    return _applyAndPublish([this, event]() -> QCoro::Task<> { co_await _repository.removeFolder(event.folderPath); },
                            QStringLiteral("Error al quitar carpeta: "));
}

QCoro::Task<> ProjectBloc::_onFolderReplacedAt(ProjectFolderReplacedAt event) {
    return _applyAndPublish(
        [this, event]() -> QCoro::Task<> { co_await _repository.replaceProjectAt(event.folderPath, event.index); },
        QStringLiteral("Error al reemplazar carpeta: "));
}

QCoro::Task<> ProjectBloc::_onProjectUpdated(ProjectUpdated event) {
    // The whole edited project is sent; ProjectFormModal builds it from the latest shown copy.
    return _applyAndPublish([this, event]() -> QCoro::Task<> { co_await _repository.updateProject(event.project); },
                            QStringLiteral("Error al actualizar proyecto: "));
}

QCoro::Task<> ProjectBloc::_onSetDefault(ProjectSetDefault event) {
    return _applyAndPublish(
        [this, event]() -> QCoro::Task<> { co_await _repository.setDefaultProject(event.projectId); },
        QStringLiteral("Error al establecer predeterminado: "));
}

// The watcher is disposed only after disconnecting, so no change arriving during disposal becomes
// an event.
QCoro::Task<> ProjectBloc::close() {
    disconnect(_storageSubscription);
    disconnect(_watcherSubscription);
    co_await _watcher.dispose();
}

}  // namespace zentrova
