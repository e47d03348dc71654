// Folder checks are slow where folders are (network shares, sleeping disks): they must never
// run while this process holds the store's write lock, which every other process waits on.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/Await.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

namespace zentrova {
namespace {

// Runs the test's code in the middle of a folder check, where a slow folder would keep the
// repository waiting.
class CheckingRepository : public ProjectRepository {
public:
    using ProjectRepository::ProjectRepository;
    mutable std::function<void()> whileChecking;

protected:
    bool folderExists(const QString& path) const override {
        if (auto run = std::exchange(whileChecking, nullptr)) run();
        return ProjectRepository::folderExists(path);
    }
};

class ProjectReconcileLockTest : public ::testing::Test {
protected:
    QString folder(const QString& name) { return folders.makeFolder("qa/" + name); }
    QStringList names() {
        QStringList result;
        for (const auto& p : test::await(repository.getProjects())) result << p.name;
        return result;
    }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    CheckingRepository repository{storage, files};
};

TEST_F(ProjectReconcileLockTest, AnotherProcessWritesWhileAFolderIsCheckedAndItsChangeIsKept) {
    ASSERT_TRUE(test::await(repository.addOrActivateFolder(folder("A"))));
    std::optional<ProjectEntity> siblingAdded;
    repository.whileChecking = [&] {
        // Another process, with its own connection and the usual busy time-out, adds a project.
        StorageService other;
        FileSystemService otherFiles;
        ProjectRepository sibling(other, otherFiles);
        siblingAdded = test::await(sibling.addOrActivateFolder(folder("B")));
    };
    const auto added = test::await(repository.addOrActivateFolder(folder("C")));
    ASSERT_TRUE(siblingAdded);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, "C");
    EXPECT_TRUE(added->isDefault);
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    int defaults = 0;
    for (const auto& p : test::await(repository.getProjects())) defaults += p.isDefault ? 1 : 0;
    EXPECT_EQ(defaults, 1);
}

TEST_F(ProjectReconcileLockTest, AReconcileThatChangesNothingTakesNoWriteLock) {
    ASSERT_TRUE(test::await(repository.addOrActivateFolder(folder("A"))));
    test::RawDatabase writer(folders.databasePath());
    writer.exec("BEGIN IMMEDIATE");  // another process is in the middle of a write
    QSignalSpy changes(&storage, &StorageService::changed);
    EXPECT_EQ(names(), (QStringList{"A"}));
    EXPECT_EQ(test::await(repository.reconcileWithDisk()).size(), 1u);
    EXPECT_EQ(changes.count(), 0);
    writer.exec("ROLLBACK");
}

}  // namespace
}  // namespace zentrova
