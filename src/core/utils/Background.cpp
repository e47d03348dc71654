#include "core/utils/Background.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace zentrova::async {

QThreadPool* backgroundPool() {
    // Never destroyed: work may still be finishing while the process ends.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // Two at least, so that a long save never keeps an image from opening.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

}  // namespace zentrova::async
