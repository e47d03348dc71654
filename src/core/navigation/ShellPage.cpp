#include "core/navigation/ShellPage.h"

#include "core/navigation/DockImpactLayer.h"
#include "core/navigation/FloatingShellGeometry.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/capture/presentation/CaptureThumbnailOverlay.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "platform/WindowVisibility.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace zentrova {

ShellPage::ShellPage(FloatingButtonBloc& floating, CaptureBloc& capture, QWidget* parent)
    : ShellPage(floating, capture, nullptr, nullptr, parent) {}

ShellPage::ShellPage(FloatingButtonBloc& floating, CaptureBloc& capture, VideoRecordingRuntimeService* videoRuntime,
                     VideoRecordingService* recorder, QWidget* parent)
    : QWidget(parent), _floating(floating), _capture(capture), _videoRuntime(videoRuntime), _lastState(floating.state()) {
    setObjectName(QStringLiteral("shellPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    _body = new FloatingButtonBody(floating, &capture, videoRuntime, recorder, this);
    _body->setState(_lastState);
    _impactLayer = new DockImpactLayer(this);

    _hoverCollapseTimer.setSingleShot(true);
    _hoverCollapseTimer.setInterval(kCollapseDelayMs);
    connect(&_hoverCollapseTimer, &QTimer::timeout, this, [this] {
        // A leave reported late, after the pointer came back, collapses nothing.
        if (!_isDragging && _isHoverExpanded && !_pointerOverWindow()) _setHoverExpandedNow(false);
    });
    _pointerWatch.setInterval(kPointerWatchIntervalMs);
    connect(&_pointerWatch, &QTimer::timeout, this, [this] {
        if (++_pointerWatchTicks > kPointerWatchTicks || _isDragging) {
            _pointerWatch.stop();
            return;
        }
        if (!_isHoverExpanded && _pointerOverWindow()) {
            _pointerWatch.stop();
            _setHoverExpanded(true);
        }
    });
    _impactController.setStartValue(0.0);
    _impactController.setEndValue(1.0);
    _impactController.setDuration(kImpactDurationMs);
    connect(&_impactController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _impactLayer->setImpact(_impactEdge, v.toDouble()); });
    connect(&_impactController, &QVariantAnimation::finished, this, [this] {
        _impactEdge.reset();
        _impactLayer->setImpact(std::nullopt, 0);
    });

    connect(_body, &FloatingButtonBody::dragStarted, this, &ShellPage::_handleWindowDragStarted);
    connect(_body, &FloatingButtonBody::dragMoved, this, &ShellPage::_handleWindowDragged);
    connect(_body, &FloatingButtonBody::dragFinished, this, &ShellPage::_finalizeWindowDrag);

    connect(&_floating, &BlocBase::stateChanged, this, [this] {
        const FloatingButtonState& next = _floating.state();
        const bool moved = next.position != _lastState.position || next.dockEdge != _lastState.dockEdge;
        const bool handedBack = !_windowHandedOver() && (_lastState.isClipSessionActive || _lastState.isRegionSelecting ||
                                                         _lastState.isVideoOverlayActive || _lastState.isVideoRecordingHud);
        _lastState = next;
        if (_thumbnail) _thumbnail->setSuppressed(next.isClipSessionActive);
        // The owner put the window back at the docked position.
        if (handedBack) _collapseHoverExpansion();
        _body->setState(next);
        if (!moved) return;
        if (_windowHandedOver()) {
            _collapseHoverExpansion();
        } else {
            _applyWindowGeometry(next);
        }
    });
    connect(&_capture, &BlocBase::stateChanged, this, [this] {
        const bool capturing = std::holds_alternative<CaptureInProgress>(_capture.state());
        if (capturing && !_lastCapturing) _collapseHoverExpansion();
        // A capture never shows the panel, even where the window system is slow to hide it.
        _body->setVisible(!capturing);
        _lastCapturing = capturing;
    });
    _capture.setWindow(this);
    _thumbnail = new CaptureThumbnailOverlay(_capture, _window());
    _thumbnail->installEventFilter(this);

    // The window reports focus changes and restores, after which it is raised again.
    if (QWidget* top = _window()) top->installEventFilter(this);
    // Where the window system puts a new window is its own choice; starting at the top
    // centre of the primary display makes the panel dock at the top.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && _window() != this) {
        const QRect area = primary->availableGeometry();
        _window()->move(area.center().x() - _lastState.windowSize().toSize().width() / 2, area.top());
    }
    QTimer::singleShot(0, this, [this] {
        _syncDockingWithCurrentDisplay();
        _scheduleTopmostRefresh();
    });
}

ShellPage::~ShellPage() {
    // The state machines outlive the page, and the body (a child, deleted after this) may still
    // end a clip session on its way out: nothing of the page may hear of it.
    disconnect(&_floating, nullptr, this, nullptr);
    disconnect(&_capture, nullptr, this, nullptr);
    if (_videoRuntime) disconnect(_videoRuntime, nullptr, this, nullptr);
    ++_topmostRefreshGeneration;
    delete _thumbnail;
    _thumbnail = nullptr;
    _capture.setWindow(nullptr);
}

bool ShellPage::isVisible() { return _window()->isVisible(); }
void ShellPage::hide() { _window()->hide(); }
void ShellPage::show() {
    _window()->show();
    _scheduleTopmostRefresh();
}

qint64 ShellPage::msSinceHidden() {
    if (_window()->isVisible() || (_thumbnail && _thumbnail->isVisible()) || !_hiddenSince.isValid()) return -1;
    return _hiddenSince.elapsed();
}

bool ShellPage::shownOnScreen() {
    QWidget* window = _window();
    if (!window->testAttribute(Qt::WA_WState_Created)) return false;
    return platform::windowShownOnScreen(static_cast<std::uintptr_t>(window->winId()));
}

void ShellPage::resizeEvent(QResizeEvent*) {
    _body->setGeometry(rect());
    _impactLayer->setGeometry(rect());
    _impactLayer->raise();
}

void ShellPage::enterEvent(QEnterEvent*) {
    _pointerWatch.stop();
    _setHoverExpanded(true);
}
void ShellPage::leaveEvent(QEvent*) { _setHoverExpanded(false); }

bool ShellPage::eventFilter(QObject* watched, QEvent* event) {
    // The settle time before a grab runs from the last of our windows to go: the panel, or
    // the card of the previous capture, which a new capture takes away.
    if (watched == _thumbnail && event->type() == QEvent::Hide) _hiddenSince.start();
    if (watched == _window()) {
        switch (event->type()) {
        case QEvent::Hide: _hiddenSince.start(); break;
        case QEvent::Show: _hiddenSince.invalidate(); break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Resize:
        case QEvent::WindowStateChange: _scheduleTopmostRefresh(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ShellPage::_windowHandedOver() const {
    const FloatingButtonState& s = _floating.state();
    // The finished dialog of a clip session stays after the session itself has ended.
    return s.isClipSessionActive || s.isRegionSelecting || s.isVideoOverlayActive || s.isVideoRecordingHud ||
           _recordingOwnsWindow() || _body->showsClipNamingTransition();
}

bool ShellPage::_recordingOwnsWindow() const {
    return _videoRuntime && (_videoRuntime->session() || _videoRuntime->isHudVisible());
}

void ShellPage::_handleWindowDragStarted() {
    _hoverCollapseTimer.stop();
    _clearImpactVisual();
    _isDragging = true;
    _isHoverExpanded = true;
}

void ShellPage::_handleWindowDragged(QPoint topLeft) {
    if (!_isDragging || _floating.state().isVideoRecordingHud || _recordingOwnsWindow()) return;
    _window()->move(topLeft);
}

void ShellPage::_applyWindowGeometry(const FloatingButtonState& state) {
    if (state.isVideoRecordingHud || _recordingOwnsWindow()) return;
    QWidget* window = _window();
    const QSize size = state.windowSize().toSize();
    window->setFixedSize(size);
    window->move(FloatingShellGeometry::_effectiveWindowPosition(state, _isHoverExpanded).toPoint());
    if (!window->isVisible()) window->show();  // the window never takes the focus (Qt::WA_ShowWithoutActivating)
    _ensureFloatingWindowPriority();
}

void ShellPage::_syncDockingWithCurrentDisplay() {
    const FloatingButtonState& s = _floating.state();
    if (s.isVideoRecordingHud || s.isRegionSelecting || s.isVideoOverlayActive || _recordingOwnsWindow()) return;
    const QPoint position = _window()->pos();
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRectF fallback = primary ? QRectF(primary->availableGeometry()) : QRectF(0, 0, 1920, 1080);
    const QRectF bounds =
        FloatingShellGeometry::_resolveDisplayBoundsForPosition(position, platform::enumerateDisplays(), fallback);
    _floating.add(FloatingButtonDragged{position, bounds});
}

void ShellPage::_finalizeWindowDrag() {
    if (_floating.state().isVideoRecordingHud || _recordingOwnsWindow()) {
        _isDragging = false;
        _isHoverExpanded = false;
        return;
    }
    // The state machine docks the position at once, so its state already holds the edge.
    _syncDockingWithCurrentDisplay();
    const FloatingDockEdge edge = _floating.state().dockEdge;
    _isDragging = false;
    _isHoverExpanded = false;
    _applyWindowGeometry(_floating.state());
    _triggerDockImpact(edge);
    _watchPointerAfterDrop();
}

void ShellPage::_watchPointerAfterDrop() {
    _pointerWatchTicks = 0;
    _pointerWatch.start();
}

bool ShellPage::_pointerOverWindow() const {
    const QWidget* window = _window();
    return window->isVisible() && window->frameGeometry().contains(QCursor::pos());
}

void ShellPage::_setHoverExpanded(bool value) {
    // While a dialog of the panel is open (the folder picker) the panel holds still under it.
    if (_isDragging || _windowHandedOver() || QApplication::activeModalWidget()) return;
    if (value) {
        _hoverCollapseTimer.stop();
        if (_impactEdge) _clearImpactVisual();
        if (!_isHoverExpanded) _setHoverExpandedNow(true);
        return;
    }
    _hoverCollapseTimer.start();
}

void ShellPage::_setHoverExpandedNow(bool value) {
    if (_isHoverExpanded == value || _isDragging || _floating.state().isVideoRecordingHud || _recordingOwnsWindow()) {
        return;
    }
    _isHoverExpanded = value;
    _applyWindowGeometry(_floating.state());
    if (!value) _triggerDockImpact(_floating.state().dockEdge);
}

void ShellPage::_collapseHoverExpansion() {
    _hoverCollapseTimer.stop();
    _isHoverExpanded = false;  // the window itself is moved by the next geometry
}

void ShellPage::_scheduleTopmostRefresh() {
    // Window systems drop "stay on top" at times (focus changes, restores): it is asserted
    // again at once, after 140 ms and after 420 ms more, unless a newer refresh began.
    const int generation = ++_topmostRefreshGeneration;
    for (int delay : {0, 140, 560}) {
        QTimer::singleShot(delay, this, [this, generation] {
            if (_topmostRefreshGeneration == generation) _ensureFloatingWindowPriority();
        });
    }
}

void ShellPage::_ensureFloatingWindowPriority() {
    if (_windowHandedOver() || QApplication::activeModalWidget()) return;
    QWidget* window = _window();
    if (!window->isVisible()) return;
    // Raising keeps the window above others without taking the focus from them.
    window->raise();
}

void ShellPage::_triggerDockImpact(FloatingDockEdge edge) {
    if (_shouldReduceMotion()) {
        _clearImpactVisual();
        return;
    }
    _impactController.stop();
    _impactEdge = edge;
    _impactLayer->setImpact(edge, 0.001);
    _impactController.start();
}

void ShellPage::_clearImpactVisual() {
    _impactController.stop();
    if (_impactEdge) {
        _impactEdge.reset();
        _impactLayer->setImpact(std::nullopt, 0);
    }
}

bool ShellPage::_shouldReduceMotion() {
    // Qt reports no "reduce motion" setting on this platform; an environment switch lets
    // users and tests turn the effect off.
    return qEnvironmentVariableIntValue("ZENTROVA_REDUCE_MOTION") == 1;
}

}  // namespace zentrova
