/*
 * Drives HistoryBloc through load, filter and delete events over a real CaptureRepository and a
 * store kept in the test's own folders. TestRepository wraps the repository with switches that
 * make reads or deletions fail, or wait so that overlapping work ends out of order. Each test
 * records captures as real PNG files, posts events, then waits with waitUntil until the bloc's
 * state shows a list, a filter or an error. storedPaths reads the store through a second
 * repository, telling what was saved apart from what is shown.
 */
#include "core/di/ServiceRegistry.h"
#include "core/storage/StorageService.h"
#include "core/utils/Await.h"
#include "core/utils/Failure.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/history/presentation/HistoryBloc.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include <gtest/gtest.h>

#include <deque>

namespace zentrova {
namespace {

// The real repository over the test's own store, with switches that make it fail or make a
// deletion wait, as a slow disk would.
class TestRepository : public CaptureRepository {
public:
    using CaptureRepository::CaptureRepository;
    bool failReads = false;
    bool failDeletes = false;
    int deleteDelayMs = 0;
    // Each read waits for the next delay in line (then none): reads that overlap end out of order.
    std::deque<int> readDelaysMs;
    QCoro::Task<CaptureHistory> getHistory() override {
        // The Failure's text reaches the bloc's error message, as in "Error al cargar historial:
        // disco no disponible" further down.
        if (failReads) throw Failure("disco no disponible");
        // One delay is taken from the front of the queue per call, so {150, 0} makes the first
        // read wait 150 ms and the second none; an empty queue means no wait.
        const int delay = readDelaysMs.empty() ? 0 : readDelaysMs.front();
        if (!readDelaysMs.empty()) readDelaysMs.pop_front();
        CaptureHistory history = co_await CaptureRepository::getHistory();
        // The wait comes after the real read, so a delayed read delivers the history as it was
        // when the read began, even if a deletion is stored meanwhile.
        if (delay > 0) co_await async::delay(delay);
        co_return history;
    }
    QCoro::Task<> deleteCapture(QString id) override {
        if (failDeletes) throw Failure("base de datos bloqueada");
        // Here the wait comes first, so the record stays stored until the delay has passed.
        if (deleteDelayMs > 0) co_await async::delay(deleteDelayMs);
        co_await CaptureRepository::deleteCapture(id);
    }
};

QStringList pathsOf(const CaptureHistory& history) {
    QStringList paths;
    for (const auto& c : history) paths << c.path;
    return paths;
}

class HistoryBlocTest : public ::testing::Test {
protected:
    // A real PNG in the project's folder, recorded as the newest capture.
    QString capture(const QString& project, const QString& folder, const QString& name) {
        // makeFolder returns the created folder's path, so each image lands in its project's
        // folder under the test's root.
        const QString path = folders.makeFolder(folder) + "/" + name;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::encodeImage(image));
        file.close();
        CaptureEntity record{QUuid::createUuid().toString(QUuid::WithoutBraces), path, QDateTime::currentDateTime(),
                             project};
        test::await(repository.saveCapture(record));
        return path;
    }
    // Either end state counts, so tests expecting an error can use it too; false only if neither
    // arrives within waitUntil's wait.
    bool settled() {
        return test::waitUntil([&] {
            return std::holds_alternative<HistoryLoadSuccess>(bloc.state()) ||
                   std::holds_alternative<HistoryError>(bloc.state());
        });
    }
    QStringList shown() const { return bloc.captures() ? pathsOf(*bloc.captures()) : QStringList{"<none>"}; }
    // Also empty outside the success state, so waiting for filter() == text also waits for the
    // filtered list itself.
    std::optional<QString> filter() const {
        const auto* success = std::get_if<HistoryLoadSuccess>(&bloc.state());
        return success ? success->projectFilter : std::nullopt;
    }
    QString error() const {
        const auto* failed = std::get_if<HistoryError>(&bloc.state());
        return failed ? failed->message : QString();
    }
    // The history as another process reads it from the database.
    QStringList storedPaths() {
        // A separate StorageService and repository, so the answer comes from what was stored and
        // not from the list the bloc holds.
        StorageService sibling;
        CaptureRepository siblingRepository(sibling);
        return pathsOf(test::await(siblingRepository.getHistory()));
    }
    // The filter chips: one per distinct project of the shown captures, in order of first appearance.
    QStringList projectChips() const {
        QStringList chips;
        for (const auto& c : *bloc.captures()) {
            if (!chips.contains(c.projectName)) chips << c.projectName;
        }
        return chips;
    }

    // Declared first, so the user folders exist before the store, repository and bloc are built
    // and outlive them, as members are destroyed in reverse order.
    test::ScopedUserFolders folders;
    StorageService storage;
    TestRepository repository{storage};
    HistoryBloc bloc{repository};
};

TEST_F(HistoryBlocTest, LoadsNewestFirstAndFiltersByProject) {
    std::vector<HistoryState> states;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { states.push_back(bloc.state()); });
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    const QString b1 = capture("Beta", "qa/Beta", "b1.png");
    const QString a2 = capture("Alpha", "qa/Alpha", "a2.png");
    const QString b2 = capture("Beta", "qa/Beta", "b2.png");

    EXPECT_TRUE(std::holds_alternative<HistoryInitial>(bloc.state()));
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());
    // A first load gives exactly two states: Loading, then the list.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<HistoryLoading>(states[0]));
    EXPECT_EQ(shown(), (QStringList{b2, a2, b1, a1}));
    EXPECT_EQ(filter(), std::nullopt);
    EXPECT_EQ(projectChips(), (QStringList{"Beta", "Alpha"}));

    bloc.add(HistoryFilterChanged{"Beta"});
    ASSERT_TRUE(test::waitUntil([&] { return filter() == QString("Beta"); }));
    // A filter change also passes through Loading and reads the repository again, which is why a
    // failing read turns a filter change into an error further down.
    EXPECT_TRUE(std::holds_alternative<HistoryLoading>(states.at(2)));
    EXPECT_EQ(shown(), (QStringList{b2, b1}));
    EXPECT_EQ(projectChips(), QStringList{"Beta"});

    // "Todos", or unchoosing the chip, shows everything again.
    bloc.add(HistoryFilterChanged{std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return shown().size() == 4; }));
    EXPECT_EQ(filter(), std::nullopt);

    // A refresh clears the filter and brings in captures made meanwhile.
    bloc.add(HistoryFilterChanged{"Alpha"});
    ASSERT_TRUE(test::waitUntil([&] { return filter() == QString("Alpha"); }));
    const QString b3 = capture("Beta", "qa/Beta", "b3.png");
    EXPECT_EQ(shown(), (QStringList{a2, a1})) << "the list does not refresh by itself";
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return shown().size() == 5; }));
    EXPECT_EQ(shown().front(), b3);
    EXPECT_EQ(filter(), std::nullopt);
}

TEST_F(HistoryBlocTest, AFilterTextInsideAPathKeepsOtherProjectsCaptures) {
    const QString alphaInBeta = capture("Alpha", "qa/Beta/old", "x.png");
    const QString alpha = capture("Alpha", "qa/Alpha", "y.png");
    const QString beta = capture("Beta", "qa/B", "z.png");
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());

    // The text matches project names or paths as substrings. "Beta" keeps beta by its project,
    // although its folder is qa/B, and alphaInBeta by its path; "/old/" matches only a path;
    // results stay newest first.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"Beta", {beta, alphaInBeta}},
        {"beta", {}},  // case-sensitive, in names and paths
        {"Alpha", {alpha, alphaInBeta}},
        {"/old/", {alphaInBeta}},
        {"Gamma", {}},
    };
    for (const auto& [text, expected] : cases) {
        bloc.add(HistoryFilterChanged{text});
        // text = text copies the binding into the lambda; structured bindings could not be
        // captured before C++20.
        ASSERT_TRUE(test::waitUntil([&, text = text] { return filter() == text; })) << text.toStdString();
        EXPECT_EQ(shown(), expected) << text.toStdString();
    }
}

TEST_F(HistoryBlocTest, DeleteDropsTheRecordAtOnceKeepsTheFileAndTheFilter) {
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    const QString b1 = capture("Beta", "qa/Beta", "b1.png");
    const QString b2 = capture("Beta", "qa/Beta", "b2.png");
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());
    bloc.add(HistoryFilterChanged{"Beta"});
    ASSERT_TRUE(test::waitUntil([&] { return filter() == QString("Beta"); }));

    bloc.add(HistoryItemDeleted{b2});
    // Checked right after add, with no wait for the deletion to be stored.
    EXPECT_EQ(shown(), QStringList{b1}) << "the cell goes at once";
    EXPECT_EQ(filter(), QString("Beta"));
    // The record is gone from the store while the image file is kept.
    EXPECT_EQ(storedPaths(), (QStringList{b1, a1}));
    EXPECT_TRUE(QFileInfo(b2).isFile()) << "the image file stays";

    bloc.add(HistoryStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return shown().size() == 2; }));
    EXPECT_EQ(shown(), (QStringList{b1, a1})) << "still gone after a refresh";

    // A path that is not shown deletes nothing.
    bloc.add(HistoryItemDeleted{folders.root() + "/qa/Beta/other.png"});
    test::pump(50);
    EXPECT_EQ(storedPaths(), (QStringList{b1, a1}));
}

TEST_F(HistoryBlocTest, FilterAndDeleteAreIgnoredUntilAListIsShown) {
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    bloc.add(HistoryFilterChanged{"Alpha"});
    // In the initial state a filter or delete changes nothing; the same holds for a delete while
    // an error is shown.
    bloc.add(HistoryItemDeleted{a1});
    test::pump(50);
    EXPECT_TRUE(std::holds_alternative<HistoryInitial>(bloc.state()));
    EXPECT_EQ(storedPaths(), QStringList{a1});

    repository.failReads = true;
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());
    bloc.add(HistoryItemDeleted{a1});
    test::pump(50);
    EXPECT_EQ(error(), "Error al cargar historial: disco no disponible");
    EXPECT_EQ(storedPaths(), QStringList{a1});
}

TEST_F(HistoryBlocTest, InvalidStoredHistoryShowsAnEmptyList) {
    capture("Alpha", "qa/Alpha", "a1.png");
    // Each value replaces the stored history: text that is not JSON, an object, an entry whose
    // timestamp cannot be read, an array of numbers and a bare number. Every one must load as an
    // empty list, not an error.
    const std::vector<StorageService::Json> stored{
        StorageService::Json("not json ["),
        StorageService::Json("{\"id\": 1}"),
        StorageService::Json("[{\"id\":\"x\",\"path\":\"/a.png\",\"projectName\":\"A\",\"timestamp\":\"ayer\"}]"),
        StorageService::Json::array({1, 2}),
        StorageService::Json(42),
    };
    for (const auto& value : stored) {
        storage.setValue("capture_history", value);
        bloc.add(HistoryStarted{});
        ASSERT_TRUE(settled());
        ASSERT_NE(bloc.captures(), nullptr) << value.dump() << ": " << error().toStdString();
        EXPECT_TRUE(bloc.captures()->empty()) << value.dump();
    }
}

TEST_F(HistoryBlocTest, FailuresPublishTheirErrorAndRetryRecovers) {
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());

    repository.failReads = true;
    // A filter change reads again, so a failing read is reported with the filter's own prefix.
    bloc.add(HistoryFilterChanged{"Alpha"});
    ASSERT_TRUE(test::waitUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), "Error al filtrar historial: disco no disponible");

    repository.failReads = false;
    // A retry is another HistoryStarted, which also drops the filter.
    bloc.add(HistoryStarted{});  // "Reintentar"
    ASSERT_TRUE(test::waitUntil([&] { return shown() == QStringList{a1}; }));

    repository.failDeletes = true;
    bloc.add(HistoryItemDeleted{a1});
    ASSERT_TRUE(test::waitUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), "Error al eliminar captura: base de datos bloqueada");
    EXPECT_EQ(storedPaths(), QStringList{a1});
}

TEST(HistoryBlocStore, AStoreThatCannotOpenIsAnErrorAndRetryLoadsOnceItCan) {
    test::ScopedUserFolders folders;
    const QString blocked = folders.root() + "/blocked";
    // Being unable to create the store's folder is what makes opening fail.
    QFile file(blocked);  // a file where the store's folder must go
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    StorageService storage(blocked + "/zentrova.db");
    CaptureRepository repository(storage);
    HistoryBloc bloc(repository);

    bloc.add(HistoryStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<HistoryError>(bloc.state()); }));
    EXPECT_TRUE(std::get<HistoryError>(bloc.state()).message.startsWith("Error al cargar historial: "))
        << std::get<HistoryError>(bloc.state()).message.toStdString();

    // Once the file is gone the next HistoryStarted loads, so a store that failed to open is tried
    // again on a later load.
    ASSERT_TRUE(QFile::remove(blocked));
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.captures() != nullptr; }));
    EXPECT_TRUE(bloc.captures()->empty());
}

TEST_F(HistoryBlocTest, ADeletionThatWaitsRemovesTheCellFromWhatIsShownWhenItEnds) {
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    const QString b1 = capture("Beta", "qa/Beta", "b1.png");
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());

    repository.deleteDelayMs = 100;
    bloc.add(HistoryItemDeleted{a1});
    // The deletion waits 100 ms, so this filter change is handled first; when the deletion ends it
    // must remove a1 from the filtered list rather than bring back the unfiltered one.
    bloc.add(HistoryFilterChanged{"Alpha"});  // runs while the deletion waits
    ASSERT_TRUE(test::waitUntil([&] { return storedPaths() == QStringList{b1}; }));
    // A short pump so the bloc can finish handling the deletion after the store already shows it.
    test::pump(20);
    EXPECT_EQ(filter(), QString("Alpha")) << "the filter chosen meanwhile stays";
    EXPECT_EQ(shown(), QStringList{}) << "and the deleted cell is gone from it";
}

TEST_F(HistoryBlocTest, OverlappingLoadsShowTheLatestAndNeverBringBackADeletedCell) {
    const QString a1 = capture("Alpha", "qa/Alpha", "a1.png");
    const QString b1 = capture("Beta", "qa/Beta", "b1.png");
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(settled());

    // A slow filter read, then a refresh whose read ends first: the refresh is the user's last word.
    repository.readDelaysMs = {150, 0};
    bloc.add(HistoryFilterChanged{"Beta"});
    bloc.add(HistoryStarted{});
    test::pump(300);
    EXPECT_EQ(filter(), std::nullopt);
    EXPECT_EQ(shown(), (QStringList{b1, a1}));

    // A refresh reads the history, then the deletion ends while that read still waits.
    repository.readDelaysMs = {150};
    repository.deleteDelayMs = 20;
    bloc.add(HistoryItemDeleted{a1});
    bloc.add(HistoryStarted{});
    test::pump(300);
    ASSERT_EQ(storedPaths(), QStringList{b1});
    EXPECT_EQ(shown(), QStringList{b1});
}

TEST(HistoryBlocRegistry, TheHistoryWindowsMachineIsASingleInstanceOverTheSharedHistory) {
    test::ScopedUserFolders folders;
    ServiceRegistry registry;
    registerZentrovaServices(registry);
    auto& bloc = registry.get<HistoryBloc>();
    // get returns the same instance each time, so all callers share one bloc.
    EXPECT_EQ(&bloc, &registry.get<HistoryBloc>());
    EXPECT_TRUE(std::holds_alternative<HistoryInitial>(bloc.state()));

    const QString path = folders.makeFolder("qa/Alpha") + "/a.png";
    // A capture saved through the registry's repository appears in the bloc's list, so both work
    // over the same history.
    test::await(registry.get<ICaptureRepository>().saveCapture(
        CaptureEntity{QUuid::createUuid().toString(QUuid::WithoutBraces), path, QDateTime::currentDateTime(), "Alpha"}));
    bloc.add(HistoryStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.captures() != nullptr; }));
    EXPECT_EQ(pathsOf(*bloc.captures()), QStringList{path});
    // The registered services are released here, while the test's user folders still exist.
    registry.reset();
}

}  // namespace
}  // namespace zentrova
