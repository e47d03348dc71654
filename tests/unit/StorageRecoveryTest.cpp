// The store facing what other programs, damaged files and concurrent first starts leave behind.
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zentrova {
namespace {

using Json = StorageService::Json;
using test::RawDatabase;

// The descriptors of this process open on the file.
int openHandlesOf(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        count += fd.symLinkTarget() == target ? 1 : 0;
    }
    return count;
}

class StorageRecoveryTest : public ::testing::Test {
protected:
    QString folder() const { return folders.appData() + QStringLiteral("/Zentrova"); }
    void createEmptyStore() {
        StorageService storage;
        storage.init();
    }
    test::ScopedUserFolders folders;
};

TEST_F(StorageRecoveryTest, ARowThatIsNotUtf8IsSkippedAndEveryOtherRowLoads) {
    createEmptyStore();
    RawDatabase raw(folders.databasePath());
    raw.exec("INSERT INTO kv_store VALUES ('broken', CAST(X'C328414280' AS TEXT), 1)");
    raw.exec("INSERT INTO kv_store VALUES ('note', 'abc', 1)");
    raw.exec(R"(INSERT INTO kv_store VALUES ('projects', '[{"path":"/a"}]', 1))");

    StorageService storage;
    ASSERT_NO_THROW(storage.init());
    EXPECT_FALSE(storage.getValue("broken"));
    EXPECT_EQ(storage.getString("note"), "abc");  // not JSON, but text: served as text
    ASSERT_EQ(storage.getMapList("projects").size(), 1u);

    // Another program adds a row whose key is not UTF-8 and changes a good one: the reload
    // from the watcher's timer announces the good change and keeps going.
    QSignalSpy changes(&storage, &StorageService::changed);
    raw.exec("INSERT INTO kv_store VALUES (CAST(X'FF61' AS TEXT), '1', 2)");
    raw.exec(R"(UPDATE kv_store SET json_value = '[{"path":"/b"}]' WHERE storage_key = 'projects')");
    ASSERT_TRUE(test::waitUntil([&] { return changes.count() >= 1; }, 3000));
    EXPECT_EQ(storage.getMapList("projects")[0]["path"], "/b");

    // And it stays usable: writes, and an update of the damaged key that starts from nothing.
    storage.setValue("other", Json(1));
    EXPECT_EQ(storage.getValue("other"), Json(1));
    std::optional<Json> seen = Json("not called");
    storage.update("broken", [&](const std::optional<Json>& current) {
        seen = current;
        return Json("repaired");
    });
    EXPECT_FALSE(seen);
    EXPECT_EQ(raw.rows("SELECT json_value FROM kv_store WHERE storage_key = 'broken'")[0][0], "\"repaired\"");
}

// Rows this store cannot hold as JSON: skipped with one line while the others load, and when
// the program writes that key again the old bytes are kept aside under another key, not lost.
TEST_F(StorageRecoveryTest, AnUnreadableRowIsSkippedThenKeptAsideWhenItsKeyIsWritten) {
    struct Case {
        const char* name;
        std::string sqlValue;
    };
    // 200000 brackets: encoding or copying such a value recursively ran off the stack.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const Case cases[] = {
        {"not UTF-8", "CAST(X'5B7B2270617468223A222F61C328227D5D' AS TEXT)"},
        {"nested too deeply", "'" + deep + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedUserFolders own;
        {
            StorageService storage;
            storage.init();
        }
        RawDatabase raw(own.databasePath());
        raw.exec("INSERT INTO kv_store VALUES ('projects', " + c.sqlValue + ", 1)");
        raw.exec("INSERT INTO kv_store VALUES ('note', '\"kept\"', 1)");
        const std::string original = raw.rows("SELECT hex(json_value) FROM kv_store WHERE storage_key = 'projects'")[0][0];

        StorageService storage;
        ASSERT_NO_THROW(storage.init());
        EXPECT_FALSE(storage.getValue("projects"));
        EXPECT_EQ(storage.getString("note"), "kept");

        storage.update("projects", [](const std::optional<Json>&) { return Json::array({Json{{"path", "/b"}}}); });
        EXPECT_EQ(storage.getMapList("projects").size(), 1u);
        const auto aside =
            raw.rows("SELECT storage_key, hex(json_value) FROM kv_store WHERE storage_key LIKE 'projects.unreadable-%'");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0][1], original);

        // A later start meets both rows and still serves the good ones.
        StorageService again;
        ASSERT_NO_THROW(again.init());
        EXPECT_EQ(again.getMapList("projects").size(), 1u);
        EXPECT_EQ(again.getString("note"), "kept");
    }
}

// A damaged legacy file nested too deeply is not migrated (encoding it would run off the
// stack on every start); text that only looks deep, not being JSON, is still served as text.
TEST_F(StorageRecoveryTest, DeepNestingIsRefusedOnlyWhereItIsJson) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    QDir().mkpath(folder());
    {
        QFile legacy(folder() + "/config.json");
        ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
        legacy.write(("{\"projects\":" + deep + "}").c_str());
    }
    {
        StorageService storage;
        ASSERT_NO_THROW(storage.init());
        EXPECT_FALSE(storage.getValue("projects"));
        storage.setValue("note", Json("usable"));
    }
    RawDatabase raw(folders.databasePath());
    const std::string text = std::string(600, '[') + " not JSON";
    raw.exec("INSERT INTO kv_store VALUES ('text', '" + text + "', 1)");
    StorageService storage;
    ASSERT_NO_THROW(storage.init());
    EXPECT_EQ(storage.getString("note"), "usable");
    EXPECT_EQ(storage.getString("text"), text);
}

TEST_F(StorageRecoveryTest, TwoFirstStartsMigrateTheLegacyFileOnce) {
    // The first start has found the table empty and is reading the legacy file when a second
    // start migrates it and the user then changes a setting there. The first start must not
    // migrate again over that change.
    QDir().mkpath(folder());
    const QByteArray legacy = (folder() + "/config.json").toLocal8Bit();
    const QByteArray held = (folder() + "/held.fifo").toLocal8Bit();
    const std::string content = R"({"settings":{"jpgQuality":"max"}})";
    ASSERT_EQ(::mkfifo(legacy.constData(), 0600), 0);

    std::optional<Json> firstSees;
    std::thread first([&] {
        StorageService storage;
        storage.init();
        firstSees = storage.getMap("settings");
    });
    // The first start's open of the file is what lets a writer in: from then on it has counted.
    int writer = -1;
    const bool reading = test::waitUntil(
        [&] { return (writer = ::open(legacy.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000);
    if (!reading) {
        first.detach();
        FAIL() << "the first start never read the legacy file";
    }
    ASSERT_EQ(::rename(legacy.constData(), held.constData()), 0);
    {
        QFile file(QString::fromLocal8Bit(legacy));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.c_str());
    }
    {
        StorageService second;
        second.init();
        EXPECT_EQ(second.getMap("settings")->at("jpgQuality"), "max");
        second.setValue("settings", Json::parse(R"({"jpgQuality":"low"})"));
    }
    ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(writer);
    first.join();

    RawDatabase raw(folders.databasePath());
    EXPECT_EQ(raw.rows("SELECT json_value FROM kv_store WHERE storage_key = 'settings'")[0][0],
              R"({"jpgQuality":"low"})");
    ASSERT_TRUE(firstSees);
    EXPECT_EQ(firstSees->at("jpgQuality"), Json("low"));
}

TEST_F(StorageRecoveryTest, AnInitThatFailsAfterOpeningLeavesNoConnectionAndRetriesWithOne) {
    // A table another program made, whose values cannot be read: the reload after the open fails.
    QDir().mkpath(folder());
    {
        RawDatabase raw(folders.databasePath());
        raw.exec("CREATE TABLE kv_store (storage_key TEXT PRIMARY KEY, updated_at INTEGER NOT NULL)");
        raw.exec("INSERT INTO kv_store VALUES ('projects', 1)");
        raw.exec("ALTER TABLE kv_store ADD COLUMN json_value TEXT "
                 "GENERATED ALWAYS AS (abs(-9223372036854775807 - 1)) VIRTUAL");
    }
    StorageService storage;
    EXPECT_THROW(storage.init(), Failure);
    EXPECT_FALSE(storage.isInitialized());
    EXPECT_EQ(openHandlesOf(folders.databasePath()), 0);
    EXPECT_THROW(storage.init(), Failure);
    EXPECT_EQ(openHandlesOf(folders.databasePath()), 0);

    {
        RawDatabase raw(folders.databasePath());
        raw.exec("DROP TABLE kv_store");
    }
    storage.init();
    EXPECT_EQ(openHandlesOf(folders.databasePath()), 1);
    storage.init();
    storage.reloadFromDisk();
    EXPECT_EQ(openHandlesOf(folders.databasePath()), 1);
    storage.setValue("projects", Json::array());
    EXPECT_EQ(storage.getValue("projects"), Json::array());
}

}  // namespace
}  // namespace zentrova
