/*
 * Tests the project repository against a real storage service and file system service inside
 * scoped user folders. Each test creates folders through the fixture, drives the repository's
 * asynchronous calls to completion with test::await, and checks the repository's list, the raw
 * "projects" value in storage, or both. Reading the list also reconciles it with the disk: a
 * folder deleted from disk disappears from both the list and storage, a damaged stored value is
 * repaired and written back, and a read that changes nothing emits no StorageService::changed
 * signal. A second repository on its own StorageService sees the same database.
 */
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/domain/ProjectListRules.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

namespace rules = ProjectListRules;
using Json = StorageService::Json;

// Members are constructed in declaration order, so storage and files exist before the repository
// that is built on them.
class ProjectRepositoryTest : public ::testing::Test {
protected:
    // Each test folder is created under "qa/" inside the scoped root, so it exists on disk when a
    // path is handed to the repository.
    QString folder(const QString& name) { return folders.makeFolder("qa/" + name); }
    ProjectList list() { return test::await(repository.getProjects()); }
    std::optional<ProjectEntity> add(const QString& path) {
        return test::await(repository.addOrActivateFolder(path));
    }
    QStringList names() {
        QStringList result;
        for (const auto& p : list()) result << p.name;
        return result;
    }
    // The raw stored array, read past the repository, shows what was persisted rather than what
    // the repository returns.
    Json stored() { return storage.getValue("projects").value_or(Json()); }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
};

TEST_F(ProjectRepositoryTest, AddingTheSameFolderTwiceActivatesIt) {
    const auto alpha = add(folder("Alpha"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->usageCount, 1);
    EXPECT_TRUE(alpha->isDefault);
    EXPECT_EQ(alpha->alias, "ALP");
    EXPECT_EQ(alpha->color, rules::kPalette[0]);
    // The trailing slash still names a new project, and the second project gets the palette's
    // second colour.
    const auto beta = add(folder("Beta") + "/");
    EXPECT_EQ(beta->color, rules::kPalette[1]);
    // Adding Beta takes the default from Alpha, which stays first in the list.
    EXPECT_FALSE(list()[0].isDefault);

    // Re-adding a known folder reuses its entry: same id, one more use, default again, and no
    // second stored entry.
    const auto again = add(folder("Alpha"));
    EXPECT_EQ(again->id, alpha->id);
    EXPECT_EQ(again->usageCount, 2);
    EXPECT_TRUE(again->isDefault);
    // Reactivation does not reorder the list: Beta stays second and loses the default.
    EXPECT_FALSE(list()[1].isDefault);
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ProjectRepositoryTest, MissingEmptyAndSeventhFoldersAreRefused) {
    EXPECT_FALSE(add(folders.root() + "/nowhere"));
    EXPECT_FALSE(add("  "));
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) ASSERT_TRUE(add(folder(name)));
    EXPECT_FALSE(add(folder("G")));
    EXPECT_EQ(names(), (QStringList{"A", "B", "C", "D", "E", "F"}));
    // The six-project cap applies to new folders only.
    EXPECT_TRUE(add(folder("C")));  // activating an existing one still works at six
}

TEST_F(ProjectRepositoryTest, ReplaceAtMovesReplacesOrAppends) {
    for (const char* name : {"A", "B", "C"}) add(folder(name));
    // An existing folder moves to the slot, keeping its identity.
    const auto c = list()[2];
    // C is already listed, so it moves from slot 2 to slot 0 and keeps its id.
    const auto moved = test::await(repository.replaceProjectAt(folder("C"), 0));
    EXPECT_EQ(moved->id, c.id);
    EXPECT_EQ(names(), (QStringList{"C", "A", "B"}));
    // A new folder replaces the project in the slot and inherits its default flag.
    const bool slotWasDefault = list()[1].isDefault;
    // D is not listed, so it takes slot 1's place, which leaves four names as three.
    const auto replaced = test::await(repository.replaceProjectAt(folder("D"), 1));
    EXPECT_EQ(replaced->name, "D");
    EXPECT_EQ(replaced->isDefault, slotWasDefault);
    EXPECT_EQ(names(), (QStringList{"C", "D", "B"}));
    // An index past the end appends; a large index is clamped to the end.
    const auto appended = test::await(repository.replaceProjectAt(folder("E"), 99));
    EXPECT_EQ(appended->name, "E");
    EXPECT_FALSE(appended->isDefault);
    EXPECT_EQ(names(), (QStringList{"C", "D", "B", "E"}));
    // Moving to a negative index puts it first.
    test::await(repository.replaceProjectAt(folder("E"), -3));
    EXPECT_EQ(names(), (QStringList{"E", "C", "D", "B"}));
}

TEST_F(ProjectRepositoryTest, ReplaceAtAppendsNoSeventhAndStartsAnEmptyListAsDefault) {
    // On an empty list the first project placed becomes the default.
    const auto first = test::await(repository.replaceProjectAt(folder("A"), 0));
    EXPECT_TRUE(first->isDefault);
    for (const char* name : {"B", "C", "D", "E", "F"}) add(folder(name));
    // Index 6 with six projects would append a seventh and is refused; index 5 replaces the last
    // slot and is allowed.
    EXPECT_FALSE(test::await(repository.replaceProjectAt(folder("G"), 6)));
    EXPECT_TRUE(test::await(repository.replaceProjectAt(folder("G"), 5)));  // replacing is allowed at six
    EXPECT_EQ(names().last(), "G");
}

TEST_F(ProjectRepositoryTest, RemoveUpdateSetDefaultAndMarkUsed) {
    for (const char* name : {"A", "B", "C"}) add(folder(name));
    // The trailing slash still matches the stored path.
    test::await(repository.removeFolder(folder("C") + "/"));
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    EXPECT_TRUE(QDir(folder("C")).exists());  // the folder stays on disk

    ProjectEntity a = list()[0];
    // Name and usage count are set here to show that updateProject ignores them while keeping
    // alias, colour and default flag.
    ProjectEntity edited = a.copyWith({.name = "ignored", .alias = "QA1", .color = 0xFF000001, .isDefault = true,
                                       .usageCount = 999});
    test::await(repository.updateProject(edited));
    const ProjectEntity stored = list()[0];
    EXPECT_EQ(stored.name, "A");
    EXPECT_EQ(stored.alias, "QA1");
    EXPECT_EQ(stored.color, 0xFF000001u);
    EXPECT_TRUE(stored.isDefault);
    EXPECT_EQ(stored.usageCount, a.usageCount);
    // Making A default through the update clears the default flag of B.
    EXPECT_FALSE(list()[1].isDefault);

    test::await(repository.setDefaultProject(list()[1].id));
    EXPECT_TRUE(list()[1].isDefault);
    // With an unknown id the first project ends up as the default.
    test::await(repository.setDefaultProject("no such id"));
    EXPECT_TRUE(list()[0].isDefault);

    const auto before = list()[1];
    test::await(repository.markProjectUsed(before.id));
    EXPECT_EQ(list()[1].usageCount, before.usageCount + 1);
    // GE rather than GT, because both times can fall on the same clock tick.
    EXPECT_GE(list()[1].lastUsedAt, before.lastUsedAt);
}

TEST_F(ProjectRepositoryTest, AFolderGoneFromDiskIsDroppedFromTheStoredList) {
    add(folder("A"));
    add(folder("B"));
    QDir(folder("A")).removeRecursively();
    EXPECT_EQ(names(), (QStringList{"B"}));
    EXPECT_EQ(stored().size(), 1u);
    // B, the last one added, is still the default after A is dropped.
    EXPECT_TRUE(list()[0].isDefault);
}

TEST_F(ProjectRepositoryTest, AReconcileThatChangesNothingWritesNothing) {
    add(folder("A"));
    // The spy starts after the add, so only the two reads below are counted.
    QSignalSpy changes(&storage, &StorageService::changed);
    list();
    list();
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ProjectRepositoryTest, ADamagedStoredValueIsRepairedNotFatal) {
    const QString a = folder("A");
    // Colour and default flag have the wrong JSON types; reading must keep the entry and its id
    // rather than fail.
    storage.setValue("projects", Json::parse(QString(R"([{"id":"p1","folderPath":"%1","color":"blue","isDefault":"yes"}])")
                                                 .arg(a)
                                                 .toStdString()));
    const ProjectList projects = list();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].id, "p1");
    EXPECT_EQ(projects[0].color, rules::kPalette[0]);
    // The colour falls back to the first palette entry.
    EXPECT_EQ(stored()[0]["color"], rules::kPalette[0]);  // the corrected list is written back
}

TEST_F(ProjectRepositoryTest, ChangesOfAnotherProcessAreTakenIntoAccount) {
    add(folder("A"));
    StorageService other;  // a sibling process on the same database
    FileSystemService otherFiles;
    // A separate StorageService stands for a second process sharing the same database file.
    ProjectRepository otherRepository(other, otherFiles);
    test::await(otherRepository.addOrActivateFolder(folder("B")));
    EXPECT_EQ(names(), (QStringList{"A", "B"}));  // read from the database, not from a stale cache
}

}  // namespace
}  // namespace zentrova
