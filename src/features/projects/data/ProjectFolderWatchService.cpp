/*
 * Watches the parent folders of tracked project folders and turns what they report into change
 * events. updateTrackedFolders rebuilds the tracked set and the watchers of their parents, and
 * starts polling when a parent is missing or cannot be watched. Watcher events emit moved for a
 * tracked source and schedule dirty. dispose stops everything and sets the closed flag that later
 * calls and timer ticks check.
 */
#include "features/projects/data/ProjectFolderWatchService.h"

#include "features/projects/domain/ProjectPaths.h"
#include "platform/qt/QtDirectoryWatcher.h"

#include <QFileInfo>

namespace zentrova {

ProjectFolderWatchService::ProjectFolderWatchService(int pollingIntervalMs, QObject* parent)
    : QObject(parent), _pollingIntervalMs(pollingIntervalMs) {
    // Single-shot and started only when idle (see _scheduleDirtyEvent), so events at 0, 100 and
    // 300 ms yield one dirty at 350 ms.
    _dirtyTimer.setSingleShot(true);
    _dirtyTimer.setInterval(kDirtyDelayMs);
    connect(&_dirtyTimer, &QTimer::timeout, this, [this] {
        if (!_closed) Q_EMIT changed({ProjectFolderChangeType::dirty, std::nullopt, std::nullopt});
    });
    // The poll timer repeats, and each tick goes through the same coalescing as real events.
    connect(&_pollTimer, &QTimer::timeout, this, [this] { _scheduleDirtyEvent(); });
}

ProjectFolderWatchService::~ProjectFolderWatchService() = default;

QStringList ProjectFolderWatchService::watchedDirectories() const {
    QStringList dirs;
    for (const auto& [dir, watcher] : _watchers) dirs << dir;
    return dirs;
}

QCoro::Task<> ProjectFolderWatchService::updateTrackedFolders(QStringList folders) {
    if (_closed) co_return;
    _trackedFolders.clear();
    for (const QString& folder : folders) {
        const QString normalized = ProjectPaths::normalizePath(folder);
        if (!normalized.isEmpty()) _trackedFolders.insert(normalized);
    }
    QStringList parents;
    for (const QString& folder : std::as_const(_trackedFolders)) {
        const QString parent = ProjectPaths::parentPath(folder);
        if (!parent.isEmpty() && !parents.contains(parent)) parents << parent;
    }

    // Watchers of parents no longer needed are destroyed; those still needed are kept as they are.
    for (auto it = _watchers.begin(); it != _watchers.end();) {
        it = parents.contains(it->first) ? std::next(it) : _watchers.erase(it);
    }

    bool pollingNeeded = false;
    for (const QString& parent : std::as_const(parents)) {
        if (_watchers.count(parent)) continue;
        // A missing parent gets no watcher now and is tried again at the next update; polling
        // covers it meanwhile.
        if (!QFileInfo(parent).isDir()) {
            pollingNeeded = true;
            continue;
        }
        try {
            auto watcher = std::make_unique<platform::QtDirectoryWatcher>(parent);
            connect(watcher.get(), &platform::QtDirectoryWatcher::eventsArrived, this,
                    &ProjectFolderWatchService::_onDirectoryEvents);
            _watchers.emplace(parent, std::move(watcher));
        } catch (const std::exception&) {
            pollingNeeded = true;
        }
    }

    _pollTimer.stop();
    // Polling runs only when something is tracked and either a parent went unwatched in this call
    // or no watcher exists at all.
    if (!_trackedFolders.isEmpty() && (pollingNeeded || _watchers.empty())) _pollTimer.start(_pollingIntervalMs);
}

void ProjectFolderWatchService::_onDirectoryEvents(const std::vector<platform::DirectoryEvent>& events) {
    for (const auto& event : events) {
        // Checked per event: a receiver of changed may dispose the service before the loop ends.
        if (_closed) return;
        if (event.kind == platform::DirectoryEvent::Kind::Moved) {
            const QString from = ProjectPaths::normalizePath(QString::fromStdString(event.path));
            const QString to = ProjectPaths::normalizePath(QString::fromStdString(event.destination));
            if (!from.isEmpty() && !to.isEmpty() && _trackedFolders.contains(from)) {
                Q_EMIT changed({ProjectFolderChangeType::moved, from, to});
            }
        }
        _scheduleDirtyEvent();
    }
}

void ProjectFolderWatchService::_scheduleDirtyEvent() {
    if (_closed || _dirtyTimer.isActive()) return;
    _dirtyTimer.start();
}

QCoro::Task<> ProjectFolderWatchService::dispose() {
    _pollTimer.stop();
    _dirtyTimer.stop();
    _watchers.clear();
    _closed = true;
    co_return;
}

}  // namespace zentrova
