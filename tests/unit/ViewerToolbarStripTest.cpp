// The toolbar and the recent captures strip, driven as a user drives them.
#include "features/viewer/presentation/strip/RecentCapturesStrip.h"
#include "features/viewer/presentation/strip/RecentStripAddFolderControl.h"
#include "features/viewer/presentation/strip/RecentStripProjectSlotControl.h"
#include "features/viewer/presentation/strip/RecentStripSaveIndicator.h"
#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"
#include "ViewerScreenFixture.h"

#include <QDateTime>
#include <QMenu>
#include <QTest>

namespace zentrova {
namespace {

// Shows a real ViewerToolbar wired to the fixture's bloc and scripted dialogs, so clicks and menu
// picks travel the same path a user's would.
class ViewerToolbarTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override {
        toolbar = std::make_unique<ViewerToolbar>(bloc, dialogs);
        toolbar->resize(1400, 66);
        toolbar->show();
        // Mouse clicks only reach widgets that are on screen, so a window that never gets exposed
        // stops the test here instead of failing later for an unrelated reason.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    }
    ViewerToolbarMenuButton* menu(const char* name) const { return toolbar->findChild<ViewerToolbarMenuButton*>(name); }
    // Triggers the action whose text matches exactly, just as picking it from the popup would,
    // without opening the popup. If no item matches, it records a non-fatal failure and the test
    // carries on.
    void choose(const char* menuName, const QString& item) {
        for (QAction* action : menu(menuName)->menu()->actions()) {
            if (action->text() == item) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << item.toStdString();
    }
    std::unique_ptr<ViewerToolbar> toolbar;
};

TEST_F(ViewerToolbarTest, ToolMenusFollowTheActiveTool) {
    const QString marker = place(AnnotationType::stepMarker, {100, 100});
    // Goes back to selection and selects the marker, so the cursor click below has a selection it
    // could drop.
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerElementSelected{marker});

    // "Cursor" keeps the selection.
    QTest::mouseClick(toolbar->findChild<ViewerToolbarToolButton*>("toolCursor"), Qt::LeftButton);
    EXPECT_EQ(s().selectedElementId, marker);

    // Choosing a shape tool clears the selection, gives the shapes button the chosen tool's icon,
    // and takes the highlight away from the cursor button.
    choose("menuFormas", QStringLiteral("Flecha"));
    EXPECT_EQ(s().activeTool, AnnotationType::arrow);
    EXPECT_FALSE(s().selectedElementId);
    EXPECT_EQ(menu("menuFormas")->icon(), ViewerIcon::arrow);
    EXPECT_TRUE(menu("menuFormas")->isHighlighted());
    EXPECT_FALSE(toolbar->findChild<ViewerToolbarToolButton*>("toolCursor")->isHighlighted());

    // Picking from another menu moves the highlight there. The shapes button then goes back to its
    // rectangle icon, because its tool is no longer the active one.
    choose("menuMarcado", QStringLiteral("Borrador"));
    EXPECT_EQ(menu("menuMarcado")->icon(), ViewerIcon::broom);
    EXPECT_TRUE(menu("menuMarcado")->isHighlighted());
    EXPECT_FALSE(menu("menuFormas")->isHighlighted());
    EXPECT_EQ(menu("menuFormas")->icon(), ViewerIcon::rectangle);

    choose("menuComentarios", QStringLiteral("Numerador"));
    EXPECT_EQ(s().activeTool, AnnotationType::stepMarker);
    EXPECT_EQ(menu("menuComentarios")->icon(), ViewerIcon::numbered);
}

TEST_F(ViewerToolbarTest, ImagePickerAddsTheChosenFileOnly) {
    auto* image = toolbar->findChild<ViewerToolbarToolButton*>("actionImage");
    // No answer is queued in the dialogs, so the picker behaves as if cancelled. The dialog is
    // still asked once, but no image event is sent.
    QTest::mouseClick(image, Qt::LeftButton);  // cancelled
    test::pump(20);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(count<ViewerImageAdded>(), 0);

    const QString shot = writeImage("extra.png", {200, 100});
    // The next question the dialogs get is answered with this path.
    dialogs.answers = {shot};
    QTest::mouseClick(image, Qt::LeftButton);
    // The event is waited for, not checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerImageAdded>() == 1; }));
    const auto added = sent<ViewerImageAdded>()[0];
    // An image added from the picker has no drop point, unlike one dropped on the canvas.
    EXPECT_EQ(added, (ViewerImageAdded{.imagePath = shot, .dropPoint = std::nullopt}));

    // Each action button must send exactly one event of its own kind. The name is streamed so a
    // failure shows which button it was.
    for (const auto& [name, check] : std::vector<std::pair<const char*, std::function<int()>>>{
             {"actionUndo", [&] { return count<ViewerUndoRequested>(); }},
             {"actionRedo", [&] { return count<ViewerRedoRequested>(); }},
             {"actionCopy", [&] { return count<ViewerCopyRequested>(); }},
             {"actionShare", [&] { return count<ViewerShareRequested>(); }},
             {"actionSave", [&] { return count<ViewerExportRequested>(); }}}) {
        QTest::mouseClick(toolbar->findChild<ViewerToolbarToolButton*>(name), Qt::LeftButton);
        EXPECT_EQ(check(), 1) << name;
    }
}

// Rows are checked in table order. autoSaving outranks everything, a recovered draft outranks a
// plain save, and "Edicion local" shows only when all three flags are false. For example, {false,
// true, true} skips the first row and lands on "Borrador recuperado".
TEST(RecentStripSaveIndicatorTest, TheFirstMatchingRowWins) {
    struct Case {
        bool autoSaving, saved, recovered;
        const char* label;
    };
    const Case cases[] = {{true, true, true, "Borrador local..."},
                          {false, true, true, "Borrador recuperado"},
                          {false, true, false, "Imagen final guardada"},
                          {false, false, false, "Edicion local"}};
    RecentStripSaveIndicator indicator;
    for (const auto& c : cases) {
        indicator.setFlags(c.autoSaving, c.saved, c.recovered);
        EXPECT_EQ(indicator.label(), c.label);
    }
}

class RecentCapturesStripTest : public test::ViewerScreenFixture {
protected:
    QString folderNamed(const QString& name) { return folders.makeFolder("qa/" + name); }
    ProjectEntity addProject(const QString& name) {
        // The repository call is awaited and its result dereferenced, so the test assumes the
        // folder was accepted.
        return *test::await(repository.addOrActivateFolder(folderNamed(name)));
    }
    // Asks the projects bloc to load before building the strip. It then waits for both the window
    // to show and the load to succeed, and pumps briefly so the strip's first listing can start.
    void show() {
        projectBloc.add(ProjectsLoaded{});
        strip = std::make_unique<RecentCapturesStrip>(bloc, projectBloc, dialogs, nullptr);
        strip->resize(1400, 176);
        strip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<ProjectLoadSuccess>(projectBloc.state()); }));
        test::pump(50);
    }
    // Gives an empty list while the projects are not loaded, or have failed to load.
    ProjectList projectList() const {
        const auto* loaded = std::get_if<ProjectLoadSuccess>(&projectBloc.state());
        return loaded ? loaded->projects : ProjectList{};
    }
    QList<RecentStripProjectSlotControl*> slotControls() const {
        return strip->findChildren<RecentStripProjectSlotControl*>();
    }
    std::unique_ptr<RecentCapturesStrip> strip;
};

TEST_F(RecentCapturesStripTest, TheDefaultProjectIsListedFirstNewestFirst) {
    addProject("Login");
    const ProjectEntity pagos = addProject("Pagos");
    // Pagos is added second but made the default, so listing it first shows that the default wins
    // over the order of adding.
    test::await(repository.setDefaultProject(pagos.id));
    // Two captures, the newer one last written.
    QImage pixels(64, 40, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    pixels.save(pagos.folderPath + "/old.png");
    {
        QFile old(pagos.folderPath + "/old.png");
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        // Sets old.png's modification time back 60 seconds, so it is older than new.png no matter
        // how quickly the two saves ran.
        old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    pixels.save(pagos.folderPath + "/new.png");
    show();
    // Tiles are listed in the background, so the test waits for both of them.
    ASSERT_TRUE(test::waitUntil([&] { return strip->tiles().size() == 2; }));
    EXPECT_EQ(s().recentProjectPath, pagos.folderPath);
    EXPECT_TRUE(strip->tiles()[0]->path().endsWith("new.png"));
    // The listed folder's slot is active.
    int active = 0;
    for (auto* slot : slotControls()) {
        if (slot->isActive()) {
            ++active;
            EXPECT_EQ(slot->project()->id, pagos.id);
        }
    }
    EXPECT_EQ(active, 1);

    // A click opens a capture; a double click inserts it.
    auto* tile = strip->tiles()[1];
    const QString path = tile->path();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(60, 60));
    // A click opens once the double-click interval has passed without a second one.
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerStarted>() == 1; }));
    EXPECT_EQ(sent<ViewerStarted>()[0].imagePath, path);
    // Waits until the capture has loaded, so the double click lands on an editor that has settled.
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading && !elements().empty(); }));
    QTest::mouseDClick(strip->tiles()[1], Qt::LeftButton, {}, QPoint(60, 60));
    // This is checked without waiting: the double click sends ViewerImageAdded by the time
    // mouseDClick returns.
    ASSERT_EQ(count<ViewerImageAdded>(), 1);
    EXPECT_EQ(count<ViewerStarted>(), 1);  // the second click of a double click does not open
    EXPECT_EQ(sent<ViewerImageAdded>()[0], (ViewerImageAdded{.imagePath = path, .dropPoint = std::nullopt}));
}

TEST(RecentCapturesStripSeed, TheDefaultProjectElseTheFirst) {
    ProjectEntity a, b;
    a.folderPath = QStringLiteral("/qa/a");
    b.folderPath = QStringLiteral("/qa/b");
    // With no default, the first project's folder seeds the strip. Marking b as default then picks
    // b even though it comes second, and an empty list gives no folder.
    EXPECT_EQ(RecentCapturesStrip::_seedFolder({a, b}), "/qa/a");
    b.isDefault = true;
    EXPECT_EQ(RecentCapturesStrip::_seedFolder({a, b}), "/qa/b");
    EXPECT_FALSE(RecentCapturesStrip::_seedFolder({}));
}

TEST_F(RecentCapturesStripTest, AtMostSixFolders) {
    for (const char* name : {"Login", "B", "C", "D", "E"}) addProject(name);
    show();
    ASSERT_TRUE(test::waitUntil([&] { return s().recentProjectPath.has_value(); }));
    // Five projects fill five slots, and the add control stays enabled below the limit of six.
    EXPECT_EQ(slotControls().size(), 5);
    EXPECT_TRUE(strip->addFolderControl()->isEnabled());
    EXPECT_EQ(strip->addFolderControl()->toolTip(), "Agregar carpeta");

    dialogs.answers = {folderNamed("F")};
    QTest::mouseClick(strip->addFolderControl(), Qt::LeftButton);
    // The sixth folder reaches the limit: adding it disables the control and changes its tooltip.
    ASSERT_TRUE(test::waitUntil([&] { return slotControls().size() == 6; }));
    EXPECT_FALSE(strip->addFolderControl()->isEnabled());
    EXPECT_EQ(strip->addFolderControl()->toolTip(), QString::fromUtf8("Máximo de 6 carpetas en la cinta"));
    // Adding a folder also lists that folder's captures.
    EXPECT_EQ(sent<ViewerRecentCapturesRequested>().back().folderPath, folderNamed("F"));
}

TEST_F(RecentCapturesStripTest, RemovingTheShownFolderListsAnotherOrNone) {
    addProject("Login");
    addProject("Pagos");
    show();
    ASSERT_TRUE(test::waitUntil([&] { return s().recentProjectPath.has_value(); }));
    const ProjectList projects = projectList();
    // "login" is the folder shown, "pagos" the other one.
    const bool firstShown = projects[0].folderPath == *s().recentProjectPath;
    const ProjectEntity login = projects[firstShown ? 0 : 1];
    const ProjectEntity pagos = projects[firstShown ? 1 : 0];
    // Cleared so that the counts below reflect only the removal.
    events.clear();
    // The shown folder, written with other case and a trailing backslash, is still the one.
    strip->_removeProjectFolder(login.folderPath, projects, login.folderPath.toUpper() + "\\");
    ASSERT_EQ(count<ViewerRecentCapturesRequested>(), 1);
    EXPECT_EQ(sent<ViewerRecentCapturesRequested>()[0].folderPath, pagos.folderPath);

    events.clear();
    // Removing the only project that is shown leaves nothing to list, so the captures are cleared
    // instead.
    strip->_removeProjectFolder(pagos.folderPath, {pagos}, pagos.folderPath);
    EXPECT_EQ(count<ViewerRecentCapturesCleared>(), 1);

    events.clear();
    // The removed folder is not the one shown, so no event is sent.
    strip->_removeProjectFolder(login.folderPath, projects, pagos.folderPath + "/otra");
    EXPECT_TRUE(events.empty());  // a folder not shown changes nothing in the editor
}

TEST_F(RecentCapturesStripTest, SlotNamesAndTheOptionsMenu) {
    ProjectEntity blank;
    blank.folderPath = QStringLiteral("C:\\capturas\\Sprint 12");
    blank.name = QStringLiteral("   ");
    // A name made only of spaces falls back to the last segment of the folder path.
    EXPECT_EQ(RecentStripProjectSlotControl::displayName(blank), "Sprint 12");
    EXPECT_EQ(RecentCapturesStrip::_normalizePath(" C:\\QA\\Login\\\\ "), "c:/qa/login");
    // As the projects normalise it: a slot and its stored project must agree.
    EXPECT_EQ(RecentCapturesStrip::_normalizePath("C:/QA/Login /"), "c:/qa/login");

    const ProjectEntity login = addProject("Login");
    show();
    ASSERT_EQ(slotControls().size(), 1);
    auto* slot = slotControls().front();
    EXPECT_EQ(slot->toolTip(), "Login\n" + login.folderPath + QString::fromUtf8("\nUsa ⋯ o clic derecho para opciones"));
    // The test takes ownership of the returned menu and deletes it when it goes out of scope.
    std::unique_ptr<QMenu> menu(slot->buildMenu());
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Cambiar carpeta", "Quitar"}));

    // "Cambiar carpeta" replaces the shown folder and lists the new one.
    const QString other = folderNamed("Pagos");
    dialogs.answers = {other};
    // The action is run directly, without opening the popup. The folder comes from the queued
    // dialog answer.
    slot->runMenuAction(_RecentStripProjectAction::replace);
    // The count starts at one, because show() already requested the first folder, so at least two
    // means the replacement was listed.
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerRecentCapturesRequested>() >= 2; }));
    EXPECT_EQ(sent<ViewerRecentCapturesRequested>().back().folderPath, other);
    // Replacing swaps the project's folder rather than adding a project: exactly one project
    // remains, and it points at the new folder.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto* loaded = std::get_if<ProjectLoadSuccess>(&projectBloc.state());
        return loaded && loaded->projects.size() == 1 && loaded->projects[0].folderPath == other;
    }));
}

}  // namespace
}  // namespace zentrova
