#include "core/utils/Background.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace zentrova::async {

namespace {

std::atomic<QThreadPool*> pool = nullptr;

// Work still under way when the application object goes (a save, a draft, an encode) ends
// first: the process's static objects and libraries are torn down right after, under it.
void finishBackgroundWork() {
    if (QThreadPool* made = pool.load()) made->waitForDone();
}

}  // namespace

QThreadPool* existingBackgroundPool() { return pool.load(); }

QThreadPool* backgroundPool() {
    // Never destroyed, only waited for: see finishBackgroundWork.
    static QThreadPool* created = [] {
        auto* p = new QThreadPool();
        // Two at least, so that a long save never keeps an image from opening.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        pool = p;
        qAddPostRoutine(finishBackgroundWork);
        return p;
    }();
    return created;
}

}  // namespace zentrova::async
