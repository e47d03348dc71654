#pragma once

#include <QImage>
#include <QSize>

namespace zentrova {

// Pictures scaled to the size the canvas shows them at, kept between repaints: a repaint
// after an edit then copies each picture instead of resampling it. Shared by the threads
// that paint bands of the canvas; the least recently used entries go beyond a byte budget.
class ScaledImageCache {
public:
    static constexpr qsizetype kBudgetBytes = 96LL * 1024 * 1024;

    static QImage scaled(const QImage& source, QSize size);
    static void clear();
};

}  // namespace zentrova
