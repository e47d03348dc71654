#include "core/services/VideoRecordingRuntimeService.h"

#include <QPointer>

#include <chrono>

namespace zentrova {

namespace {

qint64 steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

VideoRecordingRuntimeService::VideoRecordingRuntimeService(Clock clock, QObject* parent)
    : QObject(parent), _clock(clock ? std::move(clock) : Clock(steadyNowMs)) {}

VideoRecordingRuntimeService::~VideoRecordingRuntimeService() = default;

qint64 VideoRecordingRuntimeService::_currentElapsed() const {
    if (_isPaused || !_runningSinceMs) return _accumulatedMs;
    // While a pause is under way the time holds where it was asked for, rather than counting
    // on and then falling back when ffmpeg has closed its file.
    const qint64 until = _pauseAskedAtMs.value_or(_clock());
    // The steady clock never runs backwards, but a test's clock might.
    return _accumulatedMs + std::max<qint64>(0, until - *_runningSinceMs);
}

void VideoRecordingRuntimeService::begin(QPointF restorePosition, std::shared_ptr<VideoRecordingSession> session) {
    _elapsedTicker.reset();
    _session = std::move(session);
    _restorePosition = restorePosition;
    _elapsedMs = 0;
    _accumulatedMs = 0;
    _runningSinceMs = _clock();
    _pauseAskedAtMs.reset();
    _isPaused = false;
    _isBusy = false;
    _isHudVisible = true;
    _elapsedTicker = std::make_unique<QTimer>();
    _elapsedTicker->setInterval(1000);
    connect(_elapsedTicker.get(), &QTimer::timeout, this, [this] {
        if (!_session) return;
        _elapsedMs = _currentElapsed();
        Q_EMIT changed();
    });
    _elapsedTicker->start();
    Q_EMIT changed();
}

QCoro::Task<> VideoRecordingRuntimeService::togglePause() {
    if (!_session || _isBusy) co_return;
    QPointer<VideoRecordingRuntimeService> self(this);
    // The command may outlast a reset: it is the session it was given to that must finish.
    const std::shared_ptr<VideoRecordingSession> session = _session;
    // A pause ends the span when it is asked for: ffmpeg stops grabbing at the command, and
    // the time it then takes to close its file is not recording time.
    const qint64 askedAt = _clock();
    if (!_isPaused) _pauseAskedAtMs = askedAt;
    _isBusy = true;
    Q_EMIT changed();
    try {
        co_await session->togglePause();
    } catch (...) {
        if (self && _session == session) {
            _pauseAskedAtMs.reset();
            _isBusy = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self) co_return;
    // A reset or a new recording meanwhile owns the fields now.
    if (_session != session) co_return;
    _pauseAskedAtMs.reset();
    if (_isPaused) {
        _runningSinceMs = _clock();
        _isPaused = false;
    } else {
        if (_runningSinceMs) _accumulatedMs += std::max<qint64>(0, askedAt - *_runningSinceMs);
        _runningSinceMs.reset();
        _isPaused = true;
        _elapsedMs = _accumulatedMs;
    }
    _isBusy = false;
    Q_EMIT changed();
}

QCoro::Task<std::optional<VideoRecordingStopResult>> VideoRecordingRuntimeService::stop() {
    if (!_session || _isBusy) co_return std::nullopt;
    QPointer<VideoRecordingRuntimeService> self(this);
    const std::shared_ptr<VideoRecordingSession> session = _session;
    _isBusy = true;
    Q_EMIT changed();
    VideoRecordingStopResult result;
    try {
        result = co_await session->stop();
    } catch (...) {
        if (self) {
            _isBusy = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self) co_return result;
    if (_session == session) _clearFields();
    _isBusy = false;
    Q_EMIT changed();
    co_return result;
}

void VideoRecordingRuntimeService::hideHud() {
    if (!_isHudVisible) return;
    _isHudVisible = false;
    Q_EMIT changed();
}

void VideoRecordingRuntimeService::reset() {
    _clearFields();
    Q_EMIT changed();
}

void VideoRecordingRuntimeService::_clearFields() {
    _elapsedTicker.reset();
    _session.reset();
    _elapsedMs = 0;
    _accumulatedMs = 0;
    _runningSinceMs.reset();
    _pauseAskedAtMs.reset();
    _isPaused = false;
    _isHudVisible = false;
    _restorePosition.reset();
}

}  // namespace zentrova
