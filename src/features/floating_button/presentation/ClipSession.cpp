#include "features/floating_button/presentation/ClipSession.h"

#include "core/utils/Await.h"
#include "core/utils/Detached.h"
#include "core/utils/Diagnostics.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/ClipCaptureNamingDialog.h"
#include "features/floating_button/presentation/ClipSessionFinishedDialog.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/step_report/data/ClipStepRecorder.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zentrova {

namespace {
constexpr QSize kNamingDialogSize(560, 470);
constexpr QSize kFinishedDialogSize(460, 260);

bool isSuccess(const CaptureState& state) { return std::holds_alternative<CaptureSuccessViewer>(state); }

// The pointer in the display's own pixels, as the session's rectangle is: the toolkit counts
// logical units from each display's corner, which stays at its physical place.
QPointF physicalPointer() {
    const QPoint logical = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return logical;
    const QPointF corner = screen->geometry().topLeft();
    return corner + (QPointF(logical) - corner) * screen->devicePixelRatio();
}
}  // namespace

ClipSession::ClipSession(FloatingButtonBody& body, FloatingButtonBloc& floating, CaptureBloc& capture,
                         QObject* parent)
    : QObject(parent),
      _body(body),
      _floating(floating),
      _floatingAlive(&floating),
      _capture(capture),
      _pointer(physicalPointer) {}

ClipSession::~ClipSession() {
    // Going with the panel in the middle of a session: the state machine lives on, and must not
    // go on believing a session owns the window.
    if (_isClipSessionRunning && _floatingAlive && _floating.state().isClipSessionActive) {
        _floating.add(FloatingButtonClipSessionStopped{});
    }
}

void ClipSession::setInputForTesting(std::unique_ptr<platform::GlobalMouse> mouse,
                                     std::unique_ptr<platform::ContextMenus> menus) {
    _tracker.reset();
    _mouse = std::move(mouse);
    _menus = std::move(menus);
    _inputForTesting = _mouse && _menus;
}

void ClipSession::_ensureInput() {
    // The desktop's buttons are watched for the time of a session only: between sessions
    // nobody would read the presses, and the window system would keep them queued for us.
    if (!_mouse) _mouse = platform::createGlobalMouse();
    if (!_menus) _menus = platform::createContextMenus();
    _tracker = std::make_unique<ClipPointerTracker>(
        *_mouse, [this] { return _ownWindowUnderPointer(); }, _pointer);
}

void ClipSession::_dropInput() {
    _tracker.reset();
    if (_inputForTesting) return;
    _mouse.reset();
    _menus.reset();
}

bool ClipSession::_ownWindowUnderPointer() const {
    // The panel, a dialog of the session or the card of the last capture: a click there
    // answers that window and is never a capture click.
    const QWidget* under = QApplication::topLevelAt(QCursor::pos());
    return under && under->isVisible();
}

bool ClipSession::_sessionGoesOn() const {
    const FloatingButtonState& s = _floating.state();
    return s.captureMode == FloatingCaptureMode::clip && s.isClipSessionActive;
}

// --- the session ----------------------------------------------------------------------

QCoro::Task<> ClipSession::_runClipSession() {
    if (_isClipSessionRunning) co_return;
    QPointer<ClipSession> self(this);
    _isClipSessionRunning = true;
    _clipNamingSequence.reset();
    _sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _markClicks = false;
    _steps.clear();
    _projectName.clear();
    _lastPress.reset();
    _ensureInput();
    _floating.add(FloatingButtonClipSessionStarted{});
    bool hidWindow = false;
    Ending ending = Ending::silent;
    std::exception_ptr failure;
    try {
        const auto selection = co_await _body._requestRegionCaptureRect(_floating.state());
        if (!self) co_return;
        if (selection && selection->rect) {
            _rect = *selection->rect;
            if (selection->windowWasHidden) {
                hidWindow = true;
            } else {
                const bool hid = co_await _hideWindowForClipSession();
                if (!self) co_return;
                hidWindow = hid;
            }
            co_await _waitUntilMouseReleased();
            if (!self) co_return;
            // The presses that drew the rectangle and pressed the panel's button are done with.
            _tracker->discardPending();
            const Ending result = co_await _runSteps();
            if (!self) co_return;
            ending = result;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    _clipNamingSequence.reset();
    _isClipSessionRunning = false;
    if (_floating.state().isClipSessionActive) _floating.add(FloatingButtonClipSessionStopped{});
    const bool finishedDialog = !failure && ending == Ending::withFinishedDialog;
    // The finished dialog takes the window as it is and gives the panel back itself: shown
    // here first, the panel would flash up at its place just before.
    if (hidWindow && !finishedDialog && !_body.window()->isVisible()) _restorePanelWindow(true);
    _dropInput();
    bool wantsReport = false;
    if (finishedDialog) {
        try {
            wantsReport = co_await _showClipSessionFinishedDialog();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
    }
    if (wantsReport && !failure) {
        // The report reads the steps' files: the last ones may still be on their way.
        for (int waited = 0; _recordsInFlight > 0 && waited < kRecordsWaitMs; waited += 20) {
            co_await async::delay(20);
            if (!self) co_return;
        }
        const std::vector<ClipStep> steps = _steps;
        const QString projectName = _projectName;
        Q_EMIT ended();
        if (self) Q_EMIT reportRequested(steps, projectName);
    } else {
        Q_EMIT ended();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<ClipSession::Ending> ClipSession::_runSteps() {
    QPointer<ClipSession> self(this);
    while (true) {
        if (!_sessionGoesOn()) co_return Ending::silent;
        std::optional<QString> fileName;
        std::optional<ClipCaptureNamingDecision> decision;
        if (!_clipNamingSequence) {
            const auto answer = co_await _showClipNamingDialog();
            if (!self) co_return Ending::silent;
            if (!answer) {
                _floating.add(FloatingButtonClipSessionStopped{});
                co_return Ending::silent;
            }
            decision = answer;
            _markClicks = decision->markClicks;
            const QString name = decision->fileName().trimmed();
            if (!name.isEmpty()) fileName = name;
            co_await _prepareForClipPointerCapture();
            if (!self) co_return Ending::silent;
        } else {
            fileName = _clipNamingSequence->consumeCurrentName();
        }

        const auto action = co_await _waitForClipPointerAction();
        if (!self || !action) co_return Ending::silent;
        if (*action == PointerAction::stop) {
            // Only a right click can have opened a menu: a session ended from the panel or
            // by a change of mode leaves the application under the pointer alone.
            if (_endedByRightClick) {
                co_await _dismissWindowsContextMenuAfterClipStop();
                if (!self) co_return Ending::silent;
            }
            _floating.add(FloatingButtonClipSessionStopped{});
            co_return Ending::withFinishedDialog;
        }

        // A capture with no project to file it in would never start: the session ends here
        // instead of waiting out the capture's deadline.
        if (_floating.state().projects.empty()) {
            writeDiagnostic(QStringLiteral("Sesion clip terminada: no hay proyecto activo para la captura"));
            _floating.add(FloatingButtonClipSessionStopped{});
            co_return Ending::silent;
        }
        const auto result = co_await _waitForClipCaptureResult(fileName);
        if (!self) co_return Ending::silent;
        if (!result && _tracker->pendingRightPresses() > 0) {
            // The right click that gave up on the capture may have opened a menu as well.
            _tracker->discardPending();
            co_await _dismissWindowsContextMenuAfterClipStop();
            if (!self) co_return Ending::silent;
        }
        if (!result || !isSuccess(*result)) {
            _floating.add(FloatingButtonClipSessionStopped{});
            co_return Ending::silent;
        }
        // Kept on the side: the next click is watched for while its files are written.
        runDetached(_recordStep(std::get<CaptureSuccessViewer>(*result).capture), "ClipSession::_recordStep");
        if (decision && decision->usePattern) {
            _clipNamingSequence =
                ClipNamingSequence::fromBaseAndSeed(decision->baseName, decision->effectiveSequenceSeed());
        }
        co_await _waitUntilMouseReleased();
        if (!self) co_return Ending::silent;
    }
}

// --- the mouse ------------------------------------------------------------------------

QCoro::Task<std::optional<ClipSession::PointerAction>> ClipSession::_waitForClipPointerAction() {
    QPointer<ClipSession> self(this);
    _endedByRightClick = false;
    _menus->noteOpenMenus();
    _tracker->poll();
    // A button already held counts only once it has been released and pressed again; a
    // click made and finished while the last capture was being written is still to come.
    if (_tracker->leftDown()) _tracker->discardPendingLeft();
    if (_tracker->rightDown()) _tracker->discardPendingRight();
    while (true) {
        if (!_sessionGoesOn()) co_return PointerAction::stop;
        if (_tracker->pendingRightPresses() > 0) {
            _menus->noteClickPosition();
            _tracker->discardPending();
            _endedByRightClick = true;
            co_return PointerAction::stop;
        }
        if (_tracker->pendingLeftPresses() > 0 && !_tracker->leftDown()) {
            _lastPress = _tracker->takeLeftPress();
            // The application under the pointer draws what the click changed. The mouse is
            // still watched meanwhile: a click made now keeps the place it was made at.
            for (QDeadlineTimer settle(kAfterClickMs); !settle.hasExpired();) {
                co_await async::delay(static_cast<int>(std::min<qint64>(kClickPollMs, settle.remainingTime())));
                if (!self) co_return std::nullopt;
                _tracker->poll();
            }
            co_return PointerAction::capture;
        }
        co_await async::delay(kClickPollMs);
        if (!self) co_return std::nullopt;
        _tracker->poll();
    }
}

QCoro::Task<std::optional<CaptureState>> ClipSession::_waitForClipCaptureResult(std::optional<QString> fileName) {
    QPointer<ClipSession> self(this);
    // The machine's changes are followed from before the request, not only at each look: a
    // capture may start and end between two looks, or even within the request itself.
    auto seen = std::make_shared<std::optional<CaptureState>>();
    auto inProgress = std::make_shared<bool>(false);
    const QMetaObject::Connection watch = connect(&_capture, &BlocBase::stateChanged, this, [this, seen, inProgress] {
        const CaptureState& state = _capture.state();
        if (std::holds_alternative<CaptureInProgress>(state)) {
            *inProgress = true;
        } else if (*inProgress && !*seen) {
            *seen = state;
        }
    });
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    _capture.add(CaptureResetRequested{});
    _floating.add(FloatingButtonCaptureRequested{
        .region = _rect, .fileName = fileName, .windowHiddenByCaller = true, .restoreWindow = false});
    const QDeadlineTimer deadline(kCaptureDeadlineMs);
    std::optional<CaptureState> result;
    while (true) {
        if (!_sessionGoesOn()) break;
        _tracker->poll();
        // The user gives up on the capture under way.
        if (_tracker->pendingRightPresses() > 0) {
            _menus->noteClickPosition();
            break;
        }
        if (*seen) {
            result = *seen;
            break;
        }
        if (deadline.hasExpired()) {
            result = _capture.state();
            break;
        }
        co_await async::delay(kCapturePollMs);
        if (!self) co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<> ClipSession::_waitUntilMouseReleased() {
    QPointer<ClipSession> self(this);
    _tracker->poll();
    for (int i = 0; i < kReleasePolls && (_tracker->leftDown() || _tracker->rightDown()); ++i) {
        co_await async::delay(kReleasePollMs);
        if (!self) co_return;
        _tracker->poll();
    }
}

QCoro::Task<> ClipSession::_dismissWindowsContextMenuAfterClipStop() {
    QPointer<ClipSession> self(this);
    co_await _waitUntilMouseReleased();
    if (!self) co_return;
    for (const int wait : {40, 120, 220}) {
        co_await async::delay(wait);
        if (!self) co_return;
        try {
            _menus->dismissOpenedSinceNote();
        } catch (...) {
        }
    }
}

// --- the window -----------------------------------------------------------------------

QCoro::Task<bool> ClipSession::_hideWindowForClipSession() {
    QPointer<ClipSession> self(this);
    QWidget* window = _body.window();
    if (!window->isVisible()) co_return false;
    window->hide();
    co_await async::delay(kHideWaitMs);
    co_return true;
}

QCoro::Task<> ClipSession::_prepareForClipPointerCapture() {
    QPointer<ClipSession> self(this);
    // The window gives the focus back to the application the user is about to click in.
    if (QWidget* window = _body.window(); window->isVisible()) {
        window->clearFocus();
        window->hide();
    }
    co_await async::delay(kPrepareWaitMs);
    if (!self) co_return;
    co_await _waitUntilMouseReleased();
    if (!self) co_return;
    // The clicks that answered the dialog are not capture clicks.
    _tracker->discardPending();
}

void ClipSession::_showWindowAsDialog(QSize size, bool activate) {
    QWidget* window = _body.window();
    window->setFixedSize(size);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window->show();
    window->raise();
    if (activate) window->activateWindow();
}

void ClipSession::_restorePanelWindow(bool show) {
    _body._restorePanelGeometry(_floating.state());
    if (show) {
        QWidget* window = _body.window();
        window->show();  // without taking the focus: the window never asks for it when shown
        window->raise();
    }
}

QCoro::Task<std::optional<ClipCaptureNamingDecision>> ClipSession::_showClipNamingDialog() {
    QPointer<ClipSession> self(this);
    QPointer<FloatingButtonBody> body(&_body);
    auto answer = std::make_shared<std::optional<ClipCaptureNamingDecision>>();
    auto answered = std::make_shared<bool>(false);
    QPointer<ClipCaptureNamingDialog> dialog;
    const auto restore = [this, body, &dialog] {
        if (dialog) dialog->deleteLater();
        if (!body) return;
        _body._restorePanelGeometry(_floating.state());
        _body.window()->hide();
        _body._setShowClipNamingTransition(false);
    };
    try {
        _body._setShowClipNamingTransition(true);
        dialog = new ClipCaptureNamingDialog(&_body);
        dialog->setMarkClicks(_markClicks);
        connect(dialog, &ClipCaptureNamingDialog::finished, this,
                [answer, answered](std::optional<ClipCaptureNamingDecision> decision) {
                    *answer = std::move(decision);
                    *answered = true;
                });
        dialog->setGeometry(_body.rect());
        _showWindowAsDialog(kNamingDialogSize, true);
        dialog->setGeometry(_body.rect());
        dialog->show();  // the base name takes the focus
        dialog->raise();
        Q_EMIT namingDialogShown();
        // Window systems give the focus to a window only once it is mapped.
        co_await async::delay(60);
        if (self && body && _body.window()->isVisible()) _body.window()->activateWindow();
        // The answer may already be there: the wait would then never end.
        if (self && dialog && !*answered) {
            const int outcome = co_await async::waitForAny(dialog.data(), -1, &ClipCaptureNamingDialog::finished);
            Q_UNUSED(outcome);
        }
    } catch (...) {
        if (self) restore();
        throw;
    }
    if (!self) co_return std::nullopt;
    restore();
    co_return *answer;
}

QCoro::Task<> ClipSession::_recordStep(CaptureEntity capture) {
    const std::optional<ClipPointerTracker::Press> press = std::exchange(_lastPress, std::nullopt);
    ClipStep step;
    step.sessionId = _sessionId;
    step.number = static_cast<int>(_steps.size()) + 1;
    step.imagePath = capture.path;
    step.clickedAt = press ? press->when : capture.timestamp;
    _projectName = capture.projectName;
    // The click in the capture's own pixels: the rectangle and the pointer are in the
    // display's pixels, and the capture is the rectangle's picture (scaled, should a grab
    // ever give it at another size).
    const QSize pixels = QImageReader(capture.path).size();
    step.imageSize = pixels;
    if (press && pixels.isValid() && _rect.width() > 0 && _rect.height() > 0) {
        const QPointF inRect = press->at - _rect.topLeft();
        step.click = QPoint(static_cast<int>(std::floor(inRect.x() * pixels.width() / _rect.width())),
                            static_cast<int>(std::floor(inRect.y() * pixels.height() / _rect.height())));
    } else {
        step.click = QPoint(-1, -1);  // not known: outside every capture
    }
    _steps.push_back(step);
    if (!_stepRecorder) co_return;
    QPointer<ClipSession> self(this);
    ClipStepRecorder* recorder = _stepRecorder;
    const bool mark = _markClicks;
    ++_recordsInFlight;
    // One step at a time: each adds to the same session file.
    async::TurnQueue::Turn turn = co_await _records.next();
    if (!self || !turn) co_return;
    try {
        co_await recorder->record(step, capture.projectName, mark);
    } catch (const std::exception& e) {
        // The capture itself is saved: the session goes on without this step's record.
        writeDiagnostic(QStringLiteral("Sesion clip: no se pudo guardar el paso %1: %2")
                            .arg(step.number)
                            .arg(QString::fromUtf8(e.what())));
    }
    if (self) --_recordsInFlight;
}

QCoro::Task<bool> ClipSession::_showClipSessionFinishedDialog() {
    QPointer<ClipSession> self(this);
    QPointer<FloatingButtonBody> body(&_body);
    QPointer<ClipSessionFinishedDialog> dialog;
    auto wants = std::make_shared<bool>(false);
    const auto restore = [this, body, &dialog] {
        if (dialog) dialog->deleteLater();
        if (!body) return;
        _body._setShowClipNamingTransition(false);
        _restorePanelWindow(true);
    };
    try {
        _body._setShowClipNamingTransition(true);
        dialog = new ClipSessionFinishedDialog(&_body);
        dialog->setAutoCloseDelay(_finishedDialogCloseDelayMs);
        dialog->setReportAvailable(!_steps.empty());
        connect(dialog, &ClipSessionFinishedDialog::reportRequested, this, [wants] { *wants = true; });
        _showWindowAsDialog(kFinishedDialogSize, false);
        dialog->setGeometry(_body.rect());
        dialog->show();
        dialog->raise();
        Q_EMIT finishedDialogShown();
        const int outcome = co_await async::waitForAny(dialog.data(), -1, &ClipSessionFinishedDialog::closed);
        Q_UNUSED(outcome);
    } catch (...) {
        if (self) restore();
        throw;
    }
    if (!self) co_return false;
    restore();
    co_return *wants;
}

}  // namespace zentrova
