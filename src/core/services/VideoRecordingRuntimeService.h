#pragma once

#include "core/services/VideoRecordingSession.h"
#include "core/services/VideoRecordingTypes.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zentrova {

// The floating process's record of the recording that runs: the session, the time shown on
// the HUD (which leaves out the paused spans), whether a pause or stop command is under way,
// whether the window is the HUD, and where the panel stood before. Listeners hear `changed`
// after every change.
class VideoRecordingRuntimeService : public QObject {
    Q_OBJECT
public:
    // The clock in milliseconds; the steady clock unless a test gives its own.
    using Clock = std::function<qint64()>;
    explicit VideoRecordingRuntimeService(Clock clock = {}, QObject* parent = nullptr);
    ~VideoRecordingRuntimeService() override;

    const std::shared_ptr<VideoRecordingSession>& session() const { return _session; }
    qint64 elapsedMs() const { return _elapsedMs; }
    qint64 accumulatedMs() const { return _accumulatedMs; }
    std::optional<qint64> runningSinceMs() const { return _runningSinceMs; }
    bool isPaused() const { return _isPaused; }
    bool isBusy() const { return _isBusy; }
    bool isHudVisible() const { return _isHudVisible; }
    std::optional<QPointF> restorePosition() const { return _restorePosition; }
    bool isTickerRunning() const { return _elapsedTicker && _elapsedTicker->isActive(); }

    void begin(QPointF restorePosition, std::shared_ptr<VideoRecordingSession> session);
    // Nothing without a session or while busy. Throws what the session's command throws.
    QCoro::Task<> togglePause();
    // None without a session or while busy. Throws what the session's stop throws; the
    // session then stays, so that the stop can be tried again.
    QCoro::Task<std::optional<VideoRecordingStopResult>> stop();
    void hideHud();
    void reset();

    qint64 _currentElapsed() const;

Q_SIGNALS:
    void changed();

private:
    void _clearFields();

    Clock _clock;
    std::shared_ptr<VideoRecordingSession> _session;
    std::unique_ptr<QTimer> _elapsedTicker;
    qint64 _elapsedMs = 0;
    qint64 _accumulatedMs = 0;
    std::optional<qint64> _runningSinceMs;
    std::optional<qint64> _pauseAskedAtMs;  // a pause under way: the span ends here
    bool _isPaused = false;
    bool _isBusy = false;
    bool _isHudVisible = false;
    std::optional<QPointF> _restorePosition;
};

}  // namespace zentrova
