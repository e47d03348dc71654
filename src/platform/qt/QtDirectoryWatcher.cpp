#include "platform/qt/QtDirectoryWatcher.h"

#include <QMetaObject>

namespace zentrova::platform {

QtDirectoryWatcher::QtDirectoryWatcher(const QString& directory, QObject* parent) : QObject(parent) {
    // The backend joins its thread before this object is destroyed, and Qt drops queued
    // calls to a destroyed receiver, so no event outlives the watcher.
    _backend = DirectoryWatcher::start(directory.toStdString(), [this](std::vector<DirectoryEvent> events) {
        QMetaObject::invokeMethod(
            this, [this, events = std::move(events)] { Q_EMIT eventsArrived(events); }, Qt::QueuedConnection);
    });
}

QtDirectoryWatcher::~QtDirectoryWatcher() { _backend.reset(); }

}  // namespace zentrova::platform
