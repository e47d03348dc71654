#pragma once

#include <QRectF>
#include <QString>
#include <QtGlobal>

namespace zentrova {

// What to record: the area in physical pixels of the desktop, as the region overlay gives it.
struct VideoRecordingTarget {
    QString label;  // "Área personalizada" for a drawn area
    QRectF rect;
    bool operator==(const VideoRecordingTarget&) const = default;
};

// How a recording ended: whether the MP4 file is there, and its size (0 when it is not).
struct VideoRecordingStopResult {
    bool fileExists = false;
    qint64 fileSizeBytes = 0;
    bool operator==(const VideoRecordingStopResult&) const = default;
};

}  // namespace zentrova
