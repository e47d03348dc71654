#pragma once

#include "core/services/VideoRecordingTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zentrova {

// One running recording. ffmpeg cannot pause, so every running span is a part of its own,
// written by its own ffmpeg as fragmented MP4 (readable up to its last second even when
// everything is killed); pausing ends the running part, resuming starts the next, and
// stopping joins the parts into the final MP4 without re-encoding.
//
// Held by shared pointer: a pause or stop under way keeps its session alive even when the
// runtime lets go of it meanwhile.
class VideoRecordingSession : public QObject, public std::enable_shared_from_this<VideoRecordingSession> {
    Q_OBJECT
public:
    ~VideoRecordingSession() override = default;

    // Pauses a running recording or resumes a paused one. Throws Failure when the running
    // ffmpeg no longer takes commands or the next part cannot be started.
    virtual QCoro::Task<> togglePause() = 0;
    // Ends the recording and writes the final file. Never throws for ffmpeg's sake: what is
    // not there shows in the result.
    virtual QCoro::Task<VideoRecordingStopResult> stop() = 0;

    virtual bool isPaused() const = 0;
    virtual QString outputPath() const = 0;
    // What the ffmpeg processes wrote, in arrival order.
    virtual QString log() const = 0;

Q_SIGNALS:
    // The running ffmpeg ended by itself (not through pause or stop).
    void recorderEnded();
};

}  // namespace zentrova
