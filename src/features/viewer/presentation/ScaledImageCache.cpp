/*
 * Keeps scaled copies of images in one process-wide list guarded by a single mutex, keyed by the
 * source's cacheKey and the target size, with the most recently used entry first. The byte counter
 * tracks what the list holds, and each insert evicts from the back until the total fits
 * kBudgetBytes.
 */
#include "features/viewer/presentation/ScaledImageCache.h"

#include <QMutex>

#include <list>

namespace zentrova {
namespace {

struct Entry {
    qint64 sourceKey;
    QSize size;
    QImage image;
};

QMutex mutex;
std::list<Entry> entries;  // most recently used first
qsizetype bytes = 0;

}  // namespace

QImage ScaledImageCache::scaled(const QImage& source, QSize size) {
    {
        QMutexLocker lock(&mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // On a hit, splice moves the entry to the front in place, without copying the image.
            if (it->sourceKey == source.cacheKey() && it->size == size) {
                entries.splice(entries.begin(), entries, it);
                return entries.front().image;
            }
        }
    }
    // Scaled outside the lock: other bands keep painting meanwhile.
    QImage result = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Results over a quarter of the budget (24 MiB) skip the cache, so one image cannot push out
    // most of the others.
    if (result.sizeInBytes() > kBudgetBytes / 4) return result;  // too large to keep
    QMutexLocker lock(&mutex);
    entries.push_front({source.cacheKey(), size, result});
    bytes += result.sizeInBytes();
    while (bytes > kBudgetBytes && !entries.empty()) {
        bytes -= entries.back().image.sizeInBytes();
        entries.pop_back();
    }
    return result;
}

void ScaledImageCache::clear() {
    QMutexLocker lock(&mutex);
    entries.clear();
    bytes = 0;
}

}  // namespace zentrova
