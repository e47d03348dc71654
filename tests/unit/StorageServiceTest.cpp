/*
 * Exercises the key-value storage service against a real SQLite file under per-test user folders:
 * creation on first start, the path rule for explicit paths, a one-time import of a legacy JSON
 * config, typed reads, write-through with change signals, transactional update and the cache
 * fingerprint. Each fixture owns its own user folders, so every test starts with its own database
 * path. RawDatabase opens the same file beside the service to read rows or plant rows the service
 * did not write, which is how foreign writes and non-JSON rows are produced.
 */
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Json = StorageService::Json;
using test::RawDatabase;

class StorageServiceTest : public ::testing::Test {
protected:
    // The app folder is created first because QFile::open does not create directories; an ASSERT
    // inside a void helper only returns from the helper, not from the test.
    void writeLegacy(const QByteArray& content) {
        QDir().mkpath(folders.appData() + "/Zentrova");
        QFile file(folders.appData() + "/Zentrova/config.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Lives for the whole test, longer than any StorageService or RawDatabase made in the body, so
    // all of them see the same per-test paths.
    test::ScopedUserFolders folders;
};

TEST_F(StorageServiceTest, FirstStartCreatesTheDatabaseQuietly) {
    StorageService storage;
    QSignalSpy changes(&storage, &StorageService::changed);
    // init is expected to be idempotent. Neither call may emit changed, which the spy checks after
    // events have been pumped for 200 ms.
    storage.init();
    storage.init();  // a second call does nothing
    EXPECT_EQ(storage.databaseFilePath(), folders.databasePath());
    ASSERT_TRUE(QFile::exists(folders.databasePath()));
    RawDatabase raw(folders.databasePath());
    // Both the table and its updated_at index must exist; ORDER BY name makes the comparison
    // independent of creation order.
    EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master WHERE name IN ('kv_store','idx_kv_store_updated_at') "
                       "ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"idx_kv_store_updated_at"}, {"kv_store"}}));
    // The service is expected to switch the database to write-ahead logging, which is also why
    // another test deletes the -wal and -shm side files.
    EXPECT_EQ(raw.rows("PRAGMA journal_mode")[0][0], "wal");
    EXPECT_FALSE(storage.getValue("projects"));
    // Pumping lets any file-watch or debounce timers fire, so a change signal caused by creating
    // the database would show up in the count.
    test::pump(200);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(StorageServiceTest, ExplicitPathsFollowTheJsonRule) {
    // A path ending in .json, in any letter case, is taken as the config file and the database
    // gets .db appended. Any other path is the database itself, and the config stays at the
    // default place under appData.
    EXPECT_EQ(StorageService(QStringLiteral("/x/Conf.JSON")).databaseFilePath(), QStringLiteral("/x/Conf.JSON.db"));
    EXPECT_EQ(StorageService(QStringLiteral("/x/Conf.JSON")).configFilePath(), QStringLiteral("/x/Conf.JSON"));
    EXPECT_EQ(StorageService(QStringLiteral("/x/store.db")).databaseFilePath(), QStringLiteral("/x/store.db"));
    EXPECT_EQ(StorageService(QStringLiteral("/x/store.db")).configFilePath(),
              folders.appData() + QStringLiteral("/Zentrova/config.json"));
}

TEST_F(StorageServiceTest, LegacyConfigIsMigratedOnceWithOneTimeStamp) {
    // Three top-level keys. capture_history holds a JSON string whose text is [], not an array, so
    // it must come back through getString as that text.
    writeLegacy(R"({"settings":{"jpgQuality":"max"},"projects":[{"path":"/a"}],"capture_history":"[]"})");
    {
        // The inner scope destroys the service before RawDatabase opens the file.
        StorageService storage;
        storage.init();
        EXPECT_EQ(storage.getMap("settings")->at("jpgQuality"), "max");
        EXPECT_EQ(storage.getMapList("projects").size(), 1u);
        EXPECT_EQ(storage.getString("capture_history"), "[]");
    }
    RawDatabase raw(folders.databasePath());
    // A single distinct updated_at across all three rows means the import stamps every row with
    // one timestamp.
    auto stamps = raw.rows("SELECT DISTINCT updated_at FROM kv_store");
    EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM kv_store")[0][0], "3");
    EXPECT_EQ(stamps.size(), 1u);

    // A different legacy file with a new key, written after the database exists. The second
    // service must keep the stored settings and not import other, so the import happens once, not
    // on every start.
    writeLegacy(R"({"settings":{"jpgQuality":"high"},"other":1})");
    StorageService again;
    again.init();
    EXPECT_EQ(again.getMap("settings")->at("jpgQuality"), "max");
    EXPECT_FALSE(again.getValue("other"));
}

TEST_F(StorageServiceTest, UnusableLegacyFilesLeaveTheTableEmpty) {
    // Each content is unusable in a different way: a top-level array, only whitespace, invalid
    // JSON and an empty object. In each case init must not throw and kv_store must stay empty.
    for (const QByteArray& content : {QByteArray("[1,2]"), QByteArray("   \n"), QByteArray("{not json"),
                                      QByteArray("{}")}) {
        SCOPED_TRACE(content.toStdString());
        // The database and its WAL side files are removed so that each case starts with no
        // database and the legacy import runs again.
        QFile::remove(folders.databasePath());
        QFile::remove(folders.databasePath() + "-wal");
        QFile::remove(folders.databasePath() + "-shm");
        writeLegacy(content);
        StorageService storage;
        EXPECT_NO_THROW(storage.init());
        RawDatabase raw(folders.databasePath());
        EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM kv_store")[0][0], "0");
    }
}

TEST_F(StorageServiceTest, RowsThatAreNotJsonReadBackAsText) {
    {
        StorageService storage;
        storage.init();
    }
    RawDatabase raw(folders.databasePath());
    // Planted behind the service with the bare text abc, which is not valid JSON. The three values
    // fill storage_key, json_value and updated_at in column order.
    raw.exec("INSERT INTO kv_store VALUES ('note', 'abc', 1)");
    StorageService storage;
    storage.init();
    EXPECT_EQ(storage.getString("note"), "abc");
}

TEST_F(StorageServiceTest, TypedReadsFallBackWhenTheTypeDiffers) {
    StorageService storage;
    storage.setValue("object", Json::parse(R"({"a":1})"));
    storage.setValue("mixed", Json::parse(R"([{"a":1}, 5, "x", {"b":2}])"));
    // getMapList on an object gives an empty list. On a mixed array it keeps only the object
    // entries, in order, so the list has two items and the second is {b:2}.
    EXPECT_TRUE(storage.getMapList("object").empty());
    auto list = storage.getMapList("mixed");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], Json::parse(R"({"b":2})"));
    // A type mismatch in getMap or getString gives an empty optional rather than an exception or a
    // conversion.
    EXPECT_FALSE(storage.getMap("mixed"));
    EXPECT_FALSE(storage.getString("object"));
    EXPECT_TRUE(storage.getMapList("missing").empty());
}

TEST_F(StorageServiceTest, EveryWriteAnnouncesOnceAndIsWrittenThrough) {
    StorageService storage;
    storage.init();
    QSignalSpy changes(&storage, &StorageService::changed);
    // The same value is written twice and both writes emit changed, so no equality check skips an
    // unchanged write.
    storage.setMapList("projects", {Json::parse(R"({"path":"/a","name":"A"})")});
    storage.setMapList("projects", {Json::parse(R"({"path":"/a","name":"A"})")});
    EXPECT_EQ(changes.count(), 2);
    test::pump(300);  // the file events of our own writes find nothing new
    EXPECT_EQ(changes.count(), 2);

    RawDatabase raw(folders.databasePath());
    // The column holds the compact serialisation with keys in the order they were given, path
    // before name.
    EXPECT_EQ(raw.rows("SELECT json_value FROM kv_store WHERE storage_key='projects'")[0][0],
              R"([{"path":"/a","name":"A"}])");
}

TEST_F(StorageServiceTest, AForeignWriteIsAnnouncedOnceAfterTheDebounce) {
    StorageService storage;
    storage.init();
    QSignalSpy changes(&storage, &StorageService::changed);
    {
        RawDatabase raw(folders.databasePath());
        // An insert followed by an update from another connection gives two file changes in quick
        // succession. The service must merge them into a single changed signal after its debounce.
        raw.exec(R"(INSERT INTO kv_store VALUES ('projects', '[{"path":"/b"}]', 5))");
        raw.exec(R"(UPDATE kv_store SET updated_at = 6 WHERE storage_key = 'projects')");
    }
    // Up to 3000 ms are allowed for the first signal; the 300 ms pump that follows checks that no
    // second signal arrives.
    ASSERT_TRUE(test::waitUntil([&] { return changes.count() >= 1; }, 3000));
    test::pump(300);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(storage.getMapList("projects")[0]["path"], "/b");
}

TEST_F(StorageServiceTest, UpdateReadsTheStoredValueNotTheCache) {
    StorageService storage;
    // No init call here. setValue still writes the row that RawDatabase then changes underneath
    // the cached value.
    storage.setValue("list", Json::array({1}));
    {
        RawDatabase raw(folders.databasePath());
        raw.exec("UPDATE kv_store SET json_value = '[1,2]' WHERE storage_key = 'list'");
    }
    // The callback must get the stored value: appending 3 to the stored [1,2] gives [1,2,3],
    // whereas the cached [1] would give [1,3].
    auto written = storage.update("list", [](const std::optional<Json>& current) {
        Json next = current.value_or(Json::array());
        next.push_back(3);
        return next;
    });
    EXPECT_EQ(written, Json::parse("[1,2,3]"));
    EXPECT_EQ(*storage.getValue("list"), Json::parse("[1,2,3]"));

    // For a key with no row, the callback gets an empty optional and its result is both written
    // and returned.
    auto fresh = storage.update("new", [](const std::optional<Json>& current) {
        EXPECT_FALSE(current.has_value());
        return Json("x");
    });
    EXPECT_EQ(fresh, "x");
}

TEST_F(StorageServiceTest, AFailedUpdateRollsBackAndKeepsTheCache) {
    StorageService storage;
    storage.setValue("list", Json::array({1}));
    QSignalSpy changes(&storage, &StorageService::changed);
    // The callback throws inside update. The Failure propagates, the value stays [1] and no
    // changed signal is emitted.
    EXPECT_THROW(storage.update("list", [](const std::optional<Json>&) -> Json { throw Failure("no"); }), Failure);
    EXPECT_EQ(*storage.getValue("list"), Json::array({1}));
    EXPECT_EQ(changes.count(), 0);
    storage.setValue("list", Json::array({2}));  // the connection is usable again
    EXPECT_EQ(*storage.getValue("list"), Json::array({2}));
}

TEST_F(StorageServiceTest, AnUnopenableDatabaseFailsInit) {
    QDir().mkpath(folders.appData() + "/Zentrova/zentrova.db");  // a folder where the file should be
    StorageService storage;
    // The open failure surfaces from init as a Failure exception.
    EXPECT_THROW(storage.init(), Failure);
}

TEST(StorageFingerprint, SortsTopLevelKeysOnly) {
    std::map<std::string, Json> cache;
    cache["b"] = Json::parse(R"({"z":1,"a":2})");
    cache["a"] = 1;
    // Top-level keys come out in map order, a before b, while the nested object keeps its own
    // order, z then a. An empty cache gives {}.
    EXPECT_EQ(StorageService::computeFingerprint(cache), R"({"a":1,"b":{"z":1,"a":2}})");
    EXPECT_EQ(StorageService::computeFingerprint({}), "{}");
}

}  // namespace
}  // namespace zentrova
