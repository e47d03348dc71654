#pragma once

#include "core/services/VideoRecordingSession.h"
#include "platform/ScreenRecording.h"

#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

namespace zentrova {

// A recording made of ffmpeg children: each running span writes STEM.partN.mp4 beside the
// final file as fragmented MP4, and the stop joins the parts into the final file by copying
// their streams. Parts stay on disk until the join has succeeded, so a crash or a failed
// join loses nothing that was recorded.
class FfmpegRecordingSession : public VideoRecordingSession {
    Q_OBJECT
public:
    FfmpegRecordingSession(QString ffmpeg, platform::RecordingArea area, QString outputPath);
    ~FfmpegRecordingSession() override;

    // Starts the first part and returns once it records (see _startPart). Throws Failure.
    QCoro::Task<> begin();

    QCoro::Task<> togglePause() override;
    QCoro::Task<VideoRecordingStopResult> stop() override;

    bool isPaused() const override { return _paused; }
    QString outputPath() const override { return _outputPath; }
    QString log() const override { return _log; }

    // The part files written so far, in recording order.
    QStringList parts() const { return _parts; }
    // The final path without ".mp4": parts and the join list are named from it.
    static QString stemOf(const QString& outputPath);

    // How long a child is given to finish its file after "q" before it is killed.
    static constexpr int kQuitWaitMs = 3000;
    // How long a part may take to show its first frame before the recording is taken as running.
    static constexpr int kStartWaitMs = 2000;
    // Only the last lines are ever shown; the log keeps about this many characters.
    static constexpr qsizetype kLogLimit = 256 * 1024;

private:
    QProcess* _spawn(const QStringList& arguments, const QString& workingDirectory = {});
    void _append(QStringDecoder& decoder, const QByteArray& bytes);
    QString _recentLogLines(int count) const;
    QCoro::Task<> _startPart();
    QCoro::Task<> _quitRunningPart();
    QCoro::Task<VideoRecordingStopResult> _joinParts();
    // The join, done at once and blocking: for a session dropped while it records.
    void _joinPartsNow();
    struct JoinPlan {
        QStringList arguments;  // empty: nothing to join, or the list could not be written
        QString folder;         // where the join runs: the parts' folder
        QString joining;        // the file being written, renamed to the final name when whole
        QString listPath;
        qint64 bytes = 0;
    };
    JoinPlan _planJoin() const;
    // Keeps the final file and removes the parts when the join succeeded; otherwise removes
    // what the join left and keeps the parts.
    VideoRecordingStopResult _finishJoin(const JoinPlan& plan, bool succeeded);

    QString _ffmpeg;
    platform::RecordingArea _area;
    QString _outputPath;
    QStringList _parts;
    QPointer<QProcess> _recorder;  // the running part's ffmpeg; none while paused
    int _nextPart = 1;
    bool _paused = false;
    bool _stopped = false;
    QString _log;
    // Set by the output readers when the running part reports its first encoded frame.
    bool _recording = false;
};

}  // namespace zentrova
