/*
 * Opens its own SQLite connection on a path, apart from the program's, to set up or inspect the
 * file in tests; exec fails the current gtest assertion on any error, while rows returns each
 * result row as text.
 */
#pragma once

#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrova::test {

// Direct access to the database file, as another program or process would have it.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path, int busyTimeoutMs = 0) {
        sqlite3_open(path.toUtf8().constData(), &_db);
        // With no busy timeout, a locked database fails at once with SQLITE_BUSY instead of
        // waiting.
        if (busyTimeoutMs > 0) sqlite3_busy_timeout(_db, busyTimeoutMs);
    }
    ~RawDatabase() { sqlite3_close(_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> result;
        sqlite3_exec(
            _db, sql.c_str(),
            [](void* out, int n, char** values, char**) {
                std::vector<std::string> row;
                // A SQL NULL becomes the text NULL, which cannot be told apart from a stored
                // string of that text.
                for (int i = 0; i < n; ++i) row.emplace_back(values[i] ? values[i] : "NULL");
                static_cast<std::vector<std::vector<std::string>>*>(out)->push_back(row);
                return 0;
            },
            &result, nullptr);
        return result;
    }

private:
    sqlite3* _db = nullptr;
};

}  // namespace zentrova::test
