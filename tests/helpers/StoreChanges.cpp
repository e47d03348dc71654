// One of several processes changing the shared store at the same moment, through the
// repositories the program uses:
//   zentrova_store_changes TAG COUNT
// makes COUNT changes of the project list (a project marked used, as after a capture: the
// projects taken in turn) and COUNT changes of the history (records tagged TAG added, and
// the oldest of them removed again once four are there, so the list never reaches its
// length limit). Before every change of the history it reads what the database holds and
// checks its own records: only this process adds or removes them, so one missing while it
// should be there, or back after it was removed, is a change of this process that another
// writer's change overwrote. Prints "lost N" (records found so) and then "done"; exits 1
// when a change failed.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/ProjectRepository.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <deque>
#include <exception>
#include <set>

using namespace zentrova;

namespace {

using test::await;

int run(const QString& tag, int count) {
    StorageService storage;
    storage.init();
    FileSystemService files;
    ProjectRepository projects(storage, files);
    CaptureRepository history(storage);

    const ProjectList list = await(projects.getProjects());
    if (list.empty()) {
        std::puts("error no projects");
        return 1;
    }
    std::deque<QString> live;     // own records that must be in the history
    std::set<QString> removed;    // own records that must not be
    std::set<QString> reported;   // counted once each
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        await(projects.markProjectUsed(list[static_cast<size_t>(i) % list.size()].id));

        storage.reloadFromDisk();
        std::set<QString> present;
        for (const CaptureEntity& record : await(history.getHistory())) present.insert(record.id);
        for (const QString& id : live) {
            if (!present.contains(id) && reported.insert(id).second) ++lost;
        }
        for (const QString& id : removed) {
            if (present.contains(id) && reported.insert(id).second) ++lost;
        }
        if (live.size() < 4 || i % 2 == 0) {
            const QString id = tag + "-" + QString::number(i);
            await(history.saveCapture({id, "/captures/" + id + ".png", QDateTime::currentDateTime(), tag}));
            live.push_back(id);
        } else {
            await(history.deleteCapture(live.front()));
            removed.insert(live.front());
            live.pop_front();
        }
    }
    std::printf("lost %d\n", lost);
    std::puts("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: zentrova_store_changes TAG COUNT\n", stderr);
        return 2;
    }
    try {
        return run(QString::fromUtf8(argv[1]), std::atoi(argv[2]));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
}
