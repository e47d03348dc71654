#include "core/storage/StorageService.h"

#include "core/storage/StoredRowText.h"

#include "core/utils/Diagnostics.h"
#include "core/utils/Failure.h"
#include "platform/Paths.h"
#include "platform/qt/QtDirectoryWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>

namespace zentrova {
namespace {

using Json = StorageService::Json;

// Milliseconds since the Unix epoch on the system clock; the value is stored in updated_at and
// used in the names of rows kept aside.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(floor<milliseconds>(system_clock::now()).time_since_epoch()).count();
}

// APPDATA when it is set, else the user's data folder ($XDG_DATA_HOME, ~/.local/share): one
// store per user, whatever folder the program was started from.
QString appDataRoot() { return QString::fromStdString(platform::userDataDir()); }

// Lowercased first, so "Config.JSON" also counts as a JSON path.
bool endsWithJson(const QString& path) { return path.toLower().endsWith(QLatin1String(".json")); }

// One prepared statement, finalised on every path out.
class Statement {
public:
    // When preparing fails the constructor throws, so the destructor never runs for a statement
    // that was not made.
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
            throw Failure(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
    // binding; the explicit length keeps embedded zero bytes.
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }

    // True while a row is available.
    bool step() {
        // Anything other than ROW or DONE becomes a Failure, for example SQLITE_BUSY once the busy
        // timeout has run out.
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw Failure(std::string("SQLite: ") + sqlite3_errmsg(_db));
    }

    // Matches the column name as the SELECT spells it, including an alias such as "total", by a
    // linear scan; gives -1 when no column has that name.
    int columnIndex(const char* name) const {
        for (int i = 0; i < sqlite3_column_count(_stmt); ++i) {
            if (std::string(sqlite3_column_name(_stmt, i)) == name) return i;
        }
        return -1;
    }
    // A column the statement does not have counts as NULL.
    bool isNull(const char* name) const {
        int i = columnIndex(name);
        return i < 0 || sqlite3_column_type(_stmt, i) == SQLITE_NULL;
    }
    // The length comes from sqlite3_column_bytes, so the text is kept whole even with zero bytes
    // inside; a NULL pointer gives an empty string.
    std::string text(const char* name) const {
        int i = columnIndex(name);
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, i));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(_stmt, i))) : std::string();
    }
    std::int64_t integer(const char* name) const { return sqlite3_column_int64(_stmt, columnIndex(name)); }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

// Gives 0 when the count comes back NULL or no row is returned.
std::int64_t rowCount(sqlite3* db) {
    Statement count(db, "SELECT COUNT(*) AS total FROM kv_store");
    return count.step() && !count.isNull("total") ? count.integer("total") : 0;
}

// Parameters: 1 is the key, 2 the encoded JSON and 3 the timestamp in milliseconds; an existing
// key keeps its row and gets the new text and time.
constexpr const char* kUpsertSql =
    "INSERT INTO kv_store (storage_key, json_value, updated_at) VALUES (?, ?, ?) "
    "ON CONFLICT(storage_key) DO UPDATE SET json_value = excluded.json_value, updated_at = excluded.updated_at";

}  // namespace

// Each start() on a single-shot timer restarts the 120 ms countdown, so a burst of file events
// within 120 ms of each other leads to one reload after the last event.
StorageService::StorageService(std::optional<QString> filePath, QObject* parent)
    : QObject(parent), _filePath(std::move(filePath)) {
    _reloadTimer.setSingleShot(true);
    _reloadTimer.setInterval(kReloadDebounceMs);
    connect(&_reloadTimer, &QTimer::timeout, this, [this] {
        // Nothing thrown from a timer can be caught further up: keep the cache, the next file
        // event tries again.
        try {
            _reloadFromDatabase(true);
        } catch (const std::exception& e) {
            writeDiagnostic(QStringLiteral("Zentrova: no se pudo recargar SQLite: ") + QString::fromUtf8(e.what()));
        }
    });
}

StorageService::~StorageService() {
    _watcher.reset();
    if (_db) sqlite3_close_v2(_db);
}

// Examples: "/tmp/a.json" gives "/tmp/a.json.db", "/tmp/a.db" is used as it is, and no path gives
// <data>/Zentrova/zentrova.db.
QString StorageService::databaseFilePath() const {
    if (_filePath) return endsWithJson(*_filePath) ? *_filePath + QStringLiteral(".db") : *_filePath;
    return appDataRoot() + QStringLiteral("/Zentrova/zentrova.db");
}

// A given path that does not end in .json still falls back to the default config.json.
QString StorageService::configFilePath() const {
    if (_filePath && endsWithJson(*_filePath)) return *_filePath;
    return appDataRoot() + QStringLiteral("/Zentrova/config.json");
}

// SQLite allocates the error text, so it is freed with sqlite3_free before the throw; when SQLite
// gives no text, the connection's last error message is used.
void StorageService::_exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(_db);
        sqlite3_free(error);
        throw Failure("SQLite: " + message);
    }
}

void StorageService::init() {
    if (_initialized) return;
    const QString path = databaseFilePath();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw Failure(QStringLiteral("No se pudo crear la carpeta de %1").arg(path));
    }
    sqlite3* db = nullptr;
    // On failure SQLite may still hand back a handle that carries the error message, so it is
    // closed; a null handle means it could not allocate one.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "sin memoria";
        sqlite3_close_v2(db);
        throw Failure("No se pudo abrir la base de datos: " + message);
    }
    _db = db;
    // Any failure from here on closes the connection again, so that a later init() starts over
    // with one connection and none is left open behind a service that is not initialised.
    try {
        try {
            _exec("PRAGMA journal_mode = WAL;");
        } catch (const Failure&) {
            // Another mode still works, only with less concurrency.
        }
        // For up to 4000 ms, a locked database makes SQLite retry instead of failing with
        // SQLITE_BUSY at once.
        _exec("PRAGMA busy_timeout = 4000;");
        _exec("PRAGMA synchronous = NORMAL;");
        _exec("PRAGMA foreign_keys = ON;");
        _exec("CREATE TABLE IF NOT EXISTS kv_store (storage_key TEXT PRIMARY KEY, json_value TEXT NOT NULL, "
              "updated_at INTEGER NOT NULL);");
        _exec("CREATE INDEX IF NOT EXISTS idx_kv_store_updated_at ON kv_store(updated_at);");
        // Migration runs before the first load so that migrated rows are already in the starting
        // cache; loading with notify false lets a read failure propagate out of init().
        _migrateLegacyJsonIfNeeded();
        _reloadFromDatabase(false);
    } catch (...) {
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw;
    }
    _initialized = true;
    _startWatching();
}

// Every error, including invalid JSON, ends in a diagnostic line and never leaves this function,
// so init() goes on with whatever the table holds; once any row exists, the file is not read
// again.
void StorageService::_migrateLegacyJsonIfNeeded() {
    try {
        // Counted without the write lock first, so that the starts after the first take none.
        if (rowCount(_db) >= 1) return;
        QFile file(configFilePath());
        if (!file.exists()) return;
        if (!file.open(QIODevice::ReadOnly)) throw Failure(file.errorString());
        const std::string text = file.readAll().toStdString();
        if (QString::fromStdString(text).trimmed().isEmpty()) return;
        // The depth is checked before parsing, which keeps deeply nested text away from the
        // recursive copy and encode steps that follow.
        if (StoredRowText::nestedDeeperThan(text, StoredRowText::kMaxNesting)) {
            throw Failure("el archivo anida mas de " + std::to_string(StoredRowText::kMaxNesting) + " niveles");
        }
        const Json decoded = Json::parse(text);  // invalid JSON is a migration failure
        if (!decoded.is_object() || decoded.empty()) return;

        const std::int64_t now = nowMs();
        // IMMEDIATE takes the write lock at once, so no other process can write between the second
        // count and the inserts.
        _exec("BEGIN IMMEDIATE TRANSACTION");
        try {
            // Counted again under the lock: another first start may have migrated since.
            if (rowCount(_db) >= 1) {
                _exec("COMMIT");
                return;
            }
            // Each top-level key becomes one row with its value re-encoded, and all rows share one
            // timestamp; for example {"a":1,"b":[2]} gives rows a → "1" and b → "[2]".
            for (const auto& [key, value] : decoded.items()) {
                Statement insert(_db, kUpsertSql);
                insert.bind(1, key);
                insert.bind(2, value.dump());
                insert.bind(3, now);
                insert.step();
            }
            _exec("COMMIT");
        } catch (...) {
            // The result of ROLLBACK is ignored; the rethrow reaches the outer catch, which writes
            // the diagnostic.
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const std::exception& e) {
        writeDiagnostic(QStringLiteral("Zentrova: error migrando config legacy a SQLite: ") +
                        QString::fromUtf8(e.what()));
    }
}

// _reportedRows holds every key already reported, so insert().second is true only the first time a
// key fails.
std::optional<Json> StorageService::_decodeRow(const std::string& key, const std::string& text) {
    std::string why;
    auto value = StoredRowText::decode(key, text, &why);
    // Said once per process: every reload meets the row again.
    if (!value && _reportedRows.insert(key).second) {
        writeDiagnostic(QStringLiteral("Zentrova: se omite la fila \"%1\" de SQLite: %2")
                            .arg(QString::fromUtf8(key), QString::fromStdString(why)));
    }
    return value;
}

void StorageService::reloadFromDisk() {
    init();
    _reloadFromDatabase(true);
}

// Builds a new map and keeps it only when its fingerprint differs. Rows with a NULL key or value,
// and rows that do not decode, are left out. A Failure is logged when notify is set and rethrown
// otherwise, which is the init() case.
void StorageService::_reloadFromDatabase(bool notify) {
    if (!_db) return;
    std::map<std::string, Json> next;
    try {
        Statement select(_db, "SELECT storage_key, json_value FROM kv_store ORDER BY storage_key");
        while (select.step()) {
            if (select.isNull("storage_key") || select.isNull("json_value")) continue;
            const std::string key = select.text("storage_key");
            if (auto value = _decodeRow(key, select.text("json_value"))) next[key] = std::move(*value);
        }
    } catch (const Failure& e) {
        if (notify) {
            // From the debounce timer nobody can catch this: keep the cache, retry on the next event.
            writeDiagnostic(QStringLiteral("Zentrova: no se pudo recargar SQLite: ") + e.message());
            return;
        }
        throw;
    }
    // A reload caused by this process's own write finds the fingerprint that the write already
    // stored, so it emits nothing.
    std::string fingerprint = computeFingerprint(next);
    if (fingerprint == _fingerprint) return;
    _cache = std::move(next);
    _fingerprint = std::move(fingerprint);
    if (notify) Q_EMIT changed();
}

// std::map iterates in key order and ordered_json keeps insertion order, so equal content always
// encodes to the same text; nested objects keep their own order.
std::string StorageService::computeFingerprint(const std::map<std::string, Json>& cache) {
    Json ordered = Json::object();
    for (const auto& [key, value] : cache) ordered[key] = value;
    return ordered.dump();
}

// The getters read only the cache; they never call init() or touch the database.
std::optional<Json> StorageService::getValue(const std::string& key) const {
    auto it = _cache.find(key);
    if (it == _cache.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> StorageService::getString(const std::string& key) const {
    auto it = _cache.find(key);
    // A value of another type gives nothing, not its text.
    if (it == _cache.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

std::optional<Json> StorageService::getMap(const std::string& key) const {
    auto it = _cache.find(key);
    if (it == _cache.end() || !it->second.is_object()) return std::nullopt;
    return it->second;
}

std::vector<Json> StorageService::getMapList(const std::string& key) const {
    std::vector<Json> maps;
    auto it = _cache.find(key);
    // Example: [{"a":1},2,{"b":2}] gives the two objects and skips 2.
    if (it == _cache.end() || !it->second.is_array()) return maps;
    for (const auto& element : it->second) {
        if (element.is_object()) maps.push_back(element);
    }
    return maps;
}

void StorageService::setValue(const std::string& key, Json value) { _upsertKey(key, std::move(value)); }

void StorageService::setMapList(const std::string& key, const std::vector<Json>& maps) {
    Json list = Json::array();
    for (const auto& map : maps) list.push_back(map);
    _upsertKey(key, std::move(list));
}

// Must run inside the caller's transaction. The kept copy gets a key such as "k.unreadable-<ms>",
// and INSERT … SELECT copies the stored bytes inside SQLite without decoding them.
void StorageService::_writeRow(const std::string& key, const Json& value) {
    // A row this store cannot read (another program's bytes, a damaged file) may still be
    // someone's data: it is kept aside under another key, byte for byte, rather than lost.
    {
        Statement select(_db, "SELECT json_value FROM kv_store WHERE storage_key = ?");
        select.bind(1, key);
        // No `why` is passed, so only the diagnostic below is written for this row.
        if (select.step() && !select.isNull("json_value") && !StoredRowText::decode(key, select.text("json_value"))) {
            const std::int64_t now = nowMs();
            const std::string aside = key + ".unreadable-" + std::to_string(now);
            Statement keep(_db,
                           "INSERT OR REPLACE INTO kv_store (storage_key, json_value, updated_at) "
                           "SELECT ?, json_value, ? FROM kv_store WHERE storage_key = ?");
            keep.bind(1, aside);
            keep.bind(2, now);
            keep.bind(3, key);
            keep.step();
            writeDiagnostic(QStringLiteral("Zentrova: la fila \"%1\" de SQLite no se puede leer; se guarda aparte como "
                                           "\"%2\" antes de reemplazarla")
                                .arg(QString::fromUtf8(key), QString::fromUtf8(aside)));
        }
    }
    Statement upsert(_db, kUpsertSql);
    upsert.bind(1, key);
    upsert.bind(2, value.dump());
    upsert.bind(3, nowMs());
    upsert.step();
}

// A failure in init() or in the write propagates; the cache changes only after COMMIT, so a failed
// write leaves it as it was.
void StorageService::_upsertKey(const std::string& key, Json value) {
    init();
    if (!_db) return;
    // One transaction, so that the row kept aside is the one this write replaces.
    _exec("BEGIN IMMEDIATE TRANSACTION");
    try {
        _writeRow(key, value);
        _exec("COMMIT");
    } catch (...) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    _cache[key] = std::move(value);
    // The fingerprint is updated so that the reload started by this write's own file events sees
    // no difference.
    _fingerprint = computeFingerprint(_cache);
    Q_EMIT changed();
}

// `change` runs inside the transaction, and an exception from it rolls the transaction back; its
// result is always kept, so _updateIf writes it unless it equals the stored text.
Json StorageService::update(const std::string& key, const std::function<Json(const std::optional<Json>&)>& change) {
    Json next;
    _updateIf(key, [&](const std::optional<Json>& current) -> std::optional<Json> {
        next = change(current);
        return next;
    });
    return next;
}

bool StorageService::replaceIfUnchanged(const std::string& key, const std::optional<Json>& expected,
                                        const Json& value) {
    // The values are compared as encoded text, so with ordered_json {"a":1,"b":2} and
    // {"b":2,"a":1} count as different and the replace is refused.
    const std::optional<std::string> expectedText = expected ? std::optional(expected->dump()) : std::nullopt;
    return _updateIf(key, [&](const std::optional<Json>& current) -> std::optional<Json> {
        const std::optional<std::string> currentText = current ? std::optional(current->dump()) : std::nullopt;
        if (currentText != expectedText) return std::nullopt;
        return value;
    });
}

// `change` may run while the write lock is held, so it should do no slow work.
bool StorageService::_updateIf(const std::string& key,
                               const std::function<std::optional<Json>(const std::optional<Json>&)>& change) {
    init();
    if (!_db) throw Failure("La base de datos no esta abierta");
    _exec("BEGIN IMMEDIATE TRANSACTION");
    std::optional<Json> next;
    bool written = false;
    try {
        std::optional<Json> current;
        std::string currentText;
        {
            Statement select(_db, "SELECT json_value FROM kv_store WHERE storage_key = ?");
            select.bind(1, key);
            if (select.step() && !select.isNull("json_value")) {
                currentText = select.text("json_value");
                // A row that is not UTF-8 counts as no row: the change replaces it.
                current = _decodeRow(key, currentText);
            }
        }
        next = change(current);
        // An unchanged value is not written again: a write announces a change in every
        // process, and listeners that answer a change with an update must come to rest.
        if (next && (!current || next->dump() != currentText)) {
            _writeRow(key, *next);
            written = true;
        }
        _exec("COMMIT");
    } catch (...) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The cache is touched only after a successful COMMIT.
    if (written) {
        _cache[key] = *next;
        _fingerprint = computeFingerprint(_cache);
        Q_EMIT changed();
    }
    return next.has_value();
}

// The folder is watched, not the file, so that the -wal and -shm files and a database file
// replaced under its name are all seen; names are compared lowercased.
void StorageService::_startWatching() {
    _watcher.reset();
    const QFileInfo database(databaseFilePath());
    const QString directory = database.absolutePath();
    const QString name = database.fileName().toLower();
    try {
        QDir().mkpath(directory);
        _watcher = std::make_unique<platform::QtDirectoryWatcher>(directory);
    } catch (const std::exception& e) {
        writeDiagnostic(QStringLiteral("Zentrova: no se pudo iniciar watcher SQLite: ") + QString::fromUtf8(e.what()));
        return;
    }
    connect(_watcher.get(), &platform::QtDirectoryWatcher::eventsArrived, this,
            [this, name](const std::vector<platform::DirectoryEvent>& events) {
                for (const auto& event : events) {
                    // Changes were lost: the database may be among them.
                    if (event.kind == platform::DirectoryEvent::Kind::Rescan) {
                        _reloadTimer.start();
                        return;
                    }
                    for (const auto& path : {event.path, event.destination}) {
                        // Backslashes become slashes before the last path segment is taken; the
                        // destination is checked as well, so a rename onto the database also
                        // counts.
                        QString segment = QString::fromStdString(path).replace('\\', '/').section('/', -1).toLower();
                        if (segment == name || segment == name + QLatin1String("-wal") ||
                            segment == name + QLatin1String("-shm")) {
                            _reloadTimer.start();
                            return;
                        }
                    }
                }
            });
}

}  // namespace zentrova
