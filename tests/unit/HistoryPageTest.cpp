// The history window's screen as a user meets it: real captures on disk and in the store,
// real mouse clicks, and the page rendered at zooms 1, 2 and 0.5.
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/history/presentation/HistoryBloc.h"
#include "features/history/presentation/HistoryGrid.h"
#include "features/history/presentation/HistoryGridItem.h"
#include "features/history/presentation/HistoryPage.h"
#include "features/history/presentation/HistoryThumbnailLoader.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QWheelEvent>
#include <QTest>
#include <QAbstractButton>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include <sys/stat.h>

namespace zentrova {
namespace {

// A real repository whose history read can be made to fail on demand. While failReads is set,
// getHistory throws a Failure from inside the coroutine, so the error reaches whoever awaits the
// task. Otherwise it hands over to the base class, so the bloc sees the captures the test really
// stored. Tests flip the flag between loads to walk the page from its error state to the others.
class FailingRepository : public CaptureRepository {
public:
    using CaptureRepository::CaptureRepository;
    bool failReads = false;
    QCoro::Task<CaptureHistory> getHistory() override {
        if (failReads) throw Failure("disco no disponible");
        CaptureHistory history = co_await CaptureRepository::getHistory();
        co_return history;
    }
};

// A rendered pixel of a theme colour, whose channels the scheme keeps at more than 8 bits.
bool sameColour(QRgb pixel, const QColor& colour) {
    // Allows two steps per channel, to absorb rounding between the scheme's finer channels and an
    // 8-bit render: a channel 2 away passes, 3 away fails. Alpha is not compared.
    return std::abs(qRed(pixel) - colour.red()) <= 2 && std::abs(qGreen(pixel) - colour.green()) <= 2 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 2;
}

// Keeps the history's own order, so comparing the result checks order as well as contents.
QStringList pathsOf(const CaptureHistory& history) {
    QStringList paths;
    for (const auto& c : history) paths << c.path;
    return paths;
}

// The application object's thread is the one that created it, which the tests treat as the
// interface thread.
bool onInterfaceThread() { return QThread::currentThread() == qApp->thread(); }

// How often a seam ran, and how often on the interface thread. Held by the seam itself, so a
// worker still running when the test ends touches nothing of the test's.
struct Calls {
    // Atomic because worker threads increment both counters while the test thread reads them.
    std::atomic<int> all{0};
    std::atomic<int> onInterface{0};
    void note() {
        ++all;
        // The bool adds 0 or 1, so this counts only the calls made on the interface thread.
        onInterface += onInterfaceThread();
    }
};

// Each test gets fresh user folders, a storage, a repository and a bloc, built in declaration
// order so each exists before what refers to it. The page is built only by open(), so a test can
// store captures and set the repository's flag first. Being declared last, the page is destroyed
// first, before the bloc it was given.
class HistoryPageTest : public ::testing::Test {
protected:
    // A real PNG of one colour in the project's folder.
    QString writeImage(const QString& folder, const QString& name, QRgb colour, QSize size = {1920, 1080}) {
        // The file lands under the scoped user folders. The default 1920x1080 keeps a 16:9 shape,
        // so a 400-wide thumbnail comes out 400x225.
        const QString path = folders.makeFolder(folder) + "/" + name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Recorded as the newest capture, whatever the path names.
    void record(const QString& project, const QString& path) {
        // The current time makes each call the newest record so far, which fixes the newest-first
        // order the tests expect. A fresh UUID keeps every record distinct.
        CaptureEntity entity{QUuid::createUuid().toString(QUuid::WithoutBraces), path, QDateTime::currentDateTime(),
                             project};
        // Blocks until the repository has written the record, so a page opened next reads it.
        test::await(repository.saveCapture(entity));
    }
    QString capture(const QString& project, const QString& name, QRgb colour = 0xFF2E7D32) {
        // Writes the picture first and records it afterwards, so the file exists before the store
        // names it.
        const QString path = writeImage("qa/" + project, name, colour);
        record(project, path);
        return path;
    }
    void open() {
        // The open callback only collects paths, so tests can check which clicks asked to open a
        // capture, and in what set.
        page = std::make_unique<HistoryPage>(bloc, [this](const QString& path) { opened << path; });
        // A fixed size, so the grid's column width and the number of rows in view are the same on
        // every run.
        page->resize(960, 720);
        page->show();
    }
    // Polls until some non-hidden child carries the name. Any match counts, because a replaced
    // body can linger until its deletion is processed.
    bool shows(const char* body) {
        return test::waitUntil([&] {
            for (auto* w : page->findChildren<QWidget*>(body)) {
                if (!w->isHidden()) return true;
            }
            return false;
        });
    }
    QStringList texts() const {
        QStringList out;
        for (auto* text : page->findChildren<AppText*>()) {
            // Only text visible within the page counts, so a body that is built but hidden adds
            // nothing.
            if (text->isVisibleTo(page.get())) out << text->text();
        }
        return out;
    }
    // Empty while no grid exists, for example in the error or empty states.
    QList<_HistoryGridItem*> cells() const { return page->grid() ? page->grid()->items() : QList<_HistoryGridItem*>{}; }
    QStringList cellPaths() const {
        QStringList out;
        for (auto* cell : cells()) out << cell->path();
        return out;
    }
    // False on an empty grid, so it waits until cells exist and every one of them holds a picture,
    // broken ones included.
    bool allPictures() {
        return test::waitUntil([&] {
            const auto all = cells();
            return !all.isEmpty() && std::all_of(all.begin(), all.end(), [](auto* c) { return c->hasPicture(); });
        });
    }
    QList<QPushButton*> chips() const {
        QList<QPushButton*> out;
        // Filter chips are found by object name. Hidden ones are skipped, so the list matches what
        // the user can click.
        for (auto* chip : page->findChildren<QPushButton*>("historyFilterChip")) {
            if (chip->isVisibleTo(page.get())) out << chip;
        }
        return out;
    }
    QStringList chipTexts() const {
        QStringList out;
        for (auto* chip : chips()) out << chip->text() + (chip->isChecked() ? "*" : "");
        return out;
    }
    void clickChip(const QString& text) {
        for (auto* chip : chips()) {
            // Clicks every visible chip with that exact text, at its centre, the way a user would.
            if (chip->text() == text) QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        }
    }
    static void click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    // The scroll bar of the grid on the screen (a replaced one may wait for its deletion).
    QScrollArea* gridScroll() const {
        // Takes the first scroll area visible within the page; a replaced one still waiting for
        // deletion is hidden and skipped.
        for (auto* scroll : page->findChildren<QScrollArea*>("historyScroll")) {
            if (scroll->isVisibleTo(page.get())) return scroll;
        }
        return nullptr;
    }
    QScrollBar* gridScrollBar() const { return gridScroll()->verticalScrollBar(); }
    // Notes each file check and each decode the page's workers make.
    std::pair<std::shared_ptr<Calls>, std::shared_ptr<Calls>> watchDisk() {
        auto checks = std::make_shared<Calls>();
        auto decodes = std::make_shared<Calls>();
        page->thumbnails().setFileCheck([checks](const QString& path) {
            checks->note();
            return HistoryThumbnailLoader::stampOf(path);
        });
        page->thumbnails().setDecoder([decodes](const QString& path, int width) {
            decodes->note();
            return HistoryThumbnailLoader::decode(path, width);
        });
        return {checks, decodes};
    }
    QStringList storedPaths() {
        // A second storage and repository read what was written to disk, not the bloc's copy in
        // memory.
        StorageService sibling;
        CaptureRepository siblingRepository(sibling);
        return pathsOf(test::await(siblingRepository.getHistory()));
    }

    test::ScopedUserFolders folders;
    StorageService storage;
    FailingRepository repository{storage};
    HistoryBloc bloc{repository};
    QStringList opened;
    std::unique_ptr<HistoryPage> page;
};

TEST_F(HistoryPageTest, TheBodyFollowsTheStateAndRetryRecoversFromAnError) {
    // The first load fails, so the page must come up in its error body.
    repository.failReads = true;
    open();
    ASSERT_TRUE(shows("historyError"));
    EXPECT_TRUE(texts().contains("Error al cargar historial: disco no disponible")) << texts().join('|').toStdString();
    auto* retry = page->findChild<QPushButton*>("historyRetry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Reintentar");

    // Nothing stored yet: the empty message.
    repository.failReads = false;
    // Retry reloads with reads working again; nothing is stored yet, so the empty body follows.
    click(retry, retry->rect().center());
    ASSERT_TRUE(shows("historyEmpty"));
    EXPECT_TRUE(texts().contains("No hay capturas en el historial"));

    // A capture made meanwhile shows after "Actualizar historial", not before.
    const QString a1 = capture("Alpha", "a1.png");
    // Gives the page time to react if it reloaded on its own; a grid that stays empty shows that
    // it waits for the refresh button.
    test::pump(50);
    EXPECT_TRUE(cells().isEmpty());
    EXPECT_EQ(page->refreshButton()->toolTip(), "Actualizar historial");
    click(page->refreshButton(), page->refreshButton()->rect().center());
    ASSERT_TRUE(shows("historyCaptures"));
    EXPECT_EQ(cellPaths(), QStringList{a1});
    EXPECT_TRUE(texts().contains("Historial de Capturas"));
}

TEST_F(HistoryPageTest, TheGridIsUpBeforeAnyThumbnailAndTheyArriveAt400PixelsWide) {
    QStringList paths;
    // Prepended because the grid shows the newest first: c11, recorded last, is the first path.
    // Odd indexes go to Alpha, even ones to Beta.
    for (int i = 0; i < 12; ++i) paths.prepend(capture(i % 2 ? "Alpha" : "Beta", QString("c%1.png").arg(i)));
    open();
    // The decode counter goes in right after open(); the test expects exactly one decode per
    // capture.
    const auto decodes = watchDisk().second;
    int picturesWhenBuilt = -1;
    int cellsWhenBuilt = -1;
    // Connected after the page's own slot: sees the grid the page has just built.
    QObject::connect(&bloc, &BlocBase::stateChanged, page.get(), [&] {
        if (!std::holds_alternative<HistoryLoadSuccess>(bloc.state())) return;
        const auto built = cells();
        cellsWhenBuilt = int(built.size());
        picturesWhenBuilt = int(std::count_if(built.begin(), built.end(), [](auto* c) { return c->hasPicture(); }));
    });
    ASSERT_TRUE(test::waitUntil([&] { return cellsWhenBuilt >= 0; }));
    EXPECT_EQ(cellsWhenBuilt, 12);
    EXPECT_EQ(picturesWhenBuilt, 0) << "thumbnails were decoded before the grid was shown";
    ASSERT_TRUE(allPictures());
    EXPECT_EQ(cellPaths(), paths);
    for (auto* cell : cells()) {
        // Every cell already has a picture, so the thumbnail is present to dereference.
        const QImage picture = *page->thumbnails().thumbnail(cell->path());
        // 1920x1080 scaled to 400 wide keeps its shape: 400 * 1080 / 1920 = 225.
        EXPECT_EQ(picture.size(), QSize(400, 225)) << cell->path().toStdString();
    }
    EXPECT_EQ(decodes->all, 12);
    // Every decode must have run on a worker thread.
    EXPECT_EQ(decodes->onInterface, 0) << "a thumbnail was decoded on the interface thread";
}

TEST_F(HistoryPageTest, ChoosingAChipShowsOnlyThatProjectAndUnchoosingShowsAll) {
    const QString a1 = capture("Alpha", "a1.png");
    const QString b1 = capture("Beta", "b1.png");
    const QString a2 = capture("Alpha", "a2.png");
    const QString b2 = capture("Beta", "b2.png");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 4; }));
    // b2 is the newest capture and belongs to Beta; the expected order puts Beta's chip before
    // Alpha's.
    EXPECT_EQ(chipTexts(), (QStringList{"Todos*", "Beta", "Alpha"}));

    clickChip("Beta");
    ASSERT_TRUE(test::waitUntil([&] { return cellPaths() == QStringList{b2, b1}; }));
    EXPECT_EQ(chipTexts(), (QStringList{"Todos", "Beta*"}));

    clickChip("Beta");  // unchosen: every project again
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 4; }));
    EXPECT_EQ(chipTexts(), (QStringList{"Todos*", "Beta", "Alpha"}));

    clickChip("Alpha");
    ASSERT_TRUE(test::waitUntil([&] { return cellPaths() == QStringList{a2, a1}; }));
    clickChip("Todos");
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 4; }));

    // Connected only after the state has settled, so it counts just what the next click publishes.
    int published = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, page.get(), [&] { ++published; });
    clickChip("Todos");  // already chosen: unchoosing it does nothing
    test::pump(100);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(chipTexts(), (QStringList{"Todos*", "Beta", "Alpha"}));
}

TEST_F(HistoryPageTest, DeleteRemovesTheCellAndTheRecordKeepsTheFileAndStaysGoneAfterARefresh) {
    const QString a1 = capture("Alpha", "a1.png");
    const QString b1 = capture("Beta", "b1.png");
    const QString a2 = capture("Alpha", "a2.png");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 3; }));
    clickChip("Alpha");
    ASSERT_TRUE(test::waitUntil([&] { return cellPaths() == QStringList{a2, a1}; }));

    // Cell 1 is a1, the older Alpha capture, while the Alpha filter is on.
    QAbstractButton* trash = cells().at(1)->deleteButton();
    click(trash, trash->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return cellPaths() == QStringList{a2}; }));
    EXPECT_EQ(chipTexts(), (QStringList{"Todos", "Alpha*"})) << "the filter is kept";
    // The store keeps the others newest first: a2, then b1, with a1 gone.
    EXPECT_EQ(storedPaths(), (QStringList{a2, b1}));
    // Deleting drops only the record; the picture file stays on disk.
    EXPECT_TRUE(QFile::exists(a1));
    EXPECT_TRUE(opened.isEmpty()) << "the delete button's click is not the cell's";

    click(page->refreshButton(), page->refreshButton()->rect().center());
    // The refresh reloads from the store and keeps the Alpha filter, so a1 does not come back.
    ASSERT_TRUE(test::waitUntil([&] { return cellPaths() == (QStringList{a2, b1}); }));
}

TEST_F(HistoryPageTest, UnreadableFilesShowTheBrokenIconAndOnlyLocalPathsOpen) {
    struct Case {
        QString path;
        bool broken;
        bool opens;
    };
    // A file written and then removed gives a real path that points at nothing.
    const QString gone = writeImage("qa/Alpha", "gone.png", 0xFF1565C0);
    QFile::remove(gone);
    const QString text = folders.makeFolder("qa/Alpha") + "/notes.png";
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A pipe would never end a read: the decode must not even start on it.
    const QString pipe = folders.makeFolder("qa/Alpha") + "/pipe.png";
    // A FIFO with no writer: a read from it would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A folder whose name ends in .png, so the extension alone does not mark it as a picture.
    const QString folder = folders.makeFolder("qa/Alpha/dir.png");
    const std::vector<Case> cases{
        {writeImage("qa/Alpha", "fine.png", 0xFF1565C0), false, true},
        {gone, true, true},
        {text, true, true},
        {pipe, true, false},
        {folder, true, false},
        {"/dev/zero", true, false},
        {"https://example.com/a.png", true, false},
        {"//server/share/a.png", true, false},
        {"\\\\server\\share\\a.png", true, false},
        {"qa/Alpha/relative.png", true, false},
        {":/qt-project.org/styles/commonstyle/images/standardbutton-apply-32.png", true, false},
    };
    // Recorded in reverse, so the newest-first grid lists the cells in the table's order.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) record("Alpha", it->path);
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == qsizetype(cases.size()); }));
    ASSERT_TRUE(allPictures());
    QStringList expectedOpened;
    for (size_t i = 0; i < cases.size(); ++i) {
        _HistoryGridItem* cell = cells().at(qsizetype(i));
        EXPECT_EQ(cell->path(), cases[i].path);
        EXPECT_EQ(cell->isBroken(), cases[i].broken) << cases[i].path.toStdString();
        // Clicks the cell centred horizontally and three quarters down, and notes each path the
        // table expects to open.
        click(cell, QPoint(cell->width() / 2, cell->height() * 3 / 4));
        if (cases[i].opens) expectedOpened << cases[i].path;
    }
    // Checked off the interface thread, each in its own time.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    // Opening is decided off the interface thread, so requests can come in any order and the lists
    // are compared sorted. The pump afterwards catches a late, unexpected open.
    EXPECT_TRUE(test::waitUntil([&] { return sorted(opened) == sorted(expectedOpened); }));
    test::pump(100);
    EXPECT_EQ(sorted(opened), sorted(expectedOpened));
}

TEST_F(HistoryPageTest, ACaptureSavedOverShowsItsNewPictureAfterARefresh) {
    const QString shot = capture("Alpha", "shot.png", 0xFFC62828);
    open();
    ASSERT_TRUE(allPictures());
    // Samples a point inside the 400x225 thumbnail; forcing alpha to opaque compares the colour
    // channels only.
    const auto centreOf = [&] { return page->thumbnails().thumbnail(shot)->pixel(200, 100) | 0xFF000000; };
    EXPECT_EQ(centreOf(), 0xFFC62828);

    // The editor writes the annotated image under the same name.
    writeImage("qa/Alpha", "shot.png", 0xFF1565C0, {1280, 720});
    click(page->refreshButton(), page->refreshButton()->rect().center());
    // Passes once the refreshed page has decoded the file again and shows the new colour.
    EXPECT_TRUE(test::waitUntil([&] { return page->thumbnails().thumbnail(shot) && centreOf() == 0xFF1565C0; }));
}

TEST_F(HistoryPageTest, EachCellNamesItsPathAsTextAndItsDeleteButtonByItsFile) {
    const QString dir = folders.makeFolder("qa/Alpha");
    // A tooltip that looks like markup is laid out as rich text, pictures and all.
    const QStringList paths{dir + "/<img src=\"" + dir + "/missing.png\">.png", dir + "/<b>bold</b>  two.png",
                            dir + "/a &amp; b.png", capture("Alpha", "plain.png")};
    // rbegin() + 1 skips plain.png, which capture() already recorded; the other three paths are
    // only records, with no file behind them.
    for (auto it = paths.rbegin() + 1; it != paths.rend(); ++it) record("Alpha", *it);
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == paths.size(); }));
    for (auto* cell : cells()) {
        const QString tip = cell->toolTip();
        QTextDocument shown;
        // Reads the tooltip the way Qt decides to lay it out. The test passes only if the text
        // shown gives back the path character for character, double space included.
        if (Qt::mightBeRichText(tip)) {
            shown.setHtml(tip);
        } else {
            shown.setPlainText(tip);
        }
        EXPECT_EQ(shown.toPlainText(), cell->path()) << tip.toStdString();
        // The name is "Eliminar " and the part after the last '/', for example "Eliminar
        // plain.png".
        EXPECT_EQ(cell->deleteButton()->accessibleName(), "Eliminar " + cell->path().section('/', -1));
    }
}

TEST_F(HistoryPageTest, FiltersDeletionsAndRefreshesLeaveTheDiskToTheWorkers) {
    for (int i = 0; i < 6; ++i) capture(i % 2 ? "Alpha" : "Beta", QString("c%1.png").arg(i));
    open();
    // Named copies, not a structured binding: the lambdas below capture them.
    const auto disk = watchDisk();
    // References into disk, which lives to the end of the test and so outlasts the lambdas that
    // use them.
    const auto& checks = std::get<0>(disk);
    const auto& decodes = std::get<1>(disk);
    ASSERT_TRUE(allPictures());
    clickChip("Beta");
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 3; }));
    clickChip("Todos");
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 6; }));
    click(cells().at(0)->deleteButton(), cells().at(0)->deleteButton()->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 5; }));
    click(page->refreshButton(), page->refreshButton()->rect().center());
    // More than six checks shows that the refresh checked the files again, beyond the first load's
    // six.
    ASSERT_TRUE(test::waitUntil([&] { return checks->all > 6 && cells().size() == 5; }));
    test::pump(300);
    EXPECT_EQ(checks->onInterface, 0) << "a file was checked on the interface thread";
    // Six decodes from the first load and none after it: a file whose check finds it unchanged
    // keeps its thumbnail.
    EXPECT_EQ(decodes->all, 6) << "an unchanged file was decoded again";
    EXPECT_TRUE(allPictures());
}

TEST_F(HistoryPageTest, ClosingTheWindowDoesNotWaitForAStuckDecode) {
    for (int i = 0; i < 3; ++i) capture("Alpha", QString("c%1.png").arg(i));
    open();
    // A decode that hangs, as a read from a hung network mount does, until the test lets go.
    struct Gate {
        std::promise<void> release;
        // Shared, so every worker thread can wait on the same release.
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> entered{0};
        std::atomic<int> left{0};
    };
    // The decoder lambda holds the gate too, so workers blocked in it still have it after the page
    // is gone.
    auto gate = std::make_shared<Gate>();
    page->thumbnails().setDecoder([gate](const QString& path, int width) {
        ++gate->entered;
        gate->released.wait();
        ++gate->left;
        return HistoryThumbnailLoader::decode(path, width);
    });
    ASSERT_TRUE(test::waitUntil([&] { return gate->entered > 0; }));
    page.reset();  // a hang here is caught by the test's time limit
    // Lets the stuck workers return only once the page has been destroyed.
    gate->release.set_value();
    // Waits until every decode that started has returned, so no worker is still inside the gate
    // when the test ends.
    EXPECT_TRUE(test::waitUntil([&] { return gate->left == gate->entered; }));
    test::pump(50);  // what the workers decoded goes nowhere
}

TEST_F(HistoryPageTest, DeletingACaptureKeepsTheGridWhereTheUserScrolled) {
    for (int i = 0; i < 15; ++i) capture("Alpha", QString("c%1.png").arg(i));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 15 && gridScroll(); }));
    QWidget* viewport = gridScroll()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // An angle delta of -240 is two standard wheel steps down.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    const int scrolled = gridScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // Strictly between 0 and the maximum, so either a reset to the top or a clamp to the bottom
    // would fail the check below.
    ASSERT_LT(scrolled, gridScrollBar()->maximum());
    _HistoryGridItem* last = cells().last();
    // Deletes the last cell, below the part the user scrolled to.
    click(last->deleteButton(), last->deleteButton()->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 14; }));
    EXPECT_EQ(gridScrollBar()->value(), scrolled);
}

TEST_F(HistoryPageTest, ThumbnailsAreReportedShownOnceTheCellsInViewHaveDrawnThem) {
    for (int i = 0; i < 15; ++i) capture("Alpha", QString("c%1.png").arg(i));
    open();
    int reported = -1;
    std::vector<bool> drawnWhenReported;
    // On the signal, records whether each cell with a visible region has already painted its
    // picture.
    QObject::connect(page.get(), &HistoryPage::thumbnailsShown, page.get(), [&](int inView) {
        reported = inView;
        for (auto* cell : cells()) {
            if (!cell->visibleRegion().isEmpty()) drawnWhenReported.push_back(cell->hasPaintedPicture());
        }
    });
    ASSERT_TRUE(test::waitUntil([&] { return reported >= 0; }));
    // Five rows, of which the window shows three: the others draw when scrolled to.
    QWidget* viewport = gridScroll()->viewport();
    int inView = 0;
    for (auto* cell : cells()) {
        // Counts the cells whose rectangle, mapped into the viewport, overlaps it; the bool adds 0
        // or 1.
        inView += QRect(cell->mapTo(viewport, QPoint(0, 0)), cell->size()).intersects(viewport->rect());
    }
    EXPECT_LT(inView, 15);
    EXPECT_EQ(reported, inView);
    // Every cell in view must have painted its picture by the time the count is reported.
    EXPECT_EQ(drawnWhenReported, std::vector<bool>(size_t(inView), true));
}

TEST_F(HistoryPageTest, AnAmpersandInAProjectNameIsShownAndFiltersButIsNoShortcut) {
    const QString rd = capture("R&D", "rd.png");
    capture("Beta", "b.png");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 2; }));
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    int published = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, page.get(), [&] { ++published; });
    // If the "&" in "R&D" were taken as a shortcut marker, Alt+D would choose that chip and
    // publish a state.
    QTest::keyClick(page.get(), Qt::Key_D, Qt::AltModifier);
    test::pump(100);
    EXPECT_EQ(published, 0) << "Alt+D chose the project";

    // Drawn as Qt draws a button's text: "&&" shows as one "&", a lone "&" not at all.
    QStringList shown;
    // Each "&" and the character after it become that character alone: "R&&D" becomes "R&D" and
    // "&D" becomes "D". Expecting "R&D" therefore requires the stored text to double its "&".
    for (auto* chip : chips()) shown << QString(chip->text()).replace(QRegularExpression("&(.)"), "\\1");
    EXPECT_EQ(shown, (QStringList{"Todos", "Beta", "R&D"}));
    QPushButton* chip = chips().at(2);
    EXPECT_TRUE(chip->shortcut().isEmpty());
    click(chip, chip->rect().center());
    EXPECT_TRUE(test::waitUntil([&] { return cellPaths() == QStringList{rd}; }));
}

// The grid at a zoom: three columns 16 units apart, cells 1.5 times as wide as high, each
// filled with its picture, newest first, and the broken-image icon on the surface colour.
class HistoryPageZoomTest : public HistoryPageTest, public ::testing::WithParamInterface<qreal> {};

TEST_P(HistoryPageZoomTest, ThreeColumnsOfPicturesAndTheBrokenIcon) {
    const qreal zoom = GetParam();
    const QRgb colours[] = {0xFFC62828, 0xFF2E7D32, 0xFF1565C0, 0xFFF9A825};
    QStringList paths;
    // Prepended so the list matches the newest-first grid; each file is named by its colour in
    // hex.
    for (QRgb colour : colours) paths.prepend(capture("Alpha", QString("%1.png").arg(colour, 0, 16), colour));
    const QString gone = writeImage("qa/Alpha", "gone.png", 0xFF000000);
    QFile::remove(gone);
    // Recorded last, so the missing file is the newest capture and takes cell 0.
    record("Alpha", gone);
    open();
    ASSERT_TRUE(test::waitUntil([&] { return cells().size() == 5; }));
    ASSERT_TRUE(allPictures());

    HistoryGrid* grid = page->grid();
    // Three columns share the width less four gaps of 16: left edge, two between, right edge. With
    // a 928-wide grid, for example, a cell is (928 - 64) / 3 = 288 wide and 192 high.
    const double cellWidth = (grid->width() - 4 * 16) / 3.0;
    for (int i = 0; i < 5; ++i) {
        const QRect g = cells().at(i)->geometry();
        // Cell i sits in column i % 3 and row i / 3, so cell 4 is the second cell of the second
        // row.
        EXPECT_NEAR(g.left(), 16 + (i % 3) * (cellWidth + 16), 1) << i;
        EXPECT_NEAR(g.top(), 16 + (i / 3) * (cellWidth / 1.5 + 16), 1) << i;
        EXPECT_NEAR(g.width(), cellWidth, 1) << i;
        EXPECT_NEAR(g.height(), cellWidth / 1.5, 1) << i;
    }

    // The image and the painter are both scaled by the zoom, so one page unit covers zoom pixels.
    QImage image((QSizeF(page->size()) * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        page->render(&painter);
    }
    // Setting HISTORY_DUMP saves the render so it can be looked at.
    if (qEnvironmentVariableIsSet("HISTORY_DUMP")) image.save(QString("/tmp/history_page_%1.png").arg(zoom));
    const auto pixelAt = [&](QWidget* w, QPoint p) {
        const QPoint at = w->mapTo(page.get(), p);
        // Maps a widget point into page coordinates and then into image pixels; alpha is forced
        // opaque before comparing.
        return image.pixel(int(at.x() * zoom), int(at.y() * zoom)) | 0xFF000000;
    };
    // Newest first: the last colour written is the second cell (the broken one came after).
    const QRgb expected[] = {0, colours[3], colours[2], colours[1], colours[0]};
    for (int i = 1; i < 5; ++i) {
        _HistoryGridItem* cell = cells().at(i);
        EXPECT_TRUE(sameColour(pixelAt(cell, QPoint(cell->width() / 2, cell->height() / 3)), QColor(expected[i])))
            << "cell " << i;
    }
    _HistoryGridItem* broken = cells().at(0);
    const QColor surfaceVariant = appColorScheme().surfaceVariant;
    // Eight units in from the left edge lies outside the icon, where only the cell's surface
    // variant colour shows.
    EXPECT_TRUE(sameColour(pixelAt(broken, QPoint(8, broken->height() / 3)), surfaceVariant));
    int iconPixels = 0;
    // Counts pixels in the middle third of the upper half that differ from the surface variant;
    // more than 40 means an icon was drawn there.
    for (int y = 0; y < broken->height() / 2; ++y) {
        for (int x = broken->width() / 3; x < broken->width() * 2 / 3; ++x) {
            iconPixels += !sameColour(pixelAt(broken, QPoint(x, y)), surfaceVariant);
        }
    }
    EXPECT_GT(iconPixels, 40) << "no broken-image icon";
    // The gap between the first two cells is the page's own surface.
    const QPoint gap(cells().at(0)->geometry().right() + 8, cells().at(0)->geometry().center().y());
    EXPECT_TRUE(sameColour(pixelAt(grid, gap), appColorScheme().surface));
}

INSTANTIATE_TEST_SUITE_P(Zooms, HistoryPageZoomTest, ::testing::Values(1.0, 2.0, 0.5));

// On a screen scaled twice a cell is twice as many device pixels wide: its picture is
// decoded at 800 pixels, never wider than the capture itself. Run by ctest with
// QT_SCALE_FACTOR=2.
class HistoryPageScaledTest : public HistoryPageTest {};

TEST_F(HistoryPageScaledTest, ThumbnailsAreDecodedAsSharpAsTheScreen) {
    // Skipped unless the screen's device pixel ratio is exactly 2.
    if (qApp->devicePixelRatio() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    const QString wide = capture("Alpha", "wide.png");
    const QString small = writeImage("qa/Alpha", "small.png", 0xFF1565C0, {640, 360});
    record("Alpha", small);
    open();
    ASSERT_TRUE(allPictures());
    // A 400-unit cell is 800 device pixels wide, so the 1920x1080 capture is decoded at 800x450.
    EXPECT_EQ(page->thumbnails().thumbnail(wide)->size(), QSize(800, 450));
    // At 640 wide the small picture is narrower than 800, so it keeps its own size.
    EXPECT_EQ(page->thumbnails().thumbnail(small)->size(), QSize(640, 360));
}

}  // namespace
}  // namespace zentrova
