#pragma once

#include "features/projects/domain/ProjectFolderChangeEvent.h"
#include "platform/DirectoryWatcher.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <vector>

namespace zentrova {

namespace platform {
class QtDirectoryWatcher;
}

// Notices project folders being renamed, moved or removed outside the system by watching
// their parent folders (not the folders themselves, so captures written inside cause
// nothing). A rename of a tracked folder is reported at once as `moved`; any change asks
// for a reconcile through `dirty`, at most once per 350 ms. Parents that are missing or
// cannot be watched are covered by a dirty event every polling interval.
class ProjectFolderWatchService : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPollingIntervalMs = 3000;
    static constexpr int kDirtyDelayMs = 350;

    explicit ProjectFolderWatchService(int pollingIntervalMs = kDefaultPollingIntervalMs, QObject* parent = nullptr);
    ~ProjectFolderWatchService() override;

    QCoro::Task<> updateTrackedFolders(QStringList folders);
    QCoro::Task<> dispose();

    bool isPolling() const { return _pollTimer.isActive(); }
    QStringList watchedDirectories() const;
    bool isClosed() const { return _closed; }

Q_SIGNALS:
    void changed(const zentrova::ProjectFolderChangeEvent& event);

private:
    void _onDirectoryEvents(const std::vector<platform::DirectoryEvent>& events);
    void _scheduleDirtyEvent();

    int _pollingIntervalMs;
    QSet<QString> _trackedFolders;
    std::map<QString, std::unique_ptr<platform::QtDirectoryWatcher>> _watchers;
    QTimer _pollTimer;
    QTimer _dirtyTimer;
    bool _closed = false;
};

}  // namespace zentrova
