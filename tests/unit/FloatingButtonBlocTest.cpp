/*
 * Tests the floating capture panel at three levels. The first is the static helpers of
 * `FloatingButtonBloc`: docking a dropped panel to the nearest edge, keeping and assigning the
 * three quick-project slots, and matching folder paths loosely. The second is the bloc's state
 * machine, run over the real storage, project repository and project bloc, with a capture service
 * that only records what it is asked. The third is the mirror file read by other processes through
 * `PanelProjectChoice::readLive`, with its liveness and format checks, plus the rule that picks
 * the active project and `FloatingButtonBody`'s slot labels.
 */
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "platform/ScreenGrabber.h"
#include "core/storage/StorageService.h"
#include "platform/Process.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/floating_button/presentation/PanelChoiceMirror.h"
#include "features/projects/data/PanelProjectChoice.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Bloc = FloatingButtonBloc;
using Edge = FloatingDockEdge;

// The panel is 96 units thick, as the +96 checks below show. Docked left it sits at x = left − 78
// and docked top at y = −78, leaving 18 units visible; docked right it sits at x = right − 12. A
// drop nearest the bottom goes to the next-nearest allowed edge, with y clamped so the 596-unit
// panel stays inside the bounds: 1080 − 596 = 484. Ties go to the left edge.
TEST(FloatingDocking, NearestEdgeOfLeftRightAndTopWithTheirStrips) {
    const QRectF screen(0, 0, 1920, 1080);
    const QRectF second(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRectF bounds;
        Edge from;
        QPointF dropped;
        Bloc::Docked docked;
    };
    // In the 692-wide case the panel comes from the top, so its 596 units run along x. Its far
    // side at 48 + 596 = 644 is 48 from 692, the same as its near side is from 0, and left wins.
    // On the second display, left docking gives 1920 − 78 = 1842.
    const Case cases[] = {
        {"near the left", screen, Edge::top, {5, 400}, {{-78, 400}, Edge::left}},
        {"near the right", screen, Edge::top, {1800, 400}, {{1908, 400}, Edge::right}},
        {"near the top", screen, Edge::top, {600, 10}, {{600, -78}, Edge::top}},
        {"nearest the bottom: never docks there", screen, Edge::top, {800, 1000}, {{1908, 484}, Edge::right}},
        {"as far from the left as from the top", screen, Edge::top, {50, 50}, {{-78, 50}, Edge::left}},
        {"as far from the left as from the right", QRectF(0, 0, 692, 1080), Edge::top, {48, 500}, {{-78, 484}, Edge::left}},
        {"a vertical panel dragged to the top", screen, Edge::left, {700, -40}, {{700, -78}, Edge::top}},
        {"the second display's left edge", second, Edge::top, {1925, 300}, {{1842, 300}, Edge::left}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bloc::_dockToClosestEdge(c.bounds, c.from, c.dropped), c.docked) << c.what;
    }
    // What stays visible of the collapsed panel: 12 units on the right, 18 elsewhere.
    EXPECT_EQ(1920 - Bloc::_dockToClosestEdge(screen, Edge::top, {1800, 400}).position.x(), 12);
    EXPECT_EQ(Bloc::_dockToClosestEdge(screen, Edge::top, {5, 400}).position.x() + 96, 18);
    EXPECT_EQ(Bloc::_dockToClosestEdge(screen, Edge::top, {600, 10}).position.y() + 96, 18);
}

// Each id doubles as the name, and folders use Windows separators so the path-matching tests have
// backslashes to normalize.
ProjectList projects(const QStringList& ids) {
    ProjectList list;
    for (const QString& id : ids) {
        ProjectEntity p;
        p.id = id;
        p.name = id;
        p.folderPath = "C:\\QA\\" + id;
        list.push_back(p);
    }
    return list;
}

// Saved slots keep their order; stale, empty and duplicate ids are dropped, and the gaps are
// filled from the project list in order, up to three. Saved {P1, P2, P3} with P2 gone gives {P1,
// P3, P4}. With one project there is just one slot.
TEST(FloatingQuickSlots, KeepTheUsersSlotsAndFillTheRest) {
    EXPECT_EQ(Bloc::_reconcileQuickProjectIds(projects({"P1", "P2", "P3", "P4"}), {}),
              (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(Bloc::_reconcileQuickProjectIds(projects({"P1", "P3", "P4"}), {"P1", "P2", "P3"}),
              (QStringList{"P1", "P3", "P4"}));
    EXPECT_EQ(Bloc::_reconcileQuickProjectIds(projects({"P1", "P2", "P3"}), {"P3", "", "P3", "gone"}),
              (QStringList{"P3", "P1", "P2"}));
    EXPECT_EQ(Bloc::_reconcileQuickProjectIds(projects({"P1"}), {}), QStringList{"P1"});

    struct Case {
        QString project;
        int slot;
        QStringList expected;
    };
    const auto abcd = projects({"A", "B", "C", "D"});
    // The project is pulled out and inserted at the slot, the others keep their order, and the
    // list is cut to three. D into slot 1 gives A, D, B, pushing C out. Slot 9 clamps to the last
    // slot and −3 to the first.
    const Case cases[] = {{"D", 1, {"A", "D", "B"}},
                          {"B", 0, {"B", "A", "C"}},
                          {"A", 2, {"B", "C", "A"}},
                          {"D", 9, {"A", "B", "D"}},
                          {"D", -3, {"D", "A", "B"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Bloc::_assignProjectToSlot({"A", "B", "C"}, abcd, c.project, c.slot), c.expected)
            << c.project.toStdString() << " to slot " << c.slot;
    }
    // From no slots, the test expects B to land at slot 2 with slot 0 filled by A and slot 1 left
    // as an empty id.
    EXPECT_EQ(Bloc::_assignProjectToSlot({}, projects({"A", "B"}), "B", 2), (QStringList{"A", "", "B"}));
}

// Matching trims spaces, ignores case, treats both slash kinds alike and ignores trailing
// separators. It is still a whole-path match: "Login2" does not match "Login", and an empty list
// matches nothing.
TEST(FloatingFolders, MatchIgnoringCaseSlashesAndTrailingSlashes) {
    const auto list = projects({"Login", "Pagos"});
    for (const char* path : {"C:\\QA\\Login", " c:/qa/login/ ", "C:\\qa\\LOGIN\\\\", "C:/QA/Login//"}) {
        const auto match = Bloc::_resolveProjectByPath(list, path);
        ASSERT_TRUE(match) << path;
        EXPECT_EQ(match->id, "Login");
    }
    EXPECT_FALSE(Bloc::_resolveProjectByPath(list, "C:/QA/Login2"));
    EXPECT_FALSE(Bloc::_resolveProjectByPath({}, "C:/QA/Login"));
}

// Captures that only say what they were asked.
class RecordingCapture : public CaptureService {
public:
    using CaptureService::CaptureService;
    // Returning no path means no file was saved; only the project's folder and the region are kept
    // for the test to inspect.
    QCoro::Task<std::optional<QString>> captureAndSave(std::optional<QRectF> region, std::optional<QString>,
                                                       ProjectEntity project) override {
        requests.push_back({project.folderPath, region});
        co_return std::nullopt;
    }
    std::vector<std::pair<QString, std::optional<QRectF>>> requests;
};

// The panel's state machine over the real store, project repository and project list.
class FloatingButtonBlocTest : public ::testing::Test {
protected:
    QString folder(const QString& name) { return folders.makeFolder("qa/" + name); }
    const FloatingButtonState& s() const { return bloc.state(); }
    // Lists names in slot order. Ids with no matching project are skipped, so the result can be
    // shorter than the number of slots.
    QStringList slotNames() const {
        QStringList names;
        for (const QString& id : s().quickProjectIds) {
            for (const auto& p : s().projects) {
                if (p.id == id) names << p.name;
            }
        }
        return names;
    }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc projectBloc{repository, storage, watcher};
    CaptureRepository history{storage};
    NativeScreenCaptureService screen{nullptr};
    RecordingCapture capture{files, screen};
    ClipboardService clipboard;
    CaptureBloc captureBloc{history, capture, clipboard};
    Bloc bloc{captureBloc, projectBloc, repository};
};

// With no project loaded, a capture request is dropped before it reaches the capture service.
// There is no state change to wait for, so fixed pumps are used.
TEST_F(FloatingButtonBlocTest, NoProjectMeansNoCapture) {
    bloc.add(FloatingButtonStarted{});
    test::pump(50);
    EXPECT_TRUE(s().projects.empty());
    bloc.add(FloatingButtonCaptureRequested{});
    test::pump(300);
    EXPECT_TRUE(capture.requests.empty());
}

// Four projects fill only three quick slots. A capture goes to the active project's folder with
// the exact region, and the project's usage count then rises by one while it stays active.
TEST_F(FloatingButtonBlocTest, FollowsTheProjectListAndCapturesIntoTheActiveProject) {
    for (const char* name : {"Login", "Pagos", "Perfil", "Reportes"}) {
        test::await(repository.addOrActivateFolder(folder(name)));
    }
    bloc.add(FloatingButtonStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return s().projects.size() == 4; }));
    EXPECT_EQ(slotNames().size(), 3);
    ASSERT_TRUE(s().activeProject);

    const auto pagos = *std::find_if(s().projects.begin(), s().projects.end(),
                                     [](const ProjectEntity& p) { return p.name == "Pagos"; });
    bloc.add(FloatingButtonProjectChanged{pagos});
    EXPECT_EQ(s().activeProject->name, "Pagos");
    bloc.add(FloatingButtonCaptureRequested{.region = QRectF(10, 20, 300, 200)});
    ASSERT_TRUE(test::waitUntil([&] { return !capture.requests.empty(); }));
    EXPECT_EQ(capture.requests.front().first, pagos.folderPath);
    EXPECT_EQ(capture.requests.front().second, QRectF(10, 20, 300, 200));
    ASSERT_TRUE(test::waitUntil([&] {
        return s().activeProject && s().activeProject->usageCount == pagos.usageCount + 1;
    }));
    EXPECT_EQ(s().activeProject->name, "Pagos");

    // A folder chosen for slot 2, written differently from the stored one, selects its project.
    bloc.add(FloatingButtonQuickSlotFolderSelected{2, " " + folder("Perfil").toUpper() + "/ "});
    ASSERT_TRUE(test::waitUntil([&] { return s().activeProject->name == "Perfil"; }));
    EXPECT_EQ(slotNames().at(2), "Perfil");

    // Projects removed elsewhere: the list empties and an active clip session stops.
    bloc.add(FloatingButtonClipSessionStarted{});
    // An empty sync clears the projects, the active project and the slots, and it also ends a
    // running clip session.
    bloc.add(FloatingButtonProjectsSynced{});
    EXPECT_FALSE(s().isClipSessionActive);
    EXPECT_FALSE(s().activeProject);
    EXPECT_TRUE(s().quickProjectIds.isEmpty());
}

// The panel's choice reaches the file that another process (the shot command) reads, and
// counts only while the process that wrote it runs.
TEST_F(FloatingButtonBlocTest, ThePanelsChoiceIsMirroredForOtherProcessesWhileThePanelRuns) {
    // Before any mirror exists, nothing live is recorded.
    for (const char* name : {"Login", "Pagos"}) test::await(repository.addOrActivateFolder(folder(name)));
    EXPECT_EQ(PanelProjectChoice::readLive(), std::nullopt);

    // The mirror is attached before the start event so it sees the first active project; each
    // later write is visible right after `add` returns.
    auto mirror = std::make_unique<PanelChoiceMirror>(bloc);
    bloc.add(FloatingButtonStarted{});
    ASSERT_TRUE(test::waitUntil([&] { return s().activeProject.has_value(); }));
    EXPECT_EQ(PanelProjectChoice::readLive(), s().activeProject->id);
    const ProjectEntity first = *s().activeProject;
    const ProjectEntity other = s().projects.at(s().projects.at(0).id == first.id ? 1 : 0);
    bloc.add(FloatingButtonProjectChanged{other});
    EXPECT_EQ(PanelProjectChoice::readLive(), other.id);

    // A list emptied elsewhere leaves the last choice; with the mirror gone nothing is written.
    const ProjectList all = s().projects;
    // An empty list does not overwrite the file, which keeps the last choice.
    bloc.add(FloatingButtonProjectsSynced{});
    EXPECT_EQ(PanelProjectChoice::readLive(), other.id);
    bloc.add(FloatingButtonProjectsSynced{all});
    bloc.add(FloatingButtonProjectChanged{other});
    // Once the mirror is destroyed, bloc changes no longer reach the file, so it still names
    // `other`.
    mirror.reset();
    bloc.add(FloatingButtonProjectChanged{first});
    EXPECT_EQ(PanelProjectChoice::readLive(), other.id);

    // Written by a process that has ended (its id may be anyone's now), by this process with
    // another start time, or not as the panel writes it: none.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {"30"});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    const auto endedStart = platform::processStartTime(endedPid);
    ASSERT_TRUE(endedStart);
    ended.kill();
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 self = QCoreApplication::applicationPid();
    const std::uint64_t selfStart = platform::processStartTime(self).value_or(0);
    const auto file = [&](qint64 pid, std::uint64_t started, const std::string& id, std::size_t pad = 0) {
        return "{\"pid\": " + std::to_string(pid) + ", \"started\": " + std::to_string(started) +
               ", \"projectId\": \"" + id + "\"" + std::string(pad, ' ') + "}";
    };
    // Each entry breaks one rule of a valid record: a dead process, a start time that does not
    // match, an empty project id, an oversize body (5000 padding spaces) and a pid written as a
    // string. The control case before them proves that the same format is otherwise accepted.
    const std::pair<const char*, std::string> refused[] = {
        {"ended", file(endedPid, *endedStart, "x")},
        {"another start", file(self, selfStart + 1, "x")},
        {"no project", file(self, selfStart, "")},
        {"too large", file(self, selfStart, "x", 5000)},
        {"pid as text", "{\"pid\": \"" + std::to_string(self) + "\", \"started\": " + std::to_string(selfStart) +
                            ", \"projectId\": \"x\"}"},
    };
    // Truncates and rewrites the shared file directly, bypassing the mirror.
    const auto put = [](const std::string& text) {
        QFile out(QString::fromStdString(PanelProjectChoice::filePath()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.data(), static_cast<qint64>(text.size()));
    };
    put(file(self, selfStart, "x"));
    EXPECT_EQ(PanelProjectChoice::readLive(), QStringLiteral("x")) << "the control case";
    for (const auto& [what, text] : refused) {
        put(text);
        EXPECT_EQ(PanelProjectChoice::readLive(), std::nullopt) << what;
    }
}

// Without a panel id: the highest `lastUsedAt`, else the default, else the first. A panel id
// present in the list always wins. A panel id missing from the list ignores use times: A 5, B 90,
// C default gives C, and with no default it gives A, not B.
TEST(ActiveProjectChoice, ARunningPanelsChoiceElseTheLastUsedElseTheDefaultElseTheFirst) {
    const auto list = [](std::initializer_list<std::tuple<const char*, std::int64_t, bool>> rows) {
        ProjectList projects;
        for (const auto& [id, used, isDefault] : rows) {
            ProjectEntity p;
            p.id = id;
            p.lastUsedAt = used;
            p.isDefault = isDefault;
            projects.push_back(p);
        }
        return projects;
    };
    struct Case {
        const char* what;
        ProjectList projects;
        std::optional<QString> panel;
        const char* chosen;
    };
    const Case cases[] = {
        {"the panel's", list({{"A", 50, false}, {"B", 10, true}, {"C", 0, false}}), "C", "C"},
        {"the panel's, gone from the list: its own rule", list({{"A", 5, false}, {"B", 90, false}, {"C", 0, true}}),
         "gone", "C"},
        {"the panel's, gone, no default", list({{"A", 5, false}, {"B", 90, false}}), "gone", "A"},
        {"no panel: the last used", list({{"A", 5, true}, {"B", 90, false}, {"C", 7, false}}), std::nullopt, "B"},
        {"never used: the default", list({{"A", 0, false}, {"B", 0, true}}), std::nullopt, "B"},
        {"no default: the first", list({{"A", 0, false}, {"B", 0, false}}), std::nullopt, "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelProjectChoice::choose(c.projects, c.panel).id, c.chosen) << c.what;
    }
}

// Settings set the colour and move the panel to (0, 100). Switching to region mode ends a clip
// session. A drag while the region overlay is active leaves the dock edge alone. Docked left the
// window is 96 × 596. Recording replaces the overlay with a 440 × 52 HUD, and stopping puts the
// panel at the given position.
TEST_F(FloatingButtonBlocTest, WindowOwnersModesAndDrags) {
    bloc.add(FloatingButtonSettingsUpdated{true, 0xFF112233, {40, 40}});
    EXPECT_EQ(s().color, 0xFF112233u);
    EXPECT_EQ(s().position, QPointF(0, 100));

    bloc.add(FloatingButtonCaptureModeChanged{FloatingCaptureMode::clip});
    bloc.add(FloatingButtonClipSessionStarted{});
    bloc.add(FloatingButtonCaptureModeChanged{FloatingCaptureMode::region});
    EXPECT_FALSE(s().isClipSessionActive);
    EXPECT_EQ(s().captureMode, FloatingCaptureMode::region);

    const QRectF screen(0, 0, 1920, 1080);
    bloc.add(FloatingButtonRegionSelectionStarted{});
    bloc.add(FloatingButtonDragged{{5, 400}, screen});
    EXPECT_EQ(s().dockEdge, Edge::top);  // the overlay owns the window
    bloc.add(FloatingButtonRegionSelectionEnded{});
    bloc.add(FloatingButtonDragged{{5, 400}, screen});
    EXPECT_EQ(s().dockEdge, Edge::left);
    EXPECT_EQ(s().windowSize(), QSizeF(96, 596));

    bloc.add(FloatingButtonVideoOverlayStarted{});
    bloc.add(FloatingButtonVideoRecordingStarted{{700, 20}});
    EXPECT_TRUE(s().isVideoRecordingHud);
    EXPECT_FALSE(s().isVideoOverlayActive);
    EXPECT_EQ(s().windowSize(), QSizeF(440, 52));
    bloc.add(FloatingButtonVideoRecordingStopped{{-78, 400}});
    EXPECT_FALSE(s().isVideoRecordingHud);
    EXPECT_EQ(s().position, QPointF(-78, 400));
}

}  // namespace
}  // namespace zentrova

namespace zentrova {
namespace {

// A label is the first three ASCII letters of the name, upper-cased and padded with X. Other
// characters, including ñ and ú, are skipped, so "ñandú 7" gives AND. A blank name falls back to
// the folder's last part, and a name with no letters gives PRY. No project gives "---".
TEST(FloatingSlots, LabelsAndTheSlotsAsShown) {
    const auto named = [](const QString& name, const QString& folder = QStringLiteral("C:/QA/x")) {
        ProjectEntity p;
        p.id = name + folder;
        p.name = name;
        p.folderPath = folder;
        return std::optional<ProjectEntity>(p);
    };
    struct Case {
        std::optional<ProjectEntity> project;
        QString label;
    };
    const Case cases[] = {{std::nullopt, "---"},
                          {named("a"), "AXX"},
                          {named("QA"), "QAX"},
                          {named("Proyecto Demo"), "PRO"},
                          {named("app-2024"), "APP"},
                          {named("  ", "C:\\Capturas\\Login\\"), "LOG"},
                          {named("#%&!"), "PRY"},
                          {named("ñandú 7"), "AND"}};
    for (const auto& c : cases) EXPECT_EQ(FloatingButtonBody::_buildSlotLabel(c.project), c.label) << c.label.toStdString();
    // Surrounding spaces and trailing separators are ignored before the last component is taken.
    EXPECT_EQ(FloatingButtonBody::_folderNameFromPath(" C:\\a\\b\\\\ "), "b");
    EXPECT_EQ(FloatingButtonBody::_folderNameFromPath(""), "");

    // Each slot resolves its id to a project. An unknown id leaves an empty slot while the slots
    // after it keep their places.
    FloatingButtonState state;
    state.projects = {*named("A"), *named("B")};
    state.quickProjectIds = {state.projects[1].id, "gone", state.projects[0].id, state.projects[1].id};
    const auto slots = FloatingButtonBody::_resolveQuickProjectSlots(state);
    EXPECT_EQ(slots[0]->name, "B");
    EXPECT_FALSE(slots[1]);
    EXPECT_EQ(slots[2]->name, "A");
}

}  // namespace
}  // namespace zentrova
