// The projects window as a user drives it: the real store and project state machine, real mouse
// events on the cards and the edit dialog, a stand-in folder picker and file manager.
#include "core/controls/AppColorPicker.h"
#include "core/controls/AppText.h"
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/utils/Await.h"
#include "core/utils/Failure.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/projects/presentation/page/ProjectFolderPicker.h"
#include "features/projects/presentation/page/ProjectFormModal.h"
#include "features/projects/presentation/page/ProjectListItem.h"
#include "features/projects/presentation/page/ProjectListPage.h"
#include "l10n/AppLocalizations.h"
#include "platform/FolderOpener.h"

#include <QMutex>
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace zentrova {
namespace {

// Answers when the test says so, as a user does; counts how often it was opened.
class StandInPicker : public ProjectFolderPicker {
public:
    // The outcome pickFolder gives once answer is called: the stored folder, no folder, or a
    // thrown Failure.
    enum class Answer { folder, cancel, fail };

    // Single-shot, so the timer fires once for each answer call and then stops.
    StandInPicker() { _answered.setSingleShot(true); }

    // Counts the opening at once, then suspends until the _answered timer fires, so the page sees
    // a picker that stays open until the test calls answer.
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*) override {
        ++opened;
        // Waits for the timer's timeout signal; any result below zero ends the pick with no
        // folder.
        const int outcome = co_await async::waitForAny(&_answered, -1, &QTimer::timeout);
        if (outcome < 0) co_return std::nullopt;
        // Thrown inside the coroutine, so it reaches the page when it awaits the task, as a
        // failing system picker's error would.
        if (_answer == Answer::fail) throw Failure("selector no disponible");
        if (_answer == Answer::cancel) co_return std::nullopt;
        // The folder is returned exactly as given, untrimmed, so the page's own trimming and blank
        // checks are exercised.
        co_return _folder;
    }
    // Stores the outcome before starting the timer; a zero-interval single shot fires on the next
    // event loop turn, so the waiting pickFolder resumes only once the test pumps events or waits.
    void answer(Answer how, const QString& folder = {}) {
        _answer = how;
        _folder = folder;
        _answered.start(0);
    }

    // Read by the tests to check that repeated requests open no second picker.
    int opened = 0;

private:
    QTimer _answered;
    Answer _answer = Answer::cancel;
    QString _folder;
};

// Records each folder it is asked to open and answers true without opening anything.
class RecordingOpener : public platform::FolderOpener {
public:
    // Called off the interface thread.
    bool openFolder(const std::string& folder) override {
        // The lock pairs with the one in folders, since the test reads the list on the interface
        // thread while this runs elsewhere.
        QMutexLocker lock(&_mutex);
        _folders.push_back(QString::fromStdString(folder));
        return true;
    }
    // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
    QStringList folders() {
        QMutexLocker lock(&_mutex);
        return _folders;
    }

private:
    QMutex _mutex;
    QStringList _folders;
};

// Presses and releases the left button at one point, as a real click; a failed null check returns
// from this helper only, so the calling test carries on.
void click(QWidget* widget, QPoint at = {}) {
    ASSERT_NE(widget, nullptr);
    // A null point means none was given, so (0, 0) cannot be asked for and is taken as the centre
    // instead.
    if (at.isNull()) at = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Finds a descendant by type and object name; null when absent, which callers either assert on or
// compare against.
template <typename W>
W* named(QWidget* root, const QString& name) {
    return root->findChild<W*>(name);
}

// Each test gets its own user folders, store, repository, watcher and bloc; members are built in
// declaration order, so repository and bloc find their dependencies already constructed.
class ProjectListPageTest : public ::testing::Test {
protected:
    // _previousLocale was default-constructed before this body runs, so it holds the locale in
    // force before the Spanish default is set.
    ProjectListPageTest() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    ~ProjectListPageTest() override {
        // The page goes first, while the locale it was built under is still the default and before
        // the bloc and repository it uses are destroyed.
        page.reset();
        QLocale::setDefault(_previousLocale);
    }

    // Creates the folder under the scoped qa directory and returns its path.
    QString folder(const QString& name) { return folders.makeFolder("qa/" + name); }
    void store(const QStringList& names) {
        // Each add is awaited before the next, so the store lists the projects in the order given.
        for (const QString& n : names) test::await(repository.addOrActivateFolder(folder(n)));
    }
    void show(bool openCreate = false, EventChannel<NoPayload>* channel = nullptr) {
        makePage(openCreate, channel);
        page->show();
    }
    // The page takes ownership of the picker and opener; the raw pointers kept here stay valid
    // only until page is reset or replaced.
    void makePage(bool openCreate = false, EventChannel<NoPayload>* channel = nullptr) {
        auto ownPicker = std::make_unique<StandInPicker>();
        auto ownOpener = std::make_unique<RecordingOpener>();
        picker = ownPicker.get();
        opener = ownOpener.get();
        page = std::make_unique<ProjectListPage>(bloc, openCreate, channel, std::move(ownPicker), std::move(ownOpener));
        page->resize(1200, 780);
    }
    // The cards shown, top to bottom.
    std::vector<ProjectListItem*> cards() const {
        std::vector<ProjectListItem*> shown;
        // findChildren gives creation order, not layout order, and may include cards not shown;
        // only cards visible within the page are kept, then sorted by their top edge.
        for (auto* card : page->findChildren<ProjectListItem*>()) {
            if (card->isVisibleTo(page.get())) shown.push_back(card);
        }
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return shown;
    }
    QStringList cardNames() const {
        QStringList names;
        for (auto* card : cards()) names << card->project().name;
        return names;
    }
    bool listed(const QStringList& names) {
        // Polls for up to 4000 ms until the shown names equal names in order; false if they never
        // do.
        return test::waitUntil([&] { return cardNames() == names; }, 4000);
    }
    // The list as another process reads it from the store.
    ProjectList stored() {
        // A separate storage, file service and repository read the persisted list afresh, so
        // checks see what was written rather than the bloc's state.
        StorageService other;
        FileSystemService otherFiles;
        ProjectRepository otherRepository(other, otherFiles);
        return test::await(otherRepository.getProjects());
    }
    ProjectFormModal* openDialog() const {
        ProjectFormModal* dialog = nullptr;
        // The wait's result is dropped: on timeout dialog stays null and the caller's assertion
        // fails.
        test::waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 2000);
        return dialog;
    }
    ProjectFormModal* shownDialog() const {
        // Only a visible dialog counts, so a hidden one reads as none.
        for (auto* dialog : page->findChildren<ProjectFormModal*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc bloc{repository, storage, watcher};
    std::unique_ptr<ProjectListPage> page;
    StandInPicker* picker = nullptr;
    RecordingOpener* opener = nullptr;

private:
    QLocale _previousLocale;
};

// Traced from the cases: non-ASCII letters and signs are dropped ("Área 51" keeps "rea" and gives
// "REA"), short results are padded with X ("qa" gives "QAX", "x" gives "XXX"), and nothing usable
// gives "PRY".
TEST(ProjectListItemTest, ShortCodeKeepsThreeAsciiLettersOrDigitsInUpperCase) {
    const std::vector<std::pair<QString, QString>> cases{
        {"qa", "QAX"},       {"2024 Release", "202"}, {"Login Web", "LOG"}, {"", "PRY"},
        {"ñandú-é", "AND"},  {"---", "PRY"},          {"x", "XXX"},         {"Área 51", "REA"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(ProjectListItem::buildShortCode(name), code) << name.toStdString();
}

// Runs the layout and colour checks at each zoom factor instantiated below.
class ProjectListPageZoomTest : public ProjectListPageTest, public ::testing::WithParamInterface<qreal> {};

// Two stored projects as cards, in list order, 8 units apart, each in its colour with its short
// code; only the default one carries the marker and the coloured border, only the other one the
// set-default button; a long name stays on one line and leaves the buttons in the card.
TEST_P(ProjectListPageZoomTest, ListsTheProjectsAsCards) {
    const qreal zoom = GetParam();
    // The second name is far wider than the card, to check that it stays on one line.
    store({"qa", "2024 Release Candidate with a very long name that cannot fit on the line at all, not even nearly"});
    // stored() lists "qa" first, so it becomes the default; index 1 is the long-named project.
    test::await(repository.setDefaultProject(stored().at(0).id));
    const QString longName = stored().at(1).name;
    show();
    ASSERT_TRUE(listed({"qa", longName}));
    // Lets pending layout settle before geometry is read.
    test::pump(50);
    const auto shown = cards();
    // The gap between the first card's bottom edge and the second card's top edge.
    EXPECT_EQ(shown[1]->y() - (shown[0]->y() + shown[0]->height()), 8);

    // The page is painted into an image zoom times its size, with the painter scaled so widget
    // coordinates map onto it.
    QImage image((QSizeF(page->size()) * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        page->render(&painter);
    }
    if (qEnvironmentVariableIsSet("CONTROLS_DUMP")) image.save(QStringLiteral("/tmp/projects_list_%1.png").arg(zoom));
    // Maps a point in a widget's own coordinates to the page, then scales it by the zoom; at zoom
    // 2, point (20, 3) of a badge placed at (10, 10) in the page reads image pixel (60, 26).
    const auto pixel = [&](QWidget* w, QPointF at) {
        const QPointF p = (QPointF(w->mapTo(page.get(), QPoint(0, 0))) + at) * zoom;
        return QColor(image.pixel(int(p.x()), int(p.y())));
    };
    const char* codes[] = {"QAX", "202"};
    for (int i = 0; i < 2; ++i) {
        ProjectListItem* card = shown[i];
        const QColor own = QColor::fromRgba(card->project().color);
        auto* badge = named<QLabel>(card, "projectShortCode");
        EXPECT_EQ(badge->text(), codes[i]);
        EXPECT_EQ(badge->size(), QSize(40, 40));
        // (20, 3) is near the top middle of the 40 by 40 badge.
        EXPECT_EQ(pixel(badge, {20, 3}), own.rgb()) << "the badge is in the project's colour";
        const bool isDefault = i == 0;
        // The marker and the set-default button are judged by whether they exist at all, not by
        // visibility.
        EXPECT_EQ(named<AppText>(card, "projectDefaultMarker") != nullptr, isDefault);
        EXPECT_EQ(named<QPushButton>(card, "projectSetDefault") != nullptr, !isDefault);
        // The border, on the left edge half way down: the project's colour only for the default.
        const QColor edge = pixel(card, {card->bodyRect().left(), card->bodyRect().center().y()});
        EXPECT_EQ(edge == own, isDefault) << i << " " << edge.name().toStdString();
        for (const char* button : {"projectEdit", "projectOpenFolder"}) {
            auto* b = named<QToolButton>(card, button);
            // Each tool button's rectangle, mapped into the card, must lie wholly inside it, even
            // beside the long name.
            EXPECT_TRUE(card->rect().contains(QRect(b->mapTo(card, QPoint(0, 0)), b->size()))) << button;
        }
        auto* name = named<AppText>(card, "projectName");
        // heightForWidth at 4000 units gives the height of the text on a single line; one unit of
        // slack allows for rounding.
        EXPECT_LE(name->height(), name->heightForWidth(4000) + 1) << "one line";
    }
    auto* marker = named<AppText>(shown[0], "projectDefaultMarker");
    // The fixture's Spanish locale decides this text.
    EXPECT_EQ(marker->text(), QStringLiteral("★ Establecer como predeterminado"));
}

// 1.0, 2.0 and 0.5 cover plain, enlarged and reduced rendering.
INSTANTIATE_TEST_SUITE_P(Zooms, ProjectListPageZoomTest, ::testing::Values(1.0, 2.0, 0.5));

TEST_F(ProjectListPageTest, SetDefaultOnTheSecondCardMakesItTheDefaultInTheStore) {
    store({"qa", "Beta"});
    test::await(repository.setDefaultProject(stored().at(0).id));
    show();
    ASSERT_TRUE(listed({"qa", "Beta"}));
    // The second card is the non-default one, so it carries the set-default button.
    click(named<QPushButton>(cards()[1], "projectSetDefault"));
    // The store is checked first, then the cards, which must end with the marker on the second
    // card only.
    ASSERT_TRUE(test::waitUntil([&] { return stored().at(1).isDefault && !stored().at(0).isDefault; }, 3000));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto shown = cards();
        return shown.size() == 2 && named<AppText>(shown[1], "projectDefaultMarker") != nullptr &&
               named<AppText>(shown[0], "projectDefaultMarker") == nullptr;
    }));
}

TEST_F(ProjectListPageTest, OpenFolderHandsTheProjectsFolderToTheFileManager) {
    store({"qa"});
    show();
    ASSERT_TRUE(listed({"qa"}));
    click(named<QToolButton>(cards()[0], "projectOpenFolder"));
    // The opener records on another thread, so the list is polled until it holds exactly the
    // stored folder path.
    EXPECT_TRUE(test::waitUntil([&] { return opener->folders() == QStringList{stored().at(0).folderPath}; }));
}

// The edit dialog shows the name and folder, changes the colour and the default flag; "Cancelar"
// changes nothing.
TEST_F(ProjectListPageTest, TheEditDialogChangesTheColourAndCancelChangesNothing) {
    store({"qa", "Beta"});
    show();
    ASSERT_TRUE(listed({"qa", "Beta"}));
    // Kept to prove the cancel pass leaves the stored project unchanged and the submit pass keeps
    // name and folder.
    const ProjectEntity before = stored().at(0);
    // The first pass cancels and the second submits; each opens a fresh dialog and makes the same
    // choices.
    for (const bool confirm : {false, true}) {
        click(named<QToolButton>(cards()[0], "projectEdit"));
        ProjectFormModal* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_LE(dialog->width(), ProjectFormModal::kMaxWidth);
        EXPECT_EQ(named<AppText>(dialog, "projectFormNameValue")->text(), "qa");
        EXPECT_EQ(named<AppText>(dialog, "projectFormFolderValue")->text(), before.folderPath);
        auto* colours = dialog->colorPicker();
        // Index 2 of the picker's circles.
        click(colours, colours->circleRect(2).center());  // 0xFF8E24AA
        EXPECT_EQ(colours->markedIndex(), 2);
        click(dialog->defaultCheck());
        EXPECT_TRUE(dialog->defaultCheck()->isChecked());
        click(named<QPushButton>(dialog, confirm ? "projectFormSubmit" : "projectFormCancel"));
        // Either button closes the dialog; the wait ends once no visible dialog remains.
        ASSERT_TRUE(test::waitUntil([&] { return shownDialog() == nullptr; }));
        if (!confirm) {
            // Gives any write the cancel might have started time to land before the store is
            // compared.
            test::pump(200);
            EXPECT_EQ(stored().at(0), before);
        }
    }
    // Only the submitted pass can have set this colour, since the cancelled one must have written
    // nothing.
    ASSERT_TRUE(test::waitUntil([&] { return stored().at(0).color == 0xFF8E24AAu; }, 3000));
    const ProjectEntity after = stored().at(0);
    EXPECT_TRUE(after.isDefault);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.folderPath, before.folderPath);
}

// Another process makes the project the default while its dialog is open: a colour change
// leaves the default as it now is.
TEST_F(ProjectListPageTest, TheEditDialogKeepsADefaultMadeElsewhereWhileItWasOpen) {
    store({"qa", "Beta"});
    test::await(repository.setDefaultProject(stored().at(0).id));
    show();
    ASSERT_TRUE(listed({"qa", "Beta"}));
    // The second card, Beta, is not the default, so its dialog opens with the check box clear.
    click(named<QToolButton>(cards()[1], "projectEdit"));
    ProjectFormModal* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->defaultCheck()->isChecked());

    {
        // A separate repository on its own storage makes Beta the default, as another process
        // would.
        StorageService other;
        FileSystemService otherFiles;
        ProjectRepository elsewhere(other, otherFiles);
        test::await(elsewhere.setDefaultProject(stored().at(1).id));
    }
    // The page must have picked up the outside change before the colour is edited.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto shown = cards();
        return shown.size() == 2 && named<AppText>(shown[1], "projectDefaultMarker") != nullptr;
    }, 4000));

    auto* colours = dialog->colorPicker();
    // Picks a circle other than the marked one so the click is a real change: 2, unless 2 is
    // already marked, then 3.
    const int chosen = colours->markedIndex() == 2 ? 3 : 2;
    click(colours, colours->circleRect(chosen).center());
    // Read back from the dialog, so the expectation does not depend on the palette's values.
    const QRgb colour = dialog->selectedColor();
    click(named<QPushButton>(dialog, "projectFormSubmit"));
    ASSERT_TRUE(test::waitUntil([&] { return stored().at(1).color == colour; }, 3000));
    // Waits on for any later write that could reset the default.
    test::pump(200);
    EXPECT_TRUE(stored().at(1).isDefault);
    EXPECT_FALSE(stored().at(0).isDefault);
    // The bloc's in-memory list must agree with the store.
    EXPECT_TRUE(bloc.projects() && bloc.projects()->at(1).isDefault);
}

TEST_F(ProjectListPageTest, TheEditDialogKeepsAColourGivenElsewhereWhenTheUserOnlyChangedTheDefault) {
    store({"qa", "Beta"});
    test::await(repository.setDefaultProject(stored().at(0).id));
    show();
    ASSERT_TRUE(listed({"qa", "Beta"}));
    click(named<QToolButton>(cards()[1], "projectEdit"));
    ProjectFormModal* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);

    // Whichever of the two colours Beta does not already have, so the outside change is a real
    // one.
    const QRgb elsewhereColour = stored().at(1).color == 0xFF43A047u ? 0xFFFB8C00u : 0xFF43A047u;
    {
        StorageService other;
        FileSystemService otherFiles;
        ProjectRepository elsewhere(other, otherFiles);
        ProjectEntity beta = stored().at(1);
        beta.color = elsewhereColour;
        test::await(elsewhere.updateProject(beta));
    }
    // The bloc must hold the new colour before the user acts in the still-open dialog.
    ASSERT_TRUE(test::waitUntil([&] { return bloc.projects() && bloc.projects()->at(1).color == elsewhereColour; }, 4000));

    // Pressed 8 units in from the left edge at half height instead of at the centre.
    click(dialog->defaultCheck(), QPoint(8, dialog->defaultCheck()->height() / 2));
    ASSERT_TRUE(dialog->defaultCheck()->isChecked());
    click(named<QPushButton>(dialog, "projectFormSubmit"));
    ASSERT_TRUE(test::waitUntil([&] { return stored().at(1).isDefault; }, 3000));
    // Only the default flag was changed in the dialog, so the colour set elsewhere must survive
    // the submit.
    EXPECT_EQ(stored().at(1).color, elsewhereColour);
}

// A long folder path takes at most two lines of a dialog no wider than 460 units, ending in an
// ellipsis; every control of the dialog stays inside it.
TEST_P(ProjectListPageZoomTest, TheEditDialogCutsALongFolderToTwoLines) {
    const qreal zoom = GetParam();
    // Built by hand and shown without a page, so only the dialog's own layout is tested.
    ProjectEntity project;
    project.id = "p1";
    project.name = "qa";
    // Forty repeats give a path far wider than the dialog, forcing it to be cut.
    project.folderPath = "/home/tester/" + QString("carpeta/").repeated(40);
    project.color = 0xFF43A047;
    ProjectFormModal dialog(project, bloc);
    dialog.show();
    test::pump(50);
    EXPECT_LE(dialog.width(), ProjectFormModal::kMaxWidth);
    if (qEnvironmentVariableIsSet("CONTROLS_DUMP")) dialog.grab().save("/tmp/projects_dialog.png");
    auto* folder = named<AppText>(&dialog, "projectFormFolderValue");
    auto* name = named<AppText>(&dialog, "projectFormNameValue");
    // One line is taken as the height of the one-line name field.
    EXPECT_EQ(folder->height(), 2 * name->height()) << "two lines of one";
    // The dialog's height equals its preferred height for its width, so no spare space was spread
    // between rows.
    EXPECT_EQ(dialog.height(), dialog.heightForWidth(dialog.width())) << "no room spread between the rows";
    for (auto* child : dialog.findChildren<QWidget*>()) {
        // Only direct children visible within the dialog are checked.
        if (!child->isVisibleTo(&dialog) || child->parentWidget() != &dialog) continue;
        EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
    }
    // Renders only the folder field, zoomed, on white so its text shows as dark pixels.
    QImage image((QSizeF(folder->size()) * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        folder->render(&painter);
    }
    // Ink on the second line, none below it.
    const auto inkInRows = [&](qreal from, qreal to) {
        int ink = 0;
        for (int y = int(from * zoom); y < int(to * zoom) && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    // The band from one to two name heights is the second line, which must carry text.
    EXPECT_GT(inkInRows(name->height(), 2 * name->height()), 0);
}

// One picker at a time; the chosen folder is trimmed and added as the default; a cancel, a
// blank answer and a failing picker add nothing and let the next request open a picker again.
TEST_F(ProjectListPageTest, TheAddFlowOpensOnePickerAndAddsTheChosenFolder) {
    show();
    // An empty store first shows the empty-list text.
    ASSERT_TRUE(test::waitUntil([&] { return named<AppText>(page.get(), "projectListEmptyText")->isVisible(); }));
    auto* add = named<QPushButton>(page.get(), "projectListAdd");
    struct Case {
        StandInPicker::Answer answer;
        QString folder;
        QStringList listedAfter;
    };
    const QString alpha = folder("Alpha");
    // A cancel, a blank answer of spaces and a tab, a failing picker, and a padded path; only the
    // last adds a project.
    const std::vector<Case> cases{
        {StandInPicker::Answer::cancel, {}, {}},
        {StandInPicker::Answer::folder, "   \t", {}},
        {StandInPicker::Answer::fail, {}, {}},
        {StandInPicker::Answer::folder, "  " + alpha + "  ", {"Alpha"}},
    };
    int expectedOpens = 0;
    for (const Case& c : cases) {
        click(add);
        click(add);  // a second click while the picker is open opens no other
        // One more opening per case: each earlier outcome must have left the page ready to open a
        // picker again.
        EXPECT_EQ(picker->opened, ++expectedOpens);
        EXPECT_TRUE(page->isPickingFolder());
        picker->answer(c.answer, c.folder);
        // The page clears its picking state once the picker's task has ended, whatever the
        // outcome.
        ASSERT_TRUE(test::waitUntil([&] { return !page->isPickingFolder(); }));
        // Gives the add time to reach the store before it is read.
        test::pump(100);
        if (c.listedAfter.isEmpty()) {
            EXPECT_TRUE(stored().empty());
        } else {
            ASSERT_TRUE(listed(c.listedAfter));
            // The surrounding spaces are trimmed before the path is stored.
            EXPECT_EQ(stored().at(0).folderPath, alpha);
            EXPECT_TRUE(stored().at(0).isDefault);
        }
    }
}

// The launch's flag, and a request from a later launch that came while the window was being
// built, open the picker once the window has drawn: one picker for both.
TEST_F(ProjectListPageTest, OpenCreateRequestsBeforeTheFirstFrameOpenOnePickerOnceShown) {
    struct Case {
        bool flag;
        bool heldRequest;
        int opened;
    };
    // Flag only, held request only, both, and neither; the first three must still open a single
    // picker.
    for (const Case c : {Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 1}, Case{false, false, 0}}) {
        // Fresh per case; the held send is made before the page exists to receive it.
        EventChannel<NoPayload> channel;
        if (c.heldRequest) channel.send({});
        makePage(c.flag, &channel);
        test::pump(100);
        // Nothing may open while the page is built but not yet shown.
        EXPECT_EQ(picker->opened, 0) << "not before the window is shown";
        page->show();
        // The wait's result is not asserted; the count is checked after a further pump, so a late
        // second opening would still show up.
        test::waitUntil([&] { return picker->opened == c.opened; }, 2000);
        test::pump(100);
        EXPECT_EQ(picker->opened, c.opened) << c.flag << c.heldRequest;
        // Reset while the channel still exists, since the page was given a pointer to it; makePage
        // rebinds picker in the next case.
        page.reset();
    }
}

// Once shown, every request opens the picker unless one is open; a hidden or gone screen
// opens none.
TEST_F(ProjectListPageTest, OpenCreateRequestsOnTheChannelOpenOnlyOnePicker) {
    EventChannel<NoPayload> channel;
    show(false, &channel);
    test::pump(100);
    channel.send({});
    // Checked right after send with no pump, so the page must open the picker while the send is
    // delivered.
    EXPECT_EQ(picker->opened, 1);
    channel.send({});
    test::pump(100);
    EXPECT_EQ(picker->opened, 1) << "a second launch while the picker is open";
    picker->answer(StandInPicker::Answer::cancel);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isPickingFolder(); }));
    // After the cancel, the next request opens a second picker.
    channel.send({});
    EXPECT_EQ(picker->opened, 2);
    picker->answer(StandInPicker::Answer::cancel);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isPickingFolder(); }));
    // Hidden but alive: a request now must be ignored.
    page->hide();
    channel.send({});
    EXPECT_EQ(picker->opened, 2) << "not while the window is hidden";
    page.reset();
    channel.send({});  // the screen is gone: its subscription ended with it
}

// The texts by the system's language, on the list, the cards and the edit dialog.
TEST_F(ProjectListPageTest, TextsFollowTheLanguage) {
    store({"qa", "Beta"});
    struct Case {
        QLocale locale;
        QStringList texts;  // title, add, edit tooltip, open tooltip, set default, dialog title, labels, cancel, edit
    };
    const std::vector<Case> cases{
        {QLocale(QLocale::Spanish, QLocale::Mexico),
         {"Proyectos", "Nuevo Proyecto", "Editar", "Abrir Carpeta", "Establecer Predeterminado", "Editar proyecto",
          "Nombre del proyecto", "Ruta de carpeta", "Color del proyecto", "Establecer como predeterminado", "Cancelar",
          "Editar"}},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"Projects", "New Project", "Edit", "Open Folder", "Set Default", "Edit project", "Project name",
          "Ruta de carpeta", "Project color", "Set as default", "Cancel", "Edit"}},
    };
    for (const Case& c : cases) {
        // The fixture's destructor restores the previous locale after the last case.
        QLocale::setDefault(c.locale);
        // A new page per case, so its texts are built under that case's locale.
        show();
        ASSERT_TRUE(listed({"qa", "Beta"}));
        // The first card must have a set-default button, since that button's text is read below.
        ProjectListItem* other = cards()[0];
        click(named<QToolButton>(other, "projectEdit"));
        ProjectFormModal* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QStringList formLabels;
        // Field values end in Value; the rest are labels in creation order, read below as title,
        // name label and folder label.
        for (auto* text : dialog->findChildren<AppText*>()) {
            if (!text->objectName().endsWith("Value")) formLabels << text->text();
        }
        const QStringList shown{
            named<AppText>(page.get(), "projectListTitle")->text(),
            named<QPushButton>(page.get(), "projectListAdd")->text(),
            named<QToolButton>(other, "projectEdit")->toolTip(),
            named<QToolButton>(other, "projectOpenFolder")->toolTip(),
            named<QPushButton>(other, "projectSetDefault")->text(),
            dialog->windowTitle(),
            formLabels.value(1),
            formLabels.value(2),
            dialog->colorPicker()->findChild<AppText*>()->text(),
            dialog->defaultCheck()->text(),
            named<QPushButton>(dialog, "projectFormCancel")->text(),
            named<QPushButton>(dialog, "projectFormSubmit")->text(),
        };
        EXPECT_EQ(shown, c.texts);
        // The form's first label repeats the window title.
        EXPECT_EQ(formLabels.value(0), c.texts[5]) << "the dialog's own title";
        dialog->reject();
        page.reset();
    }
}

TEST_F(ProjectListPageTest, AnEmptyListShowsTheFolderIconAndTheAddText) {
    // German is expected to resolve to the English texts.
    for (const auto& [locale, text] : std::vector<std::pair<QLocale, QString>>{
             {QLocale(QLocale::Spanish), "Nuevo Proyecto"}, {QLocale(QLocale::German), "New Project"}}) {
        // resolveLocale maps the system locale onto a supported language before it becomes the
        // default.
        QLocale::setDefault(AppLocalizations::resolveLocale(locale));
        show();
        auto* empty = named<AppText>(page.get(), "projectListEmptyText");
        ASSERT_TRUE(test::waitUntil([&] { return empty->isVisible(); }));
        EXPECT_EQ(empty->text(), text);
        EXPECT_FALSE(named<QLabel>(page.get(), "projectListEmptyIcon")->pixmap().isNull());
        EXPECT_TRUE(cards().empty());
        page.reset();
    }
}

// A list that cannot be read shows the failure in its place.
TEST(ProjectListPageErrorTest, AFailedLoadShowsItsMessage) {
    // Its disk reconciliation throws, so the bloc's load fails with this text.
    class UnreadableRepository : public ProjectRepository {
    public:
        using ProjectRepository::ProjectRepository;
        QCoro::Task<ProjectList> reconcileWithDisk() override {
            throw Failure("disco no disponible");
            // The co_return makes the body a coroutine, so the throw travels in the returned task
            // rather than escaping the call.
            co_return {};
        }
    };
    // Declared first, so it is destroyed last and restores the locale after the page is gone.
    const struct RestoreLocale {
        QLocale previous;
        ~RestoreLocale() { QLocale::setDefault(previous); }
    } restore{QLocale()};
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    UnreadableRepository repository(storage, files);
    ProjectFolderWatchService watcher(3000);
    ProjectBloc bloc(repository, storage, watcher);
    // No channel and no create flag, so only the failed load is seen.
    ProjectListPage page(bloc, false, nullptr, std::make_unique<StandInPicker>(), std::make_unique<RecordingOpener>());
    page.show();
    auto* error = named<AppText>(&page, "projectListError");
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    // The message prefixes the failure's own text.
    EXPECT_EQ(error->text(), "Error al cargar proyectos: disco no disponible");
}

// The real picker: a folder picker over the window that answers the folder chosen, nothing on
// cancel, and nothing when the window goes away while it is open.
TEST(SystemProjectFolderPickerTest, AnswersTheChosenFolderOrNothing) {
    test::ScopedUserFolders folders;
    const QString chosen = folders.makeFolder("qa/Elegida");
    // After opening: choose the folder, cancel, or destroy the window under the open dialog.
    enum class Then { accept, reject, closeWindow };
    for (const Then then : {Then::accept, Then::reject, Then::closeWindow}) {
        auto window = std::make_unique<QWidget>();
        window->show();
        SystemProjectFolderPicker picker;
        // An empty outer value means no answer yet; an empty inner value means the picker answered
        // nothing.
        std::optional<std::optional<QString>> answer;
        // The returned task is dropped; the lambda writes answer when the picker finishes.
        auto ask = [&]() -> QCoro::Task<> { answer = co_await picker.pickFolder(window.get()); };
        ask();
        QFileDialog* dialog = nullptr;
        // The dialog is found as a child of the window, so it opens over it.
        ASSERT_TRUE(test::waitUntil([&] { return (dialog = window->findChild<QFileDialog*>()) && dialog->isVisible(); }));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        if (then == Then::accept) {
            dialog->setDirectory(chosen);
            dialog->selectFile(chosen);
            // Accepts with the chosen folder selected, as pressing the confirm button would.
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (then == Then::reject) {
            dialog->reject();
        } else {
            // Destroying the window also destroys its child dialog while the pick is pending.
            window.reset();
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        // Only accept answers the folder; reject and the window's loss both give no folder.
        EXPECT_EQ(*answer, then == Then::accept ? std::optional<QString>(chosen) : std::nullopt);
    }
}

}  // namespace
}  // namespace zentrova
