#pragma once

#include "core/services/VideoRecordingTypes.h"
#include "features/floating_button/presentation/FloatingButtonState.h"
#include "features/video/presentation/VideoTargetChoice.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zentrova {

class FloatingButtonBloc;
class FloatingButtonBody;
class VideoRecordingRuntimeService;
class VideoRecordingService;

// What the area drawing gives the recording: the target, and the usable area of the display
// that holds it, where the countdown and the HUD go.
struct VideoTargetSelection {
    VideoRecordingTarget target;
    QPointF anchorOrigin{0, 0};
    QSizeF anchorSize{1200, 800};
    QRectF logicalArea;  // the drawn area in desktop coordinates, to keep the HUD off it
};

// Screen recording from the floating window: the target choice and the area over the whole
// desktop, a 3-2-1 countdown over the display that holds the area, then the window becomes a
// small HUD with the time, pause and stop while ffmpeg records; stopping gives the panel back
// and tells whether the file was saved.
class VideoRecordingFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int kCountdownStepMs = 1000;
    static constexpr int kOverlaySettleMs = 16;
    static constexpr int kHudSettleMs = 100;
    static constexpr QSize kHudSize{440, 52};

    VideoRecordingFlow(FloatingButtonBody& body, FloatingButtonBloc& floating, VideoRecordingRuntimeService& runtime,
                       VideoRecordingService& recorder, QObject* parent = nullptr);

    void setCountdownStepMsForTesting(int ms) { _countdownStepMs = ms; }

    QCoro::Task<> _startVideoCaptureFlow(FloatingButtonState state);
    QCoro::Task<> _stopVideoRecording();
    QCoro::Task<> _toggleVideoPause();

    QCoro::Task<std::optional<VideoTargetChoice>> _requestVideoTargetSelectionOverlay(FloatingButtonState state);
    QCoro::Task<std::optional<VideoTargetSelection>> _resolveVideoTargetSelection(FloatingButtonState state,
                                                                                 VideoTargetChoice choice);
    QCoro::Task<bool> _runVideoCountdown(QPointF origin, QSizeF size);
    // Centred at the top of the anchor display, 18 units below its edge.
    static QPointF _resolveVideoHudPosition(const VideoTargetSelection& selection);
    // Where the HUD goes when the window system cannot keep it out of the recording: the
    // first place on the anchor display that leaves the recorded area clear, or `preferred`
    // when the area leaves no such place.
    static QPointF _resolveHudPositionClearOfArea(QPointF preferred, const VideoTargetSelection& selection);
    QCoro::Task<> _showVideoRecordingHud(QPointF position);
    void _restoreVideoFloatingWindow(QPointF position);
    void _restoreVideoOverlayWindow(const FloatingButtonState& state);

Q_SIGNALS:
    // For tests and the user's eyes alike.
    void countdownStepShown(int seconds);
    void recordingStarted();
    void noticeShown(const QString& text);
    void startFailureShown(const QString& detail);

private:
    void _showNotice(const QString& text);
    QCoro::Task<> _showStartFailure(QString failureText);
    void _setBusy(bool busy);

    FloatingButtonBody& _body;
    FloatingButtonBloc& _floating;
    VideoRecordingRuntimeService& _runtime;
    VideoRecordingService& _recorder;
    int _countdownStepMs = kCountdownStepMs;
    bool _recorderEndedEarly = false;  // ffmpeg ended by itself: the stop that follows says so
};

}  // namespace zentrova
