// The values the program reads back from the shared store, as another process (or another
// program, or a damaged file) may have left them: the input is up to three row texts
// separated by NUL bytes, for "settings", "projects" and "capture_history" (a part left
// out is no row). They are written into the database behind the store's back, the store
// reloads them as it does when a sibling writes, and each repository reads its own and
// then makes the change a user makes first (using a project, recording a capture).
#include "FuzzSupport.h"

#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/settings/data/SettingsRepository.h"
#include "support/Await.h"

#include <QUuid>

#include <sqlite3.h>

using namespace zentrova;

namespace {

struct Target {
    QString path = fuzz::scratchPath(QStringLiteral("store/zentrova.db"));
    StorageService storage{path};
    FileSystemService files;
    SettingsRepository settings{storage};
    ProjectRepository projects{storage, files};
    CaptureRepository history{storage};
    sqlite3* raw = nullptr;

    Target() {
        storage.init();
        if (sqlite3_open(path.toUtf8().constData(), &raw) != SQLITE_OK) fuzz::fail("no raw connection");
        sqlite3_busy_timeout(raw, 4000);
    }
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fuzz::fail(sqlite3_errmsg(db));
}

void putRow(sqlite3* db, const char* key, const QByteArray& text) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kv_store (storage_key, json_value, updated_at) VALUES (?, ?, 1)", -1, &insert,
                       nullptr);
    sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) fuzz::fail(sqlite3_errmsg(db));
    sqlite3_finalize(insert);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Target target;
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\0');
    exec(target.raw, "DELETE FROM kv_store");
    const char* keys[] = {"settings", "projects", "capture_history"};
    for (int i = 0; i < 3 && i < parts.size(); ++i) putRow(target.raw, keys[i], parts[i]);
    try {
        target.storage.reloadFromDisk();
    } catch (const std::exception&) {
        fuzz::fail("a reload of readable database rows threw");
    }

    try {
        (void)test::await(target.settings.loadSettings());
        const ProjectList projects = test::await(target.projects.getProjects());
        if (!projects.empty()) test::await(target.projects.markProjectUsed(projects.front().id));
        const CaptureHistory before = test::await(target.history.getHistory());
        CaptureEntity capture{QUuid::createUuid().toString(QUuid::WithoutBraces), fuzz::scratchPath("a.png"),
                              QDateTime(QDate(2026, 12, 17), QTime(10, 0)), QStringLiteral("QA")};
        test::await(target.history.saveCapture(capture));
        const CaptureHistory after = test::await(target.history.getHistory());
        if (after.empty() || after.front() != capture) fuzz::fail("a recorded capture is not first in the history");
        const std::size_t kept = std::min<std::size_t>(before.size(), CaptureRepository::kMaxHistory - 1);
        if (after.size() != kept + 1 || !std::equal(before.begin(), before.begin() + kept, after.begin() + 1)) {
            fuzz::fail("recording a capture lost or changed earlier records");
        }
    } catch (const std::exception& e) {
        // A failure the program reports (a Failure) is an answer; anything else escaping a
        // repository is not.
        if (!dynamic_cast<const Failure*>(&e)) fuzz::fail(e.what());
    }
    return 0;
}
