#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace zentrova {

namespace platform {
class QtDirectoryWatcher;
}

// The per-user key-value store of JSON values, shared by every role process. Reads are
// served from an in-memory copy; writes go through to SQLite at once; writes made by
// sibling processes are noticed through the database files and announced on changed().
class StorageService : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kReloadDebounceMs = 120;

    explicit StorageService(std::optional<QString> filePath = std::nullopt, QObject* parent = nullptr);
    ~StorageService() override;

    QString databaseFilePath() const;
    QString configFilePath() const;

    // Opens and prepares the store; does nothing the second time. Throws Failure, and then
    // leaves no connection open: a later call starts over.
    void init();
    bool isInitialized() const { return _initialized; }

    // Initialises when needed, then reloads the cache, announcing a change when it differs.
    void reloadFromDisk();

    std::optional<Json> getValue(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    // The cached value when it is an object.
    std::optional<Json> getMap(const std::string& key) const;
    // The objects of the cached value when it is an array; other elements are skipped.
    std::vector<Json> getMapList(const std::string& key) const;

    // Throws Failure when the statement fails; the cache is then left as it was.
    void setValue(const std::string& key, Json value);
    void setMapList(const std::string& key, const std::vector<Json>& maps);

    // Reads the key's stored value from the database, passes it to `change` and writes the
    // result, all inside one immediate transaction, so that concurrent read-modify-write
    // cycles of several processes never lose each other's changes. `change` receives
    // nothing when the key has no row. A result equal to the stored text is not written
    // and announces nothing. Returns the resulting value. Throws Failure.
    Json update(const std::string& key, const std::function<Json(const std::optional<Json>&)>& change);

    // Writes `value` inside one immediate transaction, but only while the stored value is still
    // `expected` (nothing: no row). Returns false, writing nothing, when another process has
    // changed it since. A value equal to the stored text is not written. Throws Failure.
    bool replaceIfUnchanged(const std::string& key, const std::optional<Json>& expected, const Json& value);

    // The cache encoded with its top-level keys in ascending order.
    static std::string computeFingerprint(const std::map<std::string, Json>& cache);

Q_SIGNALS:
    // One event after every write of this process, and after every reload that found a
    // different content.
    void changed();

private:
    void _migrateLegacyJsonIfNeeded();
    // The decoded row, or nothing (said once with a diagnostic line) when it is not UTF-8.
    std::optional<Json> _decodeRow(const std::string& key, const std::string& text);
    // Runs `change` on the stored value inside one immediate transaction and writes what it
    // gives, unless that is nothing or equal to the stored text. True when it gave a value.
    bool _updateIf(const std::string& key,
                   const std::function<std::optional<Json>(const std::optional<Json>&)>& change);
    void _reloadFromDatabase(bool notify = true);
    void _upsertKey(const std::string& key, Json value);
    void _writeRow(const std::string& key, const Json& value);
    void _startWatching();
    void _exec(const char* sql);

    std::optional<QString> _filePath;
    sqlite3* _db = nullptr;
    bool _initialized = false;
    std::map<std::string, Json> _cache;
    std::string _fingerprint = "{}";
    std::set<std::string> _reportedRows;
    std::unique_ptr<platform::QtDirectoryWatcher> _watcher;
    QTimer _reloadTimer;
};

}  // namespace zentrova
