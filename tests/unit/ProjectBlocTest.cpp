/*
 * Drives ProjectBloc with the real repository, store and folder watcher, inside temporary user
 * folders. It checks loading, selection, changes made by another store, folder renames and
 * deletions, failure reporting and closing. FailingRepository can make reconcileWithDisk throw.
 * The fixture's members are built in declaration order, so storage and files exist before the
 * repository, and the repository and watcher exist before the bloc. Events are handled
 * asynchronously, so tests wait with waitUntil instead of reading state right after add.
 */
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// An empty list is returned while projects() is null, so a wait for names cannot match before a
// list is loaded.
QStringList namesOf(const ProjectBloc& bloc) {
    QStringList names;
    if (const auto* list = bloc.projects()) {
        for (const auto& p : *list) names << p.name;
    }
    return names;
}

// The real repository, store and folders, with a switch that makes reconciles fail.
class FailingRepository : public ProjectRepository {
public:
    using ProjectRepository::ProjectRepository;
    bool fail = false;
    // When `fail` is set, the Failure's text reappears after a prefix in ProjectError messages;
    // otherwise the call goes to the real reconcile.
    QCoro::Task<ProjectList> reconcileWithDisk() override {
        if (fail) throw Failure("disco no disponible");
        co_return co_await ProjectRepository::reconcileWithDisk();
    }
};

class ProjectBlocTest : public ::testing::Test {
protected:
    // All projects share the parent folder qa, which is the one directory the watcher is expected
    // to watch.
    QString folder(const QString& name) { return folders.makeFolder("qa/" + name); }
    bool loadedWith(const QStringList& names) {
        return test::waitUntil([&] { return namesOf(bloc) == names; }, 4000);
    }
    std::vector<ProjectState> states;

    // Declared first, so the temporary folders exist before the services below are built, and are
    // removed after them.
    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    FailingRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc bloc{repository, storage, watcher};
};

TEST_F(ProjectBlocTest, LoadsSelectsAndFollowsTheStore) {
    QObject::connect(&bloc, &BlocBase::stateChanged, [this] { states.push_back(bloc.state()); });
    bloc.add(ProjectsLoaded{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.projects() != nullptr; }));
    // The first published state is ProjectLoading; the loaded list comes after it.
    EXPECT_TRUE(std::holds_alternative<ProjectLoading>(states.front()));
    EXPECT_TRUE(bloc.projects()->empty());

    bloc.add(ProjectFolderSelected{folder("Alpha")});
    ASSERT_TRUE(loadedWith({"Alpha"}));
    EXPECT_EQ(watcher.watchedDirectories(), QStringList{folders.root() + "/qa"});

    // Another process adds a project: the store's change event brings it in.
    StorageService sibling;
    FileSystemService siblingFiles;
    ProjectRepository siblingRepository(sibling, siblingFiles);
    test::await(siblingRepository.addOrActivateFolder(folder("Beta")));
    ASSERT_TRUE(loadedWith({"Alpha", "Beta"}));
    EXPECT_TRUE(bloc.projects()->at(1).isDefault);
}

TEST_F(ProjectBlocTest, ARenamedFolderBecomesANewDefaultProject) {
    bloc.add(ProjectFolderSelected{folder("Alpha")});
    bloc.add(ProjectFolderSelected{folder("Other")});
    ASSERT_TRUE(loadedWith({"Alpha", "Other"}));
    const ProjectEntity alpha = bloc.projects()->at(0);
    // The renamed folder is not matched to Alpha: it comes last, as a new default project with a
    // new id and a usage count of 1.
    ASSERT_TRUE(QDir(folders.root() + "/qa").rename("Alpha", "Beta"));
    ASSERT_TRUE(loadedWith({"Other", "Beta"}));
    const ProjectEntity beta = bloc.projects()->at(1);
    EXPECT_TRUE(beta.isDefault);
    EXPECT_NE(beta.id, alpha.id);
    EXPECT_EQ(beta.usageCount, 1);
    EXPECT_EQ(beta.folderPath, folders.root() + "/qa/Beta");
}

TEST_F(ProjectBlocTest, ADeletedFolderLeavesTheListAndTheStoredValue) {
    bloc.add(ProjectFolderSelected{folder("Alpha")});
    bloc.add(ProjectFolderSelected{folder("Gone")});
    ASSERT_TRUE(loadedWith({"Alpha", "Gone"}));
    QDir(folder("Gone")).removeRecursively();
    ASSERT_TRUE(loadedWith({"Alpha"}));
    // A fresh StorageService reads the stored list, showing the deletion was saved and not only
    // dropped from the list on screen.
    StorageService reader;
    reader.init();
    EXPECT_EQ(reader.getMapList("projects").size(), 1u);
}

TEST_F(ProjectBlocTest, AFailingBackgroundSyncKeepsTheShownList) {
    bloc.add(ProjectFolderSelected{folder("Alpha")});
    ASSERT_TRUE(loadedWith({"Alpha"}));
    repository.fail = true;
    int published = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++published; });
    // With the repository failing, background syncs publish no state and leave the shown list as
    // it was.
    bloc.add(ProjectsStorageSynced{});
    bloc.add(ProjectsFilesystemSynced{});
    test::pump(50);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(namesOf(bloc), QStringList{"Alpha"});

    // A user action still reports its failure over the shown list.
    bloc.add(ProjectFolderRemoved{folder("Alpha")});
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<ProjectError>(bloc.state()); }));
    EXPECT_EQ(std::get<ProjectError>(bloc.state()).message, "Error al quitar carpeta: disco no disponible");
}

TEST_F(ProjectBlocTest, AFailingLoadShowsTheLoadError) {
    repository.fail = true;
    bloc.add(ProjectsLoaded{});
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<ProjectError>(bloc.state()); }));
    // The error holds the prefixed message and the bare failure text as its second field.
    EXPECT_EQ(std::get<ProjectError>(bloc.state()),
              (ProjectError{"Error al cargar proyectos: disco no disponible", "disco no disponible"}));
    // A background sync without a shown list reports too.
    bloc.add(ProjectsFilesystemSynced{});
    ASSERT_TRUE(test::waitUntil([&] {
        return std::get<ProjectError>(bloc.state()).message.startsWith("Error al sincronizar filesystem: ");
    }));
}

TEST_F(ProjectBlocTest, UpdatesAndDefaultsArePublished) {
    bloc.add(ProjectFolderSelected{folder("Alpha")});
    bloc.add(ProjectFolderSelected{folder("Beta")});
    ASSERT_TRUE(loadedWith({"Alpha", "Beta"}));
    bloc.add(ProjectSetDefault{bloc.projects()->at(0).id});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.projects()->at(0).isDefault; }));
    bloc.add(ProjectUpdated{bloc.projects()->at(1).copyWith({.alias = "BE"})});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.projects()->at(1).alias == "BE"; }));
    // The replacement takes index 0, so Gamma appears where Alpha was.
    bloc.add(ProjectFolderReplacedAt{0, folder("Gamma")});
    ASSERT_TRUE(loadedWith({"Gamma", "Beta"}));
    test::await(bloc.close());
    // Closing the bloc also closes the watcher it was given.
    EXPECT_TRUE(watcher.isClosed());
}

}  // namespace
}  // namespace zentrova
