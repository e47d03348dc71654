// Five processes change the project list and the history at the same moment, each through
// the repositories the program uses (tests/helpers/StoreChanges.cpp): no change is lost.
#include "CrashLoopFigures.h"
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>

namespace zentrova {
namespace {

constexpr int kProcesses = 5;
constexpr int kChanges = 200;

// The records a helper leaves in the history when none of its changes is lost: it adds
// until four are there, then adds and removes its oldest in turn.
std::set<QString> recordsLeftBy(const QString& tag, int count) {
    std::deque<QString> live;
    for (int i = 0; i < count; ++i) {
        if (live.size() < 4 || i % 2 == 0) {
            live.push_back(tag + "-" + QString::number(i));
        } else {
            live.pop_front();
        }
    }
    return {live.begin(), live.end()};
}

TEST(ConcurrentStoreChangesTest, FiveProcessesChangingTheProjectListAndTheHistoryAtOnceLoseNothing) {
    test::ScopedUserFolders folders;
    StorageService storage;
    storage.init();
    FileSystemService files;
    ProjectRepository projects(storage, files);
    CaptureRepository history(storage);
    for (const char* name : {"qa/Login", "qa/Pagos", "qa/Informes"}) {
        ASSERT_TRUE(test::await(projects.addOrActivateFolder(folders.makeFolder(name))).has_value());
    }
    const ProjectList before = test::await(projects.getProjects());
    ASSERT_EQ(before.size(), 3u);
    std::int64_t usesBefore = 0;
    for (const auto& p : before) usesBefore += p.usageCount;

    std::vector<std::unique_ptr<test::ChildProcess>> helpers;
    for (int i = 0; i < kProcesses; ++i) {
        helpers.push_back(std::make_unique<test::ChildProcess>(
            QStringLiteral(ZENTROVA_STORE_CHANGES), QStringList{"p" + QString::number(i), QString::number(kChanges)},
            folders.environment()));
    }
    test::CrashLoopFigures figures{"store-changes"};
    figures.cycles = kProcesses * kChanges;
    for (auto& helper : helpers) {
        ASSERT_TRUE(helper->waitForLineStartingWith("done", 120000)) << helper->standardError().toStdString();
        ASSERT_TRUE(helper->waitForExit(5000));
        EXPECT_EQ(helper->exitCode(), 0);
        for (const auto& line : helper->lines()) {
            const auto lost = QRegularExpression(R"(^lost (\d+)$)").match(line.text.trimmed());
            if (lost.hasMatch()) figures.lost += lost.captured(1).toInt();
            EXPECT_FALSE(line.text.startsWith("error")) << line.text.toStdString();
        }
    }

    // Every use counted, on the same three projects.
    storage.reloadFromDisk();
    const ProjectList after = test::await(projects.getProjects());
    ASSERT_EQ(after.size(), before.size());
    std::int64_t usesAfter = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        usesAfter += after[i].usageCount;
    }
    figures.files += static_cast<int>(after.size());
    figures.lost += static_cast<int>(usesBefore + kProcesses * kChanges - usesAfter);

    // Exactly the records the helpers left, none missing and none back.
    std::set<QString> expected;
    for (int i = 0; i < kProcesses; ++i) expected.merge(recordsLeftBy("p" + QString::number(i), kChanges));
    std::set<QString> found;
    for (const CaptureEntity& record : test::await(history.getHistory())) found.insert(record.id);
    figures.files += static_cast<int>(found.size());
    for (const QString& id : expected) figures.lost += found.contains(id) ? 0 : 1;
    for (const QString& id : found) figures.lost += expected.contains(id) ? 0 : 1;
    figures.print();
    EXPECT_EQ(usesAfter - usesBefore, kProcesses * kChanges) << "uses of a project lost";
    EXPECT_EQ(found, expected);
    EXPECT_EQ(figures.lost, 0);
}

}  // namespace
}  // namespace zentrova
