// The projects window with the real executable under Xvfb and a window manager, driven with the
// pointer and the keyboard through xdotool. Where the page puts its cards and buttons is
// measured on the same page laid out here, over the same store, with the same fonts.
#include "core/controls/AppColorPicker.h"
#include "core/services/FileSystemService.h"
#include "core/window/AppWindowSingleInstance.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/projects/presentation/page/ProjectFolderPicker.h"
#include "features/projects/presentation/page/ProjectFormModal.h"
#include "features/projects/presentation/page/ProjectListItem.h"
#include "features/projects/presentation/page/ProjectListPage.h"
#include "platform/FolderOpener.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zentrova {
namespace {

using test::xdotool;

QPoint centreIn(QWidget* widget, QWidget* root) {
    return widget->mapTo(root, widget->rect().center());
}

// Mean distance of two images' colours over a rectangle (both in the same coordinates).
double meanDifference(const QImage& a, QPoint aOrigin, const QImage& b, const QRect& area) {
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(aOrigin + QPoint(x, y));
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            ++n;
        }
    }
    return n ? sum / n : 1e9;
}

class RoleProcessProjectsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    void TearDown() override {
        for (auto* p : {window.get(), panel.get()}) {
            if (p && p->running()) p->kill();
        }
        QLocale::setDefault(_previousLocale);
    }

    QString addProject(const QString& name) {
        const QString folder = folders.makeFolder("qa/" + name);
        StorageService storage;
        FileSystemService files;
        ProjectRepository repository(storage, files);
        test::await(repository.addOrActivateFolder(folder));
        return folder;
    }
    // The list as the store has it now.
    ProjectList stored() {
        StorageService storage;
        FileSystemService files;
        ProjectRepository repository(storage, files);
        return test::await(repository.getProjects());
    }
    void makeDefault(int index) {
        StorageService storage;
        FileSystemService files;
        ProjectRepository repository(storage, files);
        test::await(repository.setDefaultProject(stored().at(index).id));
    }

    void launch(const QStringList& extra = {}, const QString& lang = QStringLiteral("es_ES.UTF-8")) {
        // A launch that finds the role's lock held by a process that does not answer on the role's
        // port (one still starting or ending) hands over to nobody and exits: it is tried again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            window = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE),
                                                          QStringList{"--role=projects"} + extra, environment(lang));
            test::waitUntil([&] { return !mainWindow().isEmpty() || !window->running(); }, 10000);
            if (window->running()) break;
            test::pump(3000);
        }
        ASSERT_TRUE(test::waitUntil([&] { return !mainWindow().isEmpty(); }, 10000))
            << window->standardError().toStdString();
        const auto placed = test::placedWindowOrigin(mainWindow());
        ASSERT_TRUE(placed.has_value());
        origin = *placed;
        ASSERT_EQ(test::windowGeometry(mainWindow()).size(), QSize(1200, 780));
    }
    QProcessEnvironment environment(const QString& lang) const {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        env.insert(QStringLiteral("LANG"), lang);
        for (const char* other : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(QString::fromLatin1(other));
        return env;
    }
    // A later launch of the role, as the user starts it again: it hands over and ends.
    void launchAgain(const QStringList& extra) {
        QProcess again;
        again.setProcessEnvironment(environment(QStringLiteral("es_ES.UTF-8")));
        again.start(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{"--role=projects"} + extra);
        ASSERT_TRUE(again.waitForFinished(10000));
        EXPECT_EQ(again.exitCode(), 0);
    }
    // The floating panel, started as the user's session starts it, up once its window shows.
    void launchFloatingPanel() {
        xdotool({"mousemove", "960", "700"});  // away from the top edge, where the panel docks and slides out
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{"--role=floating"},
                                                     environment(QStringLiteral("es_ES.UTF-8")));
        ASSERT_TRUE(test::waitUntil([&] { return !test::visibleWindow("^Zentrova - Pantalla flotante$").isEmpty(); },
                                    10000))
            << panel->standardError().toStdString();
    }
    QString events() const {
        QFile log(folders.root() + "/events.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // What the floating panel logged after `prefix`, in order.
    QStringList panelEvents(const QString& prefix) const {
        const QString own = QString::number(panel->pid()) + ' ' + prefix;
        QStringList found;
        for (const QString& line : events().split('\n')) {
            if (line.startsWith(own)) found << line.mid(own.size());
        }
        return found;
    }
    static QString mainWindow() { return test::visibleWindow("^Zentrova - Proyectos$"); }
    // The projects process's other windows on screen: its folder pickers.
    QStringList pickers() const {
        QStringList shown = xdotool({"search", "--onlyvisible", "--pid", QString::number(window->pid()), "--name", "."})
                                .split('\n', Qt::SkipEmptyParts);
        shown.removeAll(mainWindow());
        return shown;
    }
    void clickAt(QPoint onScreen) {
        xdotool({"mousemove", QString::number(onScreen.x()), QString::number(onScreen.y())});
        test::pump(150);
        xdotool({"click", "1"});
    }
    QImage screen() {
        QImage image = test::grabScreen(QStringLiteral(ZENTROVA_SHOT), folders.root() + "/grabs");
        return image;
    }

    // The page as the window shows it, laid out here over the same store in `locale`.
    void measure(const QLocale& locale) {
        QLocale::setDefault(locale);
        page = std::make_unique<ProjectListPage>(*bloc, false, nullptr, std::make_unique<SystemProjectFolderPicker>(),
                                                 platform::createFolderOpener());
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(1200, 780);
        page->show();
        const size_t count = stored().size();
        ASSERT_TRUE(test::waitUntil(
            [&] { return bloc->projects() && bloc->projects()->size() == count && cards().size() == count; }));
        test::pump(50);
    }
    std::vector<ProjectListItem*> cards() const {
        std::vector<ProjectListItem*> shown;
        for (auto* card : page->findChildren<ProjectListItem*>()) {
            if (card->isVisibleTo(page.get())) shown.push_back(card);
        }
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return shown;
    }
    QPoint onScreen(QWidget* widget) const { return origin + centreIn(widget, page.get()); }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher;
    std::unique_ptr<ProjectBloc> bloc = std::make_unique<ProjectBloc>(repository, storage, watcher);
    std::unique_ptr<ProjectListPage> page;
    std::unique_ptr<test::ChildProcess> window;
    std::unique_ptr<test::ChildProcess> panel;
    QPoint origin;

private:
    QLocale _previousLocale;
};

// Two stored projects in their colours with their short codes; "Establecer Predeterminado" on
// the second makes it the default in the store and in a running floating panel.
TEST_F(RoleProcessProjectsWindowTest, ListsTheProjectsAndSetDefaultReachesTheStoreAndTheFloatingPanel) {
    addProject("qa");
    addProject("2024 Release");
    makeDefault(0);
    launchFloatingPanel();
    const auto defaults = [&] { return panelEvents("floating-default-project "); };
    ASSERT_TRUE(test::waitUntil([&] { return defaults() == QStringList{"qa"}; }, 10000)) << events().toStdString();
    launch();
    measure(QLocale(QLocale::Spanish, QLocale::Spain));
    const auto shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->findChild<QLabel*>("projectShortCode")->text(), "QAX");
    EXPECT_EQ(shown[1]->findChild<QLabel*>("projectShortCode")->text(), "202");
    test::pump(300);
    const QImage grab = screen();
    for (auto* card : shown) {
        const QPoint badge = onScreen(card->findChild<QLabel*>("projectShortCode")) + QPoint(-14, -14);
        EXPECT_EQ(grab.pixel(badge) | 0xFF000000u, card->project().color) << card->project().name.toStdString();
    }

    clickAt(onScreen(shown[1]->findChild<QPushButton*>("projectSetDefault")));
    ASSERT_TRUE(test::waitUntil([&] { return defaults() == QStringList{"qa", "2024 Release"}; }, 10000))
        << events().toStdString() << window->standardError().toStdString();
    EXPECT_TRUE(stored().at(1).isDefault);
    EXPECT_FALSE(stored().at(0).isDefault);
    // The panel keeps capturing into the project the user chose there.
    EXPECT_EQ(panelEvents("floating-active-project "), QStringList{"qa"}) << events().toStdString();
}

// The edit dialog's colour choice reaches the store and the card.
TEST_F(RoleProcessProjectsWindowTest, TheEditDialogChangesTheColour) {
    addProject("qa");
    launch();
    measure(QLocale(QLocale::Spanish, QLocale::Spain));
    ProjectListItem* card = cards().at(0);
    clickAt(onScreen(card->findChild<QToolButton*>("projectEdit")));
    QString dialogWindow;
    ASSERT_TRUE(test::waitUntil([&] { return !(dialogWindow = test::visibleWindow("^Editar proyecto$")).isEmpty(); }))
        << window->standardError().toStdString();
    test::pump(300);
    test::X11Desktop desktop(qEnvironmentVariable("DISPLAY").toStdString());
    const auto at = desktop.windowOrigin(dialogWindow.toULong());
    ASSERT_TRUE(at.ok);
    // The same dialog here, at the size the window manager gave the real one.
    ProjectFormModal form(card->project(), *bloc);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.resize(test::windowGeometry(dialogWindow).size());
    test::pump(50);
    const QPoint dialogOrigin(at.x, at.y);
    AppColorPicker* colours = form.colorPicker();
    clickAt(dialogOrigin + colours->mapTo(&form, colours->circleRect(2).center()));  // 0xFF8E24AA
    test::pump(200);
    clickAt(dialogOrigin + centreIn(form.findChild<QPushButton*>("projectFormSubmit"), &form));
    ASSERT_TRUE(test::waitUntil([&] { return stored().at(0).color == 0xFF8E24AAu; }, 3000));
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleWindow("^Editar proyecto$").isEmpty(); }));
    test::pump(300);
    // The card here follows the store too; its new self sits where the old one did.
    ASSERT_TRUE(test::waitUntil([&] { return cards().size() == 1 && cards()[0]->project().color == 0xFF8E24AAu; }));
    const QPoint badge = onScreen(cards()[0]->findChild<QLabel*>("projectShortCode")) + QPoint(-14, -14);
    EXPECT_EQ(screen().pixel(badge) | 0xFF000000u, 0xFF8E24AAu);
}

// --open-create opens the folder picker once the window has drawn; a second launch with it while
// the picker is open opens no other; the chosen folder is added; a cancel changes nothing; a
// seventh project is not added.
TEST_F(RoleProcessProjectsWindowTest, OpenCreateOpensOnePickerAndAddsTheChosenFolder) {
    for (const char* name : {"Uno", "Dos", "Tres", "Cuatro", "Cinco"}) addProject(QString::fromLatin1(name));
    const QString sixth = folders.makeFolder("qa/Seis");
    const QString seventh = folders.makeFolder("qa/Siete");
    const auto pick = [&](const QString& folder) {
        QStringList open;
        ASSERT_TRUE(test::waitUntil([&] { return (open = pickers()).size() == 1; }, 8000))
            << window->standardError().toStdString();
        test::pump(300);
        xdotool({"windowactivate", "--sync", open.front()});
        if (folder.isEmpty()) {
            xdotool({"key", "Escape"});
        } else {
            xdotool({"key", "ctrl+a"});
            xdotool({"type", "--delay", "5", folder});
            xdotool({"key", "Return"});
        }
        ASSERT_TRUE(test::waitUntil([&] { return pickers().isEmpty(); }, 5000));
    };

    launch({"--open-create"});
    ASSERT_TRUE(test::waitUntil([&] { return pickers().size() == 1; }, 8000));
    launchAgain({"--open-create"});
    test::pump(1000);
    EXPECT_EQ(pickers().size(), 1) << "a second launch opens no second picker";
    pick(sixth);
    ASSERT_TRUE(test::waitUntil([&] { return stored().size() == 6; }, 3000));
    EXPECT_EQ(stored().back().folderPath, sixth);
    EXPECT_TRUE(stored().back().isDefault);

    const ProjectList six = stored();
    launchAgain({"--open-create"});
    pick({});
    test::pump(500);
    EXPECT_EQ(stored(), six) << "cancelling changes nothing";

    launchAgain({"--open-create"});
    pick(seventh);
    test::pump(800);
    EXPECT_EQ(stored().size(), 6u) << "the seventh project is not added";
    EXPECT_TRUE(window->running());
}

// The power button's shutdown reaches the window while its picker is open: the process ends
// cleanly and nothing is added.
TEST_F(RoleProcessProjectsWindowTest, AShutdownWhileThePickerIsOpenEndsTheWindowCleanly) {
    launch({"--open-create"});
    ASSERT_TRUE(test::waitUntil([&] { return pickers().size() == 1; }, 8000));
    test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::projects, AppWindowCommand::shutdownCommand()));
    ASSERT_TRUE(window->waitForExit(10000));
    EXPECT_EQ(window->exitCode(), 0) << window->standardError().toStdString();
    EXPECT_TRUE(stored().empty());
}

// The window's title and add button in the system's language.
TEST_F(RoleProcessProjectsWindowTest, TextsFollowTheSystemLanguage) {
    struct Case {
        QString lang;
        QLocale locale;
        QLocale other;
    };
    const std::vector<Case> cases{
        {"en_US.UTF-8", QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Spanish, QLocale::Spain)},
        {"es_ES.UTF-8", QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    for (const Case& c : cases) {
        launch({}, c.lang);
        test::pump(500);
        const QImage grab = screen();
        // The title bar and the add button of the page drawn here in each language, against the window's.
        std::vector<double> differences;
        for (const QLocale& locale : {c.locale, c.other}) {
            measure(locale);
            QImage drawn(page->size(), QImage::Format_RGB32);
            drawn.fill(Qt::white);
            {
                QPainter painter(&drawn);
                page->render(&painter);
            }
            auto* title = page->findChild<QWidget*>("projectListTitleBar");
            auto* add = page->findChild<QWidget*>("projectListAdd");
            double sum = meanDifference(grab, origin, drawn, QRect(title->mapTo(page.get(), QPoint()), title->size()));
            sum += meanDifference(grab, origin, drawn, QRect(add->mapTo(page.get(), QPoint()), add->size()));
            differences.push_back(sum);
            page.reset();
        }
        EXPECT_LT(differences[0], differences[1] / 4) << c.lang.toStdString() << " " << differences[0] << " vs "
                                                      << differences[1];
        window->kill();
        window->waitForExit();
        ASSERT_TRUE(test::waitUntil([&] { return mainWindow().isEmpty(); }));
    }
}

}  // namespace
}  // namespace zentrova
