/*
 * Gives screen tests an editor state machine plus a storage service, project repository, folder
 * watcher and project state machine built on them, and dialogs that answer from a queue. The
 * constructor hooks an observer that appends each event the editor gets to `events`. sent<E>()
 * filters that log by type, and count<E>() counts the result. showCanvas and showPage build
 * widgets over this same editor and these dialogs and wait for them to be exposed. Tests can then
 * drive real widgets and read back the events those widgets produced.
 */
#pragma once

#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "ViewerTestFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <deque>

namespace zentrova::test {

// Answers the editor's questions as the test queues them; an empty queue cancels.
class ScriptedDialogs : public ViewerDialogs {
public:
    struct Asked {
        QString kind;
        QString initialValue;
        QString title;
    };
    QCoro::Task<std::optional<QString>> promptText(QWidget*, QString initialValue, QString title) override {
        // Each question is recorded with its kind before it is answered, so tests can check what
        // was asked and in what order.
        asked.push_back({QStringLiteral("text"), initialValue, title});
        co_return next();
    }
    QCoro::Task<std::optional<QString>> pickImageFile(QWidget*) override {
        asked.push_back({QStringLiteral("image"), {}, {}});
        co_return next();
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*) override {
        asked.push_back({QStringLiteral("folder"), {}, {}});
        co_return next();
    }

    // Answers are used first in, first out. A queued std::nullopt cancels, just like an empty
    // queue.
    std::deque<std::optional<QString>> answers;
    std::vector<Asked> asked;

private:
    // Pops the front answer. When the queue is empty it returns std::nullopt, which is the cancel.
    std::optional<QString> next() {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The editor's screens over a real editor state machine, real project store and files;
// every event the screens send is recorded.
class ViewerScreenFixture : public ViewerFixture {
protected:
    ViewerScreenFixture() {
        // The observer copies every event into `events`. Tests clear the log before an action so
        // that counts cover only that action.
        bloc.setEventObserver([this](const ViewerEvent& event) { events.push_back(event); });
    }

    template <typename E>
    std::vector<E> sent() const {
        std::vector<E> found;
        for (const auto& event : events) {
            if (const auto* e = std::get_if<E>(&event)) found.push_back(*e);
        }
        return found;
    }
    template <typename E>
    int count() const {
        return static_cast<int>(sent<E>().size());
    }
    // The canvas or the whole page over this fixture's editor, shown and exposed.
    std::unique_ptr<ViewerCanvas> showCanvas() {
        // The canvas keeps its default size. Exposure is an EXPECT, so a failure is reported but
        // the canvas is still returned.
        auto canvas = std::make_unique<ViewerCanvas>(bloc, dialogs);
        canvas->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        return canvas;
    }
    std::unique_ptr<ViewerPage> showPage() {
        auto page = std::make_unique<ViewerPage>(bloc, projectBloc, dialogs);
        page->resize(1400, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Lets queued events run for 50 ms before the page is handed to the test.
        pump(50);
        return page;
    }
    // Press, move in steps, release: what a user's drag looks like to a widget.
    static void dragAcross(QWidget* widget, QPointF from, QPointF to) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 4; ++i) {
            // Four evenly spaced moves, the last one at `to`. For example, from (0,0) to (100,40)
            // gives (25,10), (50,20), (75,30) and (100,40). Each move has NoButton as its changing
            // button while left is held.
            const QPointF at = from + (to - from) * i / 4.0;
            QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to.toPoint());
    }

    // Members are built in declaration order, so storage exists before the repository that takes
    // it, and both exist before projectBloc.
    StorageService storage;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc projectBloc{repository, storage, watcher};
    ScriptedDialogs dialogs;
    std::vector<ViewerEvent> events;
};

}  // namespace zentrova::test
