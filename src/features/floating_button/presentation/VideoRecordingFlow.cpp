/*
 * Runs a screen recording from the floating panel. The steps are choosing a target, drawing the
 * area, a three-step countdown, showing the HUD and starting the recorder; later the flow stops or
 * pauses it. As a friend of the body, it works on the body's window and private fields directly.
 * It turns that one window into the overlay, the countdown surface and the HUD, then back into the
 * panel. Each change is sent to the floating bloc as an event, so its state follows. Every step
 * that waits holds a QPointer to the flow and returns once the flow has been destroyed. _setBusy
 * brackets each start and stop, so a second start, a stop or a pause does nothing while one runs.
 */
#include "features/floating_button/presentation/VideoRecordingFlow.h"

#include "core/navigation/FloatingShellGeometry.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/services/VideoRecordingService.h"
#include "core/utils/Await.h"
#include "core/utils/Detached.h"
#include "core/utils/EventLog.h"
#include "core/utils/Failure.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/video/presentation/FloatingNotice.h"
#include "features/video/presentation/VideoStartFailureDialog.h"
#include "platform/Displays.h"
#include "platform/PlatformError.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <utility>

namespace zentrova {

namespace {

// These place the HUD in logical pixels. kHudMargin keeps it off the display's sides, and kHudTop
// sets how far below the display's top it sits.
constexpr double kHudMargin = 12;
constexpr double kHudTop = 18;
constexpr double kHudGap = 8;  // between the HUD and a recorded area it steps aside for

// How a failure reads to the user: its description, as the dialog and the notices show it.
QString describeFailure(std::exception_ptr error) {
    try {
        // Rethrowing the exception_ptr is how its type is recovered. A Failure gives its own
        // message, another std::exception gives its what() text, and anything else gives a fixed
        // text.
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return QStringLiteral("Exception: ") + failure.message();
    } catch (const std::exception& other) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Exception: error desconocido");
    }
}

std::vector<platform::DisplayInfo> displaysOrPrimary() {
    auto displays = platform::enumerateDisplays();
    // When the platform lists no display, the primary QScreen is described as the one display.
    // With no primary screen either, the list stays empty.
    if (displays.empty()) {
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            platform::DisplayInfo info;
            const QRect g = primary->geometry(), a = primary->availableGeometry();
            info.bounds = {g.x(), g.y(), g.width(), g.height()};
            info.workArea = {a.x(), a.y(), a.width(), a.height()};
            info.primary = true;
            displays.push_back(info);
        }
    }
    return displays;
}

}  // namespace

VideoRecordingFlow::VideoRecordingFlow(FloatingButtonBody& body, FloatingButtonBloc& floating,
                                       VideoRecordingRuntimeService& runtime, VideoRecordingService& recorder,
                                       QObject* parent)
    : QObject(parent), _body(body), _floating(floating), _runtime(runtime), _recorder(recorder) {}

void VideoRecordingFlow::_setBusy(bool busy) {
    // This writes the body's flag directly and calls its _refresh at once.
    _body._isVideoFlowBusy = busy;
    _body._refresh();
}

// --- starting -------------------------------------------------------------------------

QCoro::Task<> VideoRecordingFlow::_startVideoCaptureFlow(FloatingButtonState state) {
    // Only one start runs at a time, and none while a session exists. The check comes before
    // anything is changed.
    if (_body._isVideoFlowBusy || _runtime.session()) co_return;
    QPointer<VideoRecordingFlow> self(this);
    _runtime.reset();
    _setBusy(true);
    std::shared_ptr<VideoRecordingSession> session;
    std::exception_ptr failure;
    try {
        // A cancelled target choice or a cancelled area ends the start quietly. The overlay steps
        // have already given the window back.
        const std::optional<VideoTargetChoice> choice = co_await _requestVideoTargetSelectionOverlay(state);
        if (!self) co_return;
        if (!choice) {
            _setBusy(false);
            co_return;
        }
        const std::optional<VideoTargetSelection> selection = co_await _resolveVideoTargetSelection(state, *choice);
        if (!self) co_return;
        if (!selection) {
            _setBusy(false);
            co_return;
        }
        const bool counted = co_await _runVideoCountdown(selection->anchorOrigin, selection->anchorSize);
        if (!self) co_return;
        if (!counted) {
            _restoreVideoFloatingWindow(state.position);
            _setBusy(false);
            co_return;
        }
        // The HUD is first placed near the top of the display that holds the area.
        const QPointF preferred = _resolveVideoHudPosition(*selection);
        co_await _showVideoRecordingHud(preferred);
        if (!self) co_return;
        // Where the window system can leave the HUD out of the recording it sits where it
        // belongs; elsewhere (X11) it steps off the recorded area when the display has room.
        if (!_recorder.excludeFloatingWindowFromCapture()) {
            const QPointF clear = _resolveHudPositionClearOfArea(preferred, *selection);
            if (clear != preferred) {
                _body.window()->move(clear.toPoint());
                _floating.add(FloatingButtonVideoRecordingStarted{clear});
            }
        }
        // Without an active project, a default-constructed ProjectEntity is passed to the
        // recorder.
        const ProjectEntity project = state.activeProject.value_or(ProjectEntity());
        const VideoRecordingTarget target = selection->target;
        std::shared_ptr<VideoRecordingSession> started = co_await _recorder.startRecording(project, target);
        // The session is kept before the self check, so the catch below can stop it if a later
        // step throws.
        session = started;
        if (!self) {
            // The panel went while ffmpeg started: nobody is left to stop this recording, so
            // it ends here, with its file written.
            if (started) {
                const VideoRecordingStopResult ignored = co_await started->stop();
                Q_UNUSED(ignored);
            }
            co_return;
        }
        // state.position is where the panel stood before the flow. The stop later moves the window
        // to the runtime's restorePosition, or to the bloc's position when that is empty.
        _runtime.begin(state.position, session);
        // ffmpeg ending by itself (the disk full, the display gone) ends the recording: what
        // it wrote is saved, and the user is told, rather than a HUD counting on over nothing.
        connect(session.get(), &VideoRecordingSession::recorderEnded, this, [this] {
            _recorderEndedEarly = true;
            runDetached(_stopVideoRecording(), "_stopVideoRecording");
        });
        _setBusy(false);
        logEvent(QStringLiteral("video-recording-started"));
        Q_EMIT recordingStarted();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Past the try block, failure holds what was thrown. A flow destroyed meanwhile leaves
    // everything as it is.
    if (!self) co_return;
    // Whatever failed, a recording that started is stopped and the panel comes back.
    if (session) {
        try {
            const std::shared_ptr<VideoRecordingSession> started = session;
            // Errors from this stop are swallowed, so the user is shown the first failure.
            co_await started->stop();
        } catch (...) {
        }
        if (!self) co_return;
    }
    _runtime.reset();
    _restoreVideoFloatingWindow(state.position);
    const QString text = describeFailure(failure);
    // Busy stays set until the dialog closes, so no new start can begin while the failure is on
    // screen.
    co_await _showStartFailure(text);
    if (!self) co_return;
    _showNotice(QStringLiteral("No se pudo iniciar la grabación: ") + text);
    _setBusy(false);
}

QCoro::Task<std::optional<VideoTargetChoice>> VideoRecordingFlow::_requestVideoTargetSelectionOverlay(
    FloatingButtonState state) {
    QPointer<VideoRecordingFlow> self(this);
    const auto displays = displaysOrPrimary();
    const VirtualDesktopOverlayMetrics metrics = _body._resolveVirtualDesktopOverlayMetrics();
    QScreen* primary = QGuiApplication::primaryScreen();
    // When there is no primary screen, a fixed rectangle at the origin takes the place of its
    // usable area.
    const QRectF fallback = primary ? QRectF(primary->availableGeometry()) : QRectF(0, 0, 1200, 800);
    // The anchor is the bounds of the display holding the panel's position, where the choice card
    // appears.
    const QRectF anchor = FloatingShellGeometry::_resolveDisplayBoundsForPosition(state.position, displays, fallback);
    QWidget* window = _body.window();
    // giveBack runs on a cancel and on an exception. It clears the body's target fields, reports
    // the overlay's end and restores the panel's size and place from state.
    const auto giveBack = [&] {
        _body._videoTargetOptions.clear();
        _body._videoTargetAnchorRect.reset();
        _body._videoTargetPending = false;
        _body._videoTargetResult.reset();
        _body._refreshSurfaces();
        _floating.add(FloatingButtonVideoOverlayEnded{});
        window->setFixedSize(state.windowSize().toSize());
        window->move(state.position.toPoint());
    };
    // The surface places its card relative to the overlay's own corner.
    _body._videoTargetOptions = displays;
    // With the overlay origin at (-1920, 0), an anchor at (0, 0, 1920, 1080) becomes (1920, 0,
    // 1920, 1080) in overlay coordinates.
    _body._videoTargetAnchorRect = anchor.translated(-metrics.logicalOrigin());
    _body._videoTargetResult.reset();
    // Pending is set before the window changes, so a choice made during the settle delay is still
    // caught.
    _body._videoTargetPending = true;
    std::optional<VideoTargetChoice> choice;
    try {
        _floating.add(FloatingButtonVideoOverlayStarted{});
        window->setFixedSize(metrics.logicalSize().toSize());
        window->move(metrics.logicalOrigin().toPoint());
        _body._refreshSurfaces();
        window->raise();
        co_await async::delay(kOverlaySettleMs);
        if (!self) co_return std::nullopt;
        // The answer may already be set after the delay. The flow waits for
        // videoTargetSelectionCompleted only while it is still missing.
        if (_body._videoTargetPending && !_body._videoTargetResult) {
            co_await async::waitForAny(&_body, -1, &FloatingButtonBody::videoTargetSelectionCompleted);
            if (!self) co_return std::nullopt;
        }
        // The outer optional being empty means no answer came. The inner one being empty means the
        // user chose nothing. Both end as no choice.
        if (_body._videoTargetResult) choice = *_body._videoTargetResult;
    } catch (...) {
        // The window is given back only while the flow still exists, and the exception goes on to
        // the start's catch.
        if (self) giveBack();
        throw;
    }
    if (!choice) {
        giveBack();
        co_return std::nullopt;
    }
    // The window stays the overlay: the area is drawn on it next.
    _body._videoTargetOptions.clear();
    _body._videoTargetAnchorRect.reset();
    _body._videoTargetPending = false;
    _body._videoTargetResult.reset();
    _body._refreshSurfaces();
    co_return choice;
}

QCoro::Task<std::optional<VideoTargetSelection>> VideoRecordingFlow::_resolveVideoTargetSelection(
    FloatingButtonState state, VideoTargetChoice choice) {
    Q_UNUSED(choice);  // every choice leads to an area: it is the only one offered
    QPointer<VideoRecordingFlow> self(this);
    std::optional<RegionCaptureSelection> area;
    try {
        // A video request leaves the window as the overlay and returns the area together with its
        // display.
        area = co_await _body._requestRegionCaptureRect(state, FloatingButtonBody::RegionRequestFor::video);
    } catch (...) {
        // The overlay's end is reported before the exception goes on, so the bloc does not stay in
        // overlay mode.
        if (self) _floating.add(FloatingButtonVideoOverlayEnded{});
        throw;
    }
    if (!self) co_return std::nullopt;
    // With no answer, or a cancelled one, the window returns to the size and place in the state
    // passed in, which is the panel's state from before the flow.
    if (!area || !area->rect) {
        _restoreVideoOverlayWindow(state);
        co_return std::nullopt;
    }
    VideoTargetSelection selection;
    // The target rectangle is the area in physical desktop pixels.
    selection.target = VideoRecordingTarget{QStringLiteral("Área personalizada"), *area->rect};
    // Without an anchor, the origin and size keep their defaults, and the countdown and HUD use
    // them as they are.
    if (area->anchor) {
        selection.anchorOrigin = area->anchor->topLeft();
        selection.anchorSize = area->anchor->size();
    }
    // A missing logical area is left empty, which later makes _resolveHudPositionClearOfArea keep
    // the preferred position.
    selection.logicalArea = area->logicalRect.value_or(QRectF());
    // The overlay's end is reported here, and the countdown reports an overlay as started again.
    _floating.add(FloatingButtonVideoOverlayEnded{});
    co_return selection;
}

QCoro::Task<bool> VideoRecordingFlow::_runVideoCountdown(QPointF origin, QSizeF size) {
    QPointer<VideoRecordingFlow> self(this);
    _floating.add(FloatingButtonVideoOverlayStarted{});
    QWidget* window = _body.window();
    try {
        // The window now covers the display that holds the area, so the countdown shows on that
        // display.
        window->setFixedSize(size.toSize());
        window->move(origin.toPoint());
        window->show();
        window->raise();
        // Each of the three steps lasts _countdownStepMs. At 1000 ms the recording starts about 3
        // s after the area is drawn. Every step first checks that the flow still exists.
        for (int n = 3; n >= 1; --n) {
            if (!self) co_return false;
            _body._videoCountdownSeconds = n;
            _body._videoCountdownLabel = QStringLiteral("Área personalizada");
            _body._refreshSurfaces();
            logEvent(QStringLiteral("video-countdown ") + QString::number(n));
            Q_EMIT countdownStepShown(n);
            co_await async::delay(_countdownStepMs);
        }
        if (!self) co_return false;
    } catch (...) {
        // On an exception the countdown fields are cleared, if the flow still exists, before the
        // exception goes on.
        if (self) {
            _body._videoCountdownSeconds.reset();
            _body._videoCountdownLabel.reset();
            _body._refreshSurfaces();
        }
        throw;
    }
    _body._videoCountdownSeconds.reset();
    _body._videoCountdownLabel.reset();
    _body._refreshSurfaces();
    co_return true;
}

// --- the HUD ----------------------------------------------------------------------------

QPointF VideoRecordingFlow::_resolveVideoHudPosition(const VideoTargetSelection& selection) {
    const double x0 = selection.anchorOrigin.x(), y0 = selection.anchorOrigin.y();
    const double width = selection.anchorSize.width();
    const double hud = kHudSize.width();
    // For a display 1920 wide at x0 = 0 and a HUD 440 wide, centred is 740. The clamp range is 12
    // to 1468, so the HUD stays at 740. A display 400 wide fails the width check and keeps centred
    // at -20.
    const double centred = x0 + (width - hud) / 2;
    // A display too narrow for the HUD and both margins keeps it centred: its two ends are
    // then cut alike rather than one of them wholly.
    if (width < hud + 2 * kHudMargin) return {centred, y0 + kHudTop};
    // The width check above makes the lower bound no greater than the upper one, as std::clamp
    // requires.
    return {std::clamp(centred, x0 + kHudMargin, x0 + width - hud - kHudMargin), y0 + kHudTop};
}

QPointF VideoRecordingFlow::_resolveHudPositionClearOfArea(QPointF preferred, const VideoTargetSelection& selection) {
    const QRectF area = selection.logicalArea;
    const QSizeF hud(kHudSize);
    // With no area, or a HUD that does not overlap it, the preferred position stands.
    if (area.isEmpty() || !QRectF(preferred, hud).intersects(area)) return preferred;
    const QRectF display(selection.anchorOrigin, selection.anchorSize);
    const double x = preferred.x();
    // At the bottom of the display, then just above and just below the area, then beside it.
    const std::array<QPointF, 5> candidates{{
        {x, display.bottom() - kHudTop - hud.height()},
        {x, area.top() - kHudGap - hud.height()},
        {x, area.bottom() + kHudGap},
        {area.left() - kHudGap - hud.width(), preferred.y()},
        {area.right() + kHudGap, preferred.y()},
    }};
    // The first candidate that fits inside the display and stays off the area wins. For a 1920 by
    // 1080 display, a 440 by 52 HUD and an area ending at y = 1000, the bottom candidate at y =
    // 1010 is chosen.
    for (const QPointF& candidate : candidates) {
        const QRectF placed(candidate, hud);
        if (display.contains(placed) && !placed.intersects(area)) return candidate;
    }
    return preferred;
}

QCoro::Task<> VideoRecordingFlow::_showVideoRecordingHud(QPointF position) {
    QPointer<VideoRecordingFlow> self(this);
    // The start is reported before the resize, so the bloc's state already says HUD when the
    // surfaces refresh.
    _floating.add(FloatingButtonVideoRecordingStarted{position});
    QWidget* window = _body.window();
    window->setFixedSize(kHudSize);
    _body._refreshSurfaces();
    co_await async::delay(kHudSettleMs);
    if (!self) co_return;
    // The window is moved and shown only after kHudSettleMs, once it has its HUD size and surface.
    window->move(position.toPoint());
    window->show();
    window->raise();
}

void VideoRecordingFlow::_restoreVideoFloatingWindow(QPointF position) {
    QWidget* window = _body.window();
    const FloatingButtonState& state = _floating.state();
    // The panel's size for its edge: the state itself still says HUD at this point.
    window->setFixedSize(FloatingButtonBloc::_sizeForEdge(state.dockEdge).toSize());
    window->move(position.toPoint());
    window->show();
    window->raise();
    // The stop is reported only after the window has its panel size back. The runtime's HUD is
    // then hidden.
    _floating.add(FloatingButtonVideoRecordingStopped{position});
    _runtime.hideHud();
    _body._refreshSurfaces();
}

void VideoRecordingFlow::_restoreVideoOverlayWindow(const FloatingButtonState& state) {
    // The overlay's end is reported first, so the surfaces refreshed below show the panel.
    _floating.add(FloatingButtonVideoOverlayEnded{});
    QWidget* window = _body.window();
    window->setFixedSize(state.windowSize().toSize());
    window->move(state.position.toPoint());
    window->show();
    window->raise();
    _body._refreshSurfaces();
}

// --- stopping and pausing -----------------------------------------------------------------

QCoro::Task<> VideoRecordingFlow::_stopVideoRecording() {
    // While a pause command runs the runtime would give no result: the recording goes on
    // meanwhile, so the HUD stays rather than the panel coming back over a running ffmpeg.
    if (!_runtime.session() || _body._isVideoFlowBusy || _runtime.isBusy()) co_return;
    QPointer<VideoRecordingFlow> self(this);
    _setBusy(true);
    try {
        // The window goes back to where the runtime says the panel stood, or else to the bloc's
        // current position.
        const QPointF target = _runtime.restorePosition().value_or(_floating.state().position);
        // What the HUD showed at the stop, for support to set against the file.
        logEvent(QStringLiteral("video-stop elapsed-ms ") + QString::number(_runtime._currentElapsed()));
        const std::optional<VideoRecordingStopResult> result = co_await _runtime.stop();
        if (!self) co_return;
        _restoreVideoFloatingWindow(target);
        // An empty result, a missing file and a zero-byte file all count as not saved, and that
        // notice wins over the early-end notice.
        const bool saved = result && result->fileExists && result->fileSizeBytes > 0;
        // std::exchange reads the flag and clears it in one step, so the next recording starts
        // without it.
        const bool endedEarly = std::exchange(_recorderEndedEarly, false);
        if (!saved) {
            _showNotice(QStringLiteral("La grabación no pudo guardarse correctamente"));
        } else if (endedEarly) {
            // Not a plain success: the file ends where ffmpeg stopped, not where the user did.
            _showNotice(QStringLiteral("La grabación se interrumpió: se guardó lo grabado hasta ese momento"));
        } else {
            _showNotice(QStringLiteral("Video guardado en la carpeta activa"));
        }
    } catch (...) {
        if (!self) co_return;
        _showNotice(QStringLiteral("No se pudo detener la grabación: ") + describeFailure(std::current_exception()));
    }
    // The busy flag is cleared whether the stop succeeded or failed, as long as the flow still
    // exists.
    if (self) _setBusy(false);
}

QCoro::Task<> VideoRecordingFlow::_toggleVideoPause() {
    // A pause is ignored with no session or while a start or stop runs. A failure is only reported
    // as a notice.
    if (!_runtime.session() || _body._isVideoFlowBusy) co_return;
    QPointer<VideoRecordingFlow> self(this);
    try {
        co_await _runtime.togglePause();
    } catch (...) {
        if (!self) co_return;
        _showNotice(QStringLiteral("No se pudo cambiar pausa: ") + describeFailure(std::current_exception()));
    }
}

// --- telling the user -----------------------------------------------------------------------

void VideoRecordingFlow::_showNotice(const QString& text) {
    // The notice is shown over the window, then logged, then signalled, in that order.
    FloatingNotice::showNotice(_body.window(), text);
    logEvent(QStringLiteral("notice ") + text);
    Q_EMIT noticeShown(text);
}

QCoro::Task<> VideoRecordingFlow::_showStartFailure(QString failureText) {
    QPointer<VideoRecordingFlow> self(this);
    // The dialog deletes itself once closed. open() returns at once, so the flow then awaits
    // QDialog::finished.
    QPointer<VideoStartFailureDialog> dialog = new VideoStartFailureDialog(failureText, _body.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    logEvent(QStringLiteral("video-start-failure ") + failureText);
    Q_EMIT startFailureShown(failureText);
    co_await async::waitForAny(dialog.data(), -1, &QDialog::finished);
}

}  // namespace zentrova
