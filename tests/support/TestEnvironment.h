#pragma once

#include "support/Await.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace zentrova::test {

// Gives a test its own APPDATA and private runtime folder, restoring the old values after.
class ScopedUserFolders {
public:
    ScopedUserFolders();
    ~ScopedUserFolders();

    QString root() const { return _root.path(); }
    QString appData() const { return _root.path() + QStringLiteral("/appdata"); }
    QString runtime() const { return _root.path() + QStringLiteral("/run"); }
    QString databasePath() const { return appData() + QStringLiteral("/Zentrova/zentrova.db"); }
    // A project folder for the test, e.g. "qa/Login", made if it is missing.
    QString makeFolder(const QString& relative) const;

    // The environment for a child process that must share these folders.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir _root;
    QByteArray _oldAppData;
    QByteArray _oldRuntime;
};

// Makes `relative` in the test's folders and puts it in the store as the active project, as
// the projects screen leaves it; gives its path.
QString storeProjectFolder(const ScopedUserFolders& folders, const QString& relative);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the event loop for `ms` milliseconds.
void pump(int ms);

// The image encoded as a file of the given format ("PNG", "JPG").
QByteArray encodeImage(const QImage& image, const char* format = "PNG");

}  // namespace zentrova::test
