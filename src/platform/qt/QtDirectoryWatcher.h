#pragma once

#include "platform/DirectoryWatcher.h"

#include <QObject>

#include <memory>
#include <vector>

namespace zentrova::platform {

// Delivers a DirectoryWatcher's events on the thread that owns this object.
class QtDirectoryWatcher : public QObject {
    Q_OBJECT
public:
    // Throws PlatformError when the folder cannot be watched.
    explicit QtDirectoryWatcher(const QString& directory, QObject* parent = nullptr);
    ~QtDirectoryWatcher() override;

Q_SIGNALS:
    void eventsArrived(const std::vector<zentrova::platform::DirectoryEvent>& events);

private:
    std::unique_ptr<DirectoryWatcher> _backend;
};

}  // namespace zentrova::platform
