/*
 * Starts copies of the probe executable, separate processes sharing one per-user SQLite store, and
 * drives each one with line commands on its input ("set", "get", "append"). The tests read the
 * replies from its output ("ready", "done", "changed", "value", "error"). They check how a write
 * is announced by the writer and by a sibling process, that concurrent appends lose nothing, and
 * that a row whose text is not UTF-8 is skipped while every process keeps answering.
 */
#include "support/ChildProcess.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::ChildProcess;

class StoreProcessTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because the helper returns a value; if "ready" never arrives
    // the failure is recorded and the probe is still returned.
    std::unique_ptr<ChildProcess> startProbe() {
        auto probe = std::make_unique<ChildProcess>(QStringLiteral(ZENTROVA_PROBE), QStringList{},
                                                    folders.environment());
        EXPECT_TRUE(probe->waitForLineStartingWith("ready"));
        return probe;
    }
    test::ScopedUserFolders folders;
};

TEST_F(StoreProcessTest, AWriteIsAnnouncedAtOnceByTheWriterAndOnceByASiblingAfterTheDebounce) {
    auto writer = startProbe();
    auto sibling = startProbe();
    writer->write("set projects [{\"path\":\"/shots\"}]\n");
    ASSERT_TRUE(writer->waitForLineStartingWith("done"));
    ASSERT_TRUE(sibling->waitForLineStartingWith("changed", 3000));
    // Counting only after 500 ms lets any late announcement from the same write arrive first.
    test::pump(500);  // nothing more arrives from the burst of file events
    ASSERT_EQ(writer->countLinesStartingWith("changed"), 1);
    ASSERT_EQ(sibling->countLinesStartingWith("changed"), 1);

    // Reads the second space-separated field of the first "changed" line as a millisecond time, or
    // 0 when there is none.
    const auto stamp = [](const ChildProcess& p) {
        for (const auto& l : p.lines()) {
            if (l.text.startsWith("changed")) return l.text.section(' ', 1).toLongLong();
        }
        return 0LL;
    };
    // For example, if the writer announces at 5000 and the sibling at 5130, the delay is 130,
    // which is at least 100.
    const qint64 delay = stamp(*sibling) - stamp(*writer);
    // The sibling waits 120 ms after the last file event of the burst; its first event can
    // come a few milliseconds before the writer has finished and said so.
    EXPECT_GE(delay, 100);
    // The propagation delay is recorded as a property in the test report.
    RecordProperty("propagation_ms", static_cast<int>(delay));

    sibling->write("get projects\n");
    ASSERT_TRUE(sibling->waitForLineStartingWith("value"));
    EXPECT_EQ(sibling->lines().back().text, QStringLiteral("value [{\"path\":\"/shots\"}]"));

    // The same value again: the writer announces every write, the sibling sees no change.
    writer->write("set projects [{\"path\":\"/shots\"}]\n");
    ASSERT_TRUE(writer->waitForLine([](const QString& l) { return l == "done"; }));
    test::pump(500);
    // The writer's count rises to 2 for the repeated write, while the sibling stays at 1 because
    // the value did not change.
    EXPECT_EQ(writer->countLinesStartingWith("changed"), 2);
    EXPECT_EQ(sibling->countLinesStartingWith("changed"), 1);
}

TEST_F(StoreProcessTest, FiveProcessesAppendingConcurrentlyLoseNothing) {
    std::vector<std::unique_ptr<ChildProcess>> probes;
    for (int i = 0; i < 5; ++i) probes.push_back(startProbe());
    // Five probes appending 200 entries each should leave 1000 entries in the "log" list.
    for (auto& probe : probes) probe->write("append log 200\n");
    for (auto& probe : probes) {
        // Also stops waiting on an "error" line, so a failing probe does not hold the test for the
        // whole 60 s.
        ASSERT_TRUE(probe->waitForLine([](const QString& l) { return l == "done" || l.startsWith("error"); }, 60000));
        EXPECT_EQ(probe->countLinesStartingWith("error"), 0) << probe->lines().back().text.toStdString();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folders.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    // The list is read straight from the file with sqlite3, bypassing the probes.
    sqlite3_prepare_v2(db, "SELECT json_value FROM kv_store WHERE storage_key = 'log'", -1, &select, nullptr);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    const auto list = QJsonDocument::fromJson(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))).array();
    sqlite3_finalize(select);
    sqlite3_close(db);
    EXPECT_EQ(list.size(), 1000);
}

TEST_F(StoreProcessTest, ARowThatIsNotUtf8IsSkippedWithALineAndEveryProcessKeepsServing) {
    auto running = startProbe();
    {
        test::RawDatabase raw(folders.databasePath(), 4000);
        // The 'broken' row holds bytes cast to TEXT that are not valid UTF-8; the other two rows
        // are ordinary values written in the same transaction.
        raw.exec(R"(BEGIN; INSERT INTO kv_store VALUES ('broken', CAST(X'C328' AS TEXT), 1);
                    INSERT INTO kv_store VALUES ('note', 'abc', 1);
                    INSERT INTO kv_store VALUES ('projects', '[{"path":"/a"}]', 1); COMMIT;)");
    }
    // The running process reloads from its watcher's timer; a process starting now loads at once.
    ASSERT_TRUE(running->waitForLineStartingWith("changed", 3000)) << running->standardError().toStdString();
    auto starting = startProbe();
    for (auto* probe : {running.get(), starting.get()}) {
        for (const char* key : {"projects", "note", "broken"}) {
            probe->write(QByteArray("get ") + key + "\n");
        }
        // "broken" is asked for last, so its "value null" reply means all three answers are in.
        ASSERT_TRUE(probe->waitForLine([](const QString& l) { return l == "value null"; }));
        QStringList values;
        for (const auto& line : probe->lines()) {
            if (line.text.startsWith("value")) values << line.text;
        }
        EXPECT_EQ(values, (QStringList{R"(value [{"path":"/a"}])", R"(value "abc")", "value null"}));
        EXPECT_TRUE(probe->running());
        // Each process reports the skipped row on standard error exactly once, even though it was
        // asked for that row.
        EXPECT_EQ(probe->standardError().count("Zentrova: se omite la fila \"broken\" de SQLite"), 1)
            << probe->standardError().toStdString();
    }
}

}  // namespace
}  // namespace zentrova
