/*
 * Builds the floating panel's widget: a row or column of icon buttons (viewer, three quick project
 * slots, capture, four capture modes, power) that mirrors the FloatingButtonBloc state passed to
 * setState, and turns taps into bloc events or detached coroutine flows. The same window also
 * hosts full-window surfaces (video target choice, region overlay, countdown, recording HUD), and
 * _refreshSurfaces shows at most one of them by priority, with the buttons visible only when none
 * is up. Presses on the body or on any button go through _beginPress, _continuePress and
 * _endPress, so pointer travel past a threshold emits drag signals instead of clicking. Region and
 * video target requests are awaited: a pending flag is set, the surface reports through a
 * _complete method that keeps only the first result and emits a completion signal the waiting
 * coroutine resumes on. Each coroutine holds a QPointer to the widget and returns after an await
 * if the widget is gone.
 */
#include "features/floating_button/presentation/FloatingButtonBody.h"

#include "core/navigation/AppRouter.h"
#include "core/utils/Await.h"
#include "core/utils/Detached.h"
#include "core/utils/EventLog.h"
#include "features/floating_button/presentation/ClipSession.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/PanelButton.h"
#include "features/floating_button/presentation/VideoRecordingFlow.h"
#include "core/navigation/FloatingShellGeometry.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/di/ServiceRegistry.h"
#include "features/projects/domain/ProjectPaths.h"
#include "features/step_report/data/ClipStepRecorder.h"
#include "features/step_report/presentation/StepReportFlow.h"
#include "features/video/presentation/VideoCountdownSurface.h"
#include "features/video/presentation/VideoRecordingHud.h"
#include "features/video/presentation/VideoTargetSelectionSurface.h"
#include "platform/Displays.h"
#include "platform/WindowInput.h"

#include <QBoxLayout>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QFileInfo>
#include <QWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace zentrova {

namespace {
// Pointer travel before a press becomes a drag, so that a click stays a click.
constexpr int kDragThreshold = 4;
// Sizes in pixels of the ordinary buttons and of the larger capture button, and the gap _layOut
// leaves between buttons.
constexpr int kButton = 42;
constexpr int kCaptureButton = 56;
constexpr int kSpacing = 8;
// How long a folder just picked may take to become a project before the capture gives up.
constexpr int kProjectWaitMs = 3000;

// The project the panel captures into and the one it holds as the default, each time either
// changes: support sees through them whether the panel followed a change made elsewhere.
void logProjectChanges(const FloatingButtonState& before, const FloatingButtonState& after) {
    // Finds the first project flagged isDefault; the pointer points into that state's list and is
    // only used while that state is in scope.
    const auto defaultOf = [](const FloatingButtonState& s) -> const ProjectEntity* {
        const auto found = std::find_if(s.projects.begin(), s.projects.end(), [](const auto& p) { return p.isDefault; });
        return found != s.projects.end() ? &*found : nullptr;
    };
    const auto activeOf = [](const FloatingButtonState& s) { return s.activeProject ? &*s.activeProject : nullptr; };
    const auto idOf = [](const ProjectEntity* p) { return p ? p->id : QString(); };
    const auto nameOf = [](const ProjectEntity* p) { return p ? p->name : QString(); };
    // Ids are compared, not whole entities, so renaming the same project logs nothing; going from
    // no project to one compares an empty id with the new one and logs.
    if (idOf(activeOf(before)) != idOf(activeOf(after))) {
        logEvent(QStringLiteral("floating-active-project ") + nameOf(activeOf(after)));
    }
    if (idOf(defaultOf(before)) != idOf(defaultOf(after))) {
        logEvent(QStringLiteral("floating-default-project ") + nameOf(defaultOf(after)));
    }
}

// "Crear informe" after a session: its captures, in the order they were taken, into a report
// in their project's folder.
QCoro::Task<> reportOfSteps(std::vector<ClipStep> steps, QString projectName) {
    // An empty session makes no report; reading steps.front() below depends on this return.
    if (steps.empty()) co_return;
    StepReportFlow::Request request;
    for (const ClipStep& step : steps) request.imagePaths << step.imagePath;
    request.projectName = std::move(projectName);
    // The report goes into the directory of the first capture's image, whichever project the later
    // ones came from.
    request.projectFolder = QFileInfo(steps.front().imagePath).absolutePath();
    // The steps are moved only after their image paths and the folder have been read from them;
    // moving first would leave nothing to read.
    request.knownSteps = std::move(steps);
    (void)co_await StepReportFlow::run(nullptr, std::move(request));
}

}  // namespace

// Without a CaptureBloc this panel has no clip session, and without the video services no video
// flow.
FloatingButtonBody::FloatingButtonBody(FloatingButtonBloc& floating, QWidget* parent)
    : FloatingButtonBody(floating, nullptr, parent) {}

FloatingButtonBody::FloatingButtonBody(FloatingButtonBloc& floating, CaptureBloc* capture, QWidget* parent)
    : FloatingButtonBody(floating, capture, nullptr, nullptr, parent) {}

FloatingButtonBody::FloatingButtonBody(FloatingButtonBloc& floating, CaptureBloc* capture,
                                       VideoRecordingRuntimeService* videoRuntime, VideoRecordingService* recorder,
                                       QWidget* parent)
    : QWidget(parent), _floating(floating), _state(floating.state()), _videoRuntime(videoRuntime) {
    // The clip session exists only with a CaptureBloc and is owned by this widget as its Qt
    // parent.
    if (capture) _clipSession = new ClipSession(*this, floating, *capture, this);
    if (_clipSession && videoRuntime) {
        // The running program's panel (the one with every service): its sessions keep their
        // steps for reports, and "Crear informe" makes one.
        ServiceRegistry& registry = ServiceRegistry::instance();
        // A session without a registered recorder still runs, it just keeps no steps for a report.
        if (registry.isRegistered<ClipStepRecorder>()) _clipSession->setStepRecorder(&registry.get<ClipStepRecorder>());
        connect(_clipSession, &ClipSession::reportRequested, this,
                [](const std::vector<ClipStep>& steps, const QString& projectName) {
                    // The report runs detached, so the signal handler returns at once and the
                    // session is not held up by the report flow.
                    runDetached(reportOfSteps(steps, projectName), "ClipSession.report");
                });
    }
    // The video flow needs both services; without it, video-mode capture taps and the HUD's pause
    // and stop buttons do nothing.
    if (videoRuntime && recorder) _videoFlow = new VideoRecordingFlow(*this, floating, *videoRuntime, *recorder, this);
    setObjectName(QStringLiteral("floatingButtonBody"));
    // Logged against an empty state, so the first active and default project are always recorded
    // when present.
    logProjectChanges(FloatingButtonState{}, _state);
    setAttribute(Qt::WA_TranslucentBackground);
    using Icon = PanelButton::Icon;
    _viewer = new PanelButton(Icon::viewer, kButton, this);
    connect(_viewer, &QAbstractButton::clicked, this, [] { runDetached(AppRouter::openViewer(std::nullopt), "openViewer"); });
    for (int i = 0; i < 3; ++i) {
        _slots[i] = new PanelButton(Icon::none, kButton, this);
        connect(_slots[i], &QAbstractButton::clicked, this, [this, i] {
            // The slot is resolved from _state at click time, so it follows the latest setState; a
            // slot whose id matches no project does nothing.
            if (const auto project = _resolveQuickProjectSlots(_state)[i]) {
                _floating.add(FloatingButtonProjectChanged{*project});
            }
        });
        connect(_slots[i], &PanelButton::secondaryClicked, this, [this, i] {
            // The coroutine lambda only awaits the picker and drops its bool result, which matters
            // only to _ensureEffectiveCaptureState.
            runDetached([](FloatingButtonBody* body, int slot) -> QCoro::Task<> {
                co_await body->_pickFolderForSlot(slot);
            }(this, i), "_pickFolderForSlot");
        });
    }
    _capture = new PanelButton(Icon::camera, kCaptureButton, this);
    _capture->setObjectName(QStringLiteral("floatingCaptureButton"));  // for tests and UI automation
    connect(_capture, &QAbstractButton::clicked, this, [this] { runDetached(_handleCaptureTap(), "_handleCaptureTap"); });
    // This order fixes the order of _modes, which the order array in _refresh and its use of
    // _modes[2] for clip both rely on.
    const std::array<std::pair<Icon, FloatingCaptureMode>, 4> modes{
        {{Icon::screen, FloatingCaptureMode::screen},
         {Icon::region, FloatingCaptureMode::region},
         {Icon::clip, FloatingCaptureMode::clip},
         {Icon::video, FloatingCaptureMode::video}}};
    for (size_t i = 0; i < modes.size(); ++i) {
        _modes[i] = new PanelButton(modes[i].first, kButton, this);
        const FloatingCaptureMode mode = modes[i].second;
        connect(_modes[i], &QAbstractButton::clicked, this, [this, mode] { _handleModeTap(mode); });
    }
    _power = new PanelButton(Icon::power, kButton, this);
    connect(_power, &QAbstractButton::clicked, this, [this] { runDetached(_handleSystemCloseTap(), "_handleSystemCloseTap"); });
    // The panel shows icons only: screen readers and UI automation find the buttons by these
    // names (the quick slots' and the capture button's follow the state, in _refresh).
    _viewer->setAccessibleName(QStringLiteral("Abrir visor"));
    const std::array<QString, 4> modeNames{QStringLiteral("Modo pantalla"), QStringLiteral("Modo región"),
                                           QStringLiteral("Modo clip"), QStringLiteral("Modo video")};
    for (size_t i = 0; i < modeNames.size(); ++i) _modes[i]->setAccessibleName(modeNames[i]);
    _power->setAccessibleName(QStringLiteral("Cerrar Zentrova"));
    // Each PanelButton present here gets this widget as its event filter, so a drag that starts on
    // a button moves the window.
    for (QWidget* button : findChildren<PanelButton*>()) button->installEventFilter(this);
    // Every surface starts hidden; _refreshSurfaces alone decides which one shows.
    _regionSurface = new RegionSelectionSurface(this);
    _regionSurface->hide();
    connect(_regionSurface, &RegionSelectionSurface::finished, this, &FloatingButtonBody::_completeRegionSelection);
    _videoTargetSurface = new VideoTargetSelectionSurface(this);
    _videoTargetSurface->hide();
    connect(_videoTargetSurface, &VideoTargetSelectionSurface::chosen, this,
            &FloatingButtonBody::_completeVideoTargetSelection);
    _countdownSurface = new VideoCountdownSurface(this);
    _countdownSurface->hide();
    _hud = new VideoRecordingHud(this);
    _hud->hide();
    // Pause and stop are wired only when a video flow exists; otherwise the HUD buttons emit into
    // nothing.
    if (_videoFlow) {
        connect(_hud, &VideoRecordingHud::pauseClicked, this,
                [this] { runDetached(_videoFlow->_toggleVideoPause(), "_toggleVideoPause"); });
        connect(_hud, &VideoRecordingHud::stopClicked, this,
                [this] { runDetached(_videoFlow->_stopVideoRecording(), "_stopVideoRecording"); });
    }
    if (_videoRuntime) {
        // Runtime changes (a session starting or ending, elapsed time, pause) re-evaluate both the
        // buttons and which surface is on top.
        connect(_videoRuntime, &VideoRecordingRuntimeService::changed, this, [this] {
            _refresh();
            _refreshSurfaces();
        });
    }
    // The layout is built before the first refresh so the buttons already sit in it when their
    // state is applied.
    _layOut();
    _refresh();
    _refreshSurfaces();
}

FloatingButtonBody::~FloatingButtonBody() {
    // Requests still waiting end with no result, so that the flows waiting on them end.
    if (_regionPending) _completeRegionSelection({});
    // Each completion ignores calls once a result is stored, so this only reaches a request still
    // without an answer.
    if (_videoTargetPending) _completeVideoTargetSelection(std::nullopt);
}

void FloatingButtonBody::setState(const FloatingButtonState& state) {
    logProjectChanges(_state, state);
    // The layout is rebuilt only when orientation flips, because _layOut deletes and recreates the
    // box layout.
    const bool turned = state.isVertical() != _state.isVertical();
    _state = state;
    if (turned) _layOut();
    _refresh();
    _refreshSurfaces();
    update();
}

bool FloatingButtonBody::_showsPanel() const {
    // A recording counts while the runtime has a session or shows its HUD, even when the state's
    // isVideoRecordingHud flag is false.
    const bool recording = _videoRuntime && (_videoRuntime->session() || _videoRuntime->isHudVisible());
    return !_videoTargetPending && !_state.isRegionSelecting && !_videoCountdownSeconds && !_state.isVideoRecordingHud &&
           !recording;
}

void FloatingButtonBody::_refreshSurfaces() {
    // First match wins: the target choice, the area overlay, the countdown, the panel, the HUD.
    enum class Shown { target, region, countdown, panel, hud };
    // The HUD is the fallback: it shows when none of the earlier cases holds and the panel is
    // still hidden, that is while the state asks for the HUD or a recording runs.
    Shown shown = Shown::hud;
    if (_videoTargetPending) {
        shown = Shown::target;
    } else if (_state.isRegionSelecting) {
        shown = Shown::region;
    } else if (_videoCountdownSeconds) {
        shown = Shown::countdown;
    } else if (_showsPanel()) {
        shown = Shown::panel;
    }
    const auto place = [this](QWidget* surface, bool visible) {
        // Every surface covers the whole widget; raising the visible one puts it above the panel
        // buttons.
        surface->setGeometry(rect());
        surface->setVisible(visible);
        if (visible) surface->raise();
    };
    // The choice is laid out once, when it appears: redrawing it later must not take back a
    // choice the user has just made.
    const bool targetAppears = shown == Shown::target && !_videoTargetSurface->isVisible();
    place(_videoTargetSurface, shown == Shown::target);
    if (targetAppears) {
        // Without an anchor rect a fixed rect at the origin is passed in its place.
        _videoTargetSurface->setOptions(_videoTargetOptions,
                                        _videoTargetAnchorRect.value_or(QRectF(0, 0, 1200, 800)));
    }
    place(_regionSurface, shown == Shown::region);
    if (shown == Shown::countdown) {
        // The count is set before the surface is made visible, so it appears with the current
        // number.
        _countdownSurface->setCountdown(*_videoCountdownSeconds, _videoCountdownLabel.value_or(QString()));
    }
    place(_countdownSurface, shown == Shown::countdown);
    // Busy also covers the video flow's own busy flag, not only the runtime's.
    if (shown == Shown::hud && _videoRuntime) {
        _hud->setValues(_videoRuntime->elapsedMs(), _videoRuntime->isPaused(),
                        _videoRuntime->isBusy() || _isVideoFlowBusy);
    }
    place(_hud, shown == Shown::hud);
    // Button visibility comes last because it depends on the same conditions via _showsPanel.
    _showPanelButtons();
    update();
}

void FloatingButtonBody::_showPanelButtons() {
    // During the clip naming transition the buttons hide even though the panel shows; paintEvent
    // then fills the whole widget instead of drawing the panel.
    const bool shown = _showsPanel() && !_showClipNamingTransition;
    for (auto* button : findChildren<PanelButton*>()) button->setVisible(shown);
}

void FloatingButtonBody::_setShowClipNamingTransition(bool shown) {
    // Setting the same value again is a no-op, so there is no extra repaint.
    if (_showClipNamingTransition == shown) return;
    _showClipNamingTransition = shown;
    _showPanelButtons();
    update();
}

void FloatingButtonBody::resizeEvent(QResizeEvent*) {
    // The surfaces follow the widget's size, including when a region request stretches the window
    // over the whole desktop.
    for (QWidget* surface : {static_cast<QWidget*>(_regionSurface), static_cast<QWidget*>(_videoTargetSurface),
                             static_cast<QWidget*>(_countdownSurface), static_cast<QWidget*>(_hud)}) {
        surface->setGeometry(rect());
    }
}

void FloatingButtonBody::_layOut() {
    // Deleting the old layout leaves the buttons as children of this widget; they are added again
    // to the new one in the same order.
    delete _layout;
    _layout = new QBoxLayout(_state.isVertical() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    _layout->setSpacing(kSpacing);
    _layout->setContentsMargins(0, 0, 0, 0);
    // A stretch at both ends centres the buttons along the panel's axis.
    _layout->addStretch();
    const Qt::Alignment centre = Qt::AlignCenter;
    _layout->addWidget(_viewer, 0, centre);
    for (auto* slot : _slots) _layout->addWidget(slot, 0, centre);
    _layout->addWidget(_capture, 0, centre);
    for (auto* mode : _modes) _layout->addWidget(mode, 0, centre);
    _layout->addWidget(_power, 0, centre);
    _layout->addStretch();
}

void FloatingButtonBody::_refresh() {
    // A slot is empty when the state has fewer than three quick ids or its id matches no project.
    const auto slots = _resolveQuickProjectSlots(_state);
    for (int i = 0; i < 3; ++i) {
        // Only the slot holding the active project's id is marked active.
        const bool active = slots[i] && _state.activeProject && slots[i]->id == _state.activeProject->id;
        const QString label = _buildSlotLabel(slots[i]);
        _slots[i]->setBadge(label, active, !slots[i]);
        // For example "Proyecto rápido 2: ABC", or the slot number with "vacío" for an empty slot.
        _slots[i]->setAccessibleName(QStringLiteral("Proyecto rápido %1: %2")
                                         .arg(i + 1)
                                         .arg(slots[i] ? label : QStringLiteral("vacío")));
        _slots[i]->setAccessibleDescription(slots[i] ? slots[i]->name : QString());
    }
    const bool video = _state.captureMode == FloatingCaptureMode::video;
    _capture->setIcon(video ? PanelButton::Icon::video : PanelButton::Icon::camera);
    _capture->setAccessibleName(video ? QStringLiteral("Grabar video") : QStringLiteral("Capturar"));
    _capture->setDot(_state.isClipSessionActive);
    const std::array order{FloatingCaptureMode::screen, FloatingCaptureMode::region, FloatingCaptureMode::clip,
                           FloatingCaptureMode::video};
    for (size_t i = 0; i < order.size(); ++i) _modes[i]->setSelected(_state.captureMode == order[i]);
    // Index 2 is clip, by the order used both here and in the constructor.
    _modes[2]->setRunning(_state.isClipSessionActive);
    _capture->setSpinner(_isVideoFlowBusy);
    _power->setEnabled(!_isClosingSystem);
    // The HUD is refreshed here too because the runtime's changed signal calls _refresh, keeping
    // the elapsed time current while it shows.
    if (_hud && _hud->isVisible() && _videoRuntime) {
        _hud->setValues(_videoRuntime->elapsedMs(), _videoRuntime->isPaused(),
                        _videoRuntime->isBusy() || _isVideoFlowBusy);
    }
}

void FloatingButtonBody::paintEvent(QPaintEvent*) {
    if (!_showsPanel()) return;  // the overlays and the HUD paint themselves
    QPainter painter(this);
    if (_showClipNamingTransition) {
        painter.fillRect(rect(), QColor::fromRgba(0xFF11171D));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel is inset 4 pixels from each edge and drawn with 24-pixel corners and a 1.5-pixel
    // border in the state's colour.
    const QRectF panel = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(QColor::fromRgba(_state.color), 1.5));
    painter.setBrush(QColor(0x16, 0x19, 0x1F, 240));
    painter.drawRoundedRect(panel, 24, 24);
}

// --- moving the window ---------------------------------------------------------------

bool FloatingButtonBody::_beginPress(QPoint global) {
    // The offset from the window's frame top-left to the pointer is kept so the window moves
    // without jumping; returning false leaves the press to the button.
    _grabOffset = global - window()->frameGeometry().topLeft();
    _dragging = false;
    return false;
}

bool FloatingButtonBody::_continuePress(QPoint global) {
    // A move with no press in progress, or after the release, does nothing.
    if (!_grabOffset) return false;
    const QPoint wanted = global - *_grabOffset;
    if (!_dragging) {
        // For example a pointer 2 right and 1 down gives 3, still a click; 3 right and 1 down
        // gives 4 and starts the drag. Once dragging, every move is reported.
        if ((wanted - window()->frameGeometry().topLeft()).manhattanLength() < kDragThreshold) return false;
        _dragging = true;
        Q_EMIT dragStarted();
    }
    // The wanted position is the window top-left that keeps the grab offset; moving the window is
    // left to whoever receives the signal.
    Q_EMIT dragMoved(wanted);
    return true;
}

bool FloatingButtonBody::_endPress() {
    // The offset is cleared on every release; true only when a drag ended, so callers can keep the
    // release from clicking.
    _grabOffset.reset();
    if (!_dragging) return false;
    _dragging = false;
    Q_EMIT dragFinished();
    return true;
}

void FloatingButtonBody::mousePressEvent(QMouseEvent* event) {
    // Press and release react to the left button only; moves need no button check because they do
    // nothing without a grab offset.
    if (event->button() == Qt::LeftButton) _beginPress(event->globalPosition().toPoint());
}
void FloatingButtonBody::mouseMoveEvent(QMouseEvent* event) { _continuePress(event->globalPosition().toPoint()); }
void FloatingButtonBody::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _endPress();
}

bool FloatingButtonBody::eventFilter(QObject* watched, QEvent* event) {
    // A press on a button that turns into a drag moves the window instead of clicking.
    auto* button = qobject_cast<PanelButton*>(watched);
    // Only PanelButtons are handled; any other watched object passes every event through.
    if (!button) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    // Only now is the event known to be a mouse event.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        // The press always reaches the button, so it goes down as usual until the move turns into
        // a drag.
        if (mouse->button() == Qt::LeftButton) _beginPress(mouse->globalPosition().toPoint());
        return false;
    case QEvent::MouseMove:
        if (_continuePress(mouse->globalPosition().toPoint())) {
            // The button is raised and the move eaten, so it neither tracks the pointer nor clicks
            // when released.
            button->setDown(false);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        // The button still sees its release (the toolkit's pointer bookkeeping needs it), but
        // a button that is no longer down does not click.
        if (mouse->button() == Qt::LeftButton && _endPress()) button->setDown(false);
        return false;
    default: return false;
    }
}

// --- slots ----------------------------------------------------------------------------

std::array<std::optional<ProjectEntity>, 3> FloatingButtonBody::_resolveQuickProjectSlots(
    const FloatingButtonState& state) {
    std::array<std::optional<ProjectEntity>, 3> slots;
    // Ids past the third are ignored; each id takes the first project with that id.
    for (int i = 0; i < 3 && i < state.quickProjectIds.size(); ++i) {
        for (const auto& p : state.projects) {
            if (p.id == state.quickProjectIds[i]) {
                slots[i] = p;
                break;
            }
        }
    }
    return slots;
}

QString FloatingButtonBody::_folderNameFromPath(const QString& path) { return ProjectPaths::nameFromPath(path); }

// An empty name falls back to the folder name, then ASCII letters and digits are upper-cased: "mi
// proyecto 2" gives "MIP", "Ñu 7" gives "U7" then "U7X", a name of symbols only gives "PRY", and
// no project gives "---".
QString FloatingButtonBody::_buildSlotLabel(const std::optional<ProjectEntity>& project) {
    if (!project) return QStringLiteral("---");
    QString name = project->name.trimmed();
    if (name.isEmpty()) name = _folderNameFromPath(project->folderPath);
    QString letters;
    for (QChar c : name) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) letters += c.toUpper();
    }
    if (letters.isEmpty()) return QStringLiteral("PRY");
    if (letters.size() < 3) return letters.leftJustified(3, 'X');
    return letters.left(3);
}

QCoro::Task<bool> FloatingButtonBody::_pickFolderForSlot(int slotIndex) {
    // While a picker is open, further requests return false at once.
    if (_isPickingFolder) co_return false;  // a second right click while the picker is open
    _isPickingFolder = true;
    std::optional<QString> chosen;
    try {
        // The picker runs synchronously inside the coroutine; the flag is reset before rethrowing
        // so a failed picker does not block later picks.
        chosen = _pickDirectoryPathModal();
    } catch (...) {
        _isPickingFolder = false;
        throw;
    }
    _isPickingFolder = false;
    // A cancelled or blank pick sends nothing; a path is trimmed before it is sent.
    if (!chosen || chosen->trimmed().isEmpty()) co_return false;
    // True means a folder was handed to the bloc, not that it is a project yet;
    // _ensureEffectiveCaptureState waits for that.
    _floating.add(FloatingButtonQuickSlotFolderSelected{slotIndex, chosen->trimmed()});
    co_return true;
}

std::optional<QString> FloatingButtonBody::_pickDirectoryPathModal() {
    // While the picker is open the panel steps back: it no longer stays above everything (the
    // picker and whatever the user looks at for the folder name come first) and the pointer
    // passes through it. The flags go to the native window directly, because changing a
    // widget's window flags hides and re-creates the window.
    QPointer<QWidget> top = window();
    const auto setPanelFlags = [&](bool onTop, bool takesInput) {
        // Nothing is changed when the window is gone or has no native handle yet.
        if (!top) return;
        if (QWindow* handle = top->windowHandle()) {
            handle->setFlag(Qt::WindowTransparentForInput, !takesInput);
            handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
        }
    };
    // Before the dialog opens the panel drops from the top and lets the pointer through.
    setPanelFlags(false, false);
    // Back in front and taking input afterwards, also when the picker fails.
    const auto restore = qScopeGuard([&] {
        setPanelFlags(true, true);
        // Taking input again may hold it to the panel's present size, and the region overlay
        // later stretches this very window over the whole desktop.
        if (top) platform::takePointerEverywhere(static_cast<std::uintptr_t>(top->winId()));
        if (top && top->isVisible()) top->raise();
    });
    // The picker belongs to the panel, so it opens above it and the panel waits for it.
    const QString path = QFileDialog::getExistingDirectory(top, QStringLiteral("Seleccionar carpeta del proyecto"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// --- actions --------------------------------------------------------------------------

QCoro::Task<std::optional<FloatingButtonState>> FloatingButtonBody::_ensureEffectiveCaptureState() {
    QPointer<FloatingButtonBody> self(this);
    // With no projects at all, the folder picked becomes quick slot 0's.
    if (_floating.state().projects.empty()) {
        const bool taken = co_await _pickFolderForSlot(0);
        if (!self || !taken) co_return std::nullopt;
        // The folder becomes a project once the repository has stored it, which may well have
        // happened already: wait only while there is still none.
        QDeadlineTimer deadline(kProjectWaitMs);
        while (_floating.state().projects.empty() && !deadline.hasExpired()) {
            // Waits for the bloc's stateChanged with the time left, e.g. 1800 ms after 1200 ms
            // without a project; an outcome of 0 means the signal came, any other ends the wait.
            const int outcome = co_await async::waitForAny(&_floating, static_cast<int>(deadline.remainingTime()),
                                                           &BlocBase::stateChanged);
            if (!self) co_return std::nullopt;
            if (outcome != 0) break;
        }
        // Still no project after the deadline: the capture ends quietly.
        if (_floating.state().projects.empty()) co_return std::nullopt;
    }
    if (!_floating.state().activeProject) {
        // With projects but none active, the first one is chosen; after a short delay the active
        // project is read again rather than assumed.
        _floating.add(FloatingButtonProjectChanged{_floating.state().projects.front()});
        co_await async::delay(40);
        if (!self) co_return std::nullopt;
    }
    if (!_floating.state().activeProject) co_return std::nullopt;
    // A copy of the bloc's state as of now, carrying the capture mode used by the caller.
    co_return _floating.state();
}

QCoro::Task<> FloatingButtonBody::_handleCaptureTap() {
    // Taps are ignored while the video flow is busy.
    if (_isVideoFlowBusy) co_return;
    QPointer<FloatingButtonBody> self(this);
    const auto state = co_await _ensureEffectiveCaptureState();
    if (!self || !state) co_return;
    // The mode comes from the effective state just resolved, not from _state.
    switch (state->captureMode) {
    case FloatingCaptureMode::screen:
        _floating.add(FloatingButtonCaptureRequested{.windowHiddenByCaller = false, .restoreWindow = true});
        break;
    case FloatingCaptureMode::region: {
        const auto selection = co_await _requestRegionCaptureRect(*state);
        // A cancelled selection or one without a rect ends without a capture; the region-ended
        // event was already sent by the request.
        if (!self || !selection || !selection->rect) co_return;
        _floating.add(FloatingButtonCaptureRequested{.region = selection->rect,
                                                     .windowHiddenByCaller = selection->windowWasHidden,
                                                     .restoreWindow = true});
        break;
    }
    case FloatingCaptureMode::clip:
        if (_clipSession) co_await _clipSession->_runClipSession();
        break;
    case FloatingCaptureMode::video:
        if (!_videoFlow) break;
        // _videoRuntime is set whenever _videoFlow is, by the constructor; a tap while a session
        // runs stops it, otherwise the start flow begins.
        if (_videoRuntime->session()) {
            co_await _videoFlow->_stopVideoRecording();
        } else {
            co_await _videoFlow->_startVideoCaptureFlow(*state);
        }
        break;
    }
}

// --- region selection -----------------------------------------------------------------

VirtualDesktopOverlayMetrics FloatingButtonBody::_resolveVirtualDesktopOverlayMetrics() const {
    // The toolkit gives each display's top-left corner in physical pixels but its size in
    // logical units; the grabber and the selection work in physical pixels throughout.
    QRectF physical;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        // For example a display at 1920,0 with logical size 1920x1080 and ratio 1.5 adds a rect at
        // 1920,0 of 2880x1620; the union spans every display.
        physical |= QRectF(logical.topLeft(), QSizeF(logical.size()) * screen->devicePixelRatio());
    }
    // The window's own device pixel ratio is what the metrics use to turn physical units back into
    // the overlay's logical ones.
    return buildVirtualDesktopOverlayMetrics(physical, window()->devicePixelRatioF());
}

void FloatingButtonBody::_completeVideoTargetSelection(std::optional<VideoTargetChoice> choice) {
    // Reports with no request pending, or after the first answer, are ignored.
    if (!_videoTargetPending || _videoTargetResult) return;  // later reports change nothing
    _videoTargetResult = std::move(choice);
    Q_EMIT videoTargetSelectionCompleted();
}

QString FloatingButtonBody::_formatDuration(qint64 ms) { return VideoRecordingHud::formatDuration(ms); }

void FloatingButtonBody::_completeRegionSelection(const RegionSelectionResult& result) {
    if (!_regionPending || _regionResult) return;  // later reports change nothing
    _regionResult = result;
    Q_EMIT regionSelectionCompleted();
}

void FloatingButtonBody::_restorePanelGeometry(const FloatingButtonState& state) {
    // Puts the window back at the panel size and position of the state captured when the request
    // began.
    window()->setFixedSize(state.windowSize().toSize());
    window()->move(state.position.toPoint());
}

QCoro::Task<std::optional<RegionCaptureSelection>> FloatingButtonBody::_requestRegionCaptureRect(
    FloatingButtonState state, RegionRequestFor purpose) {
    // For video the window is not restored to the panel, because the countdown that follows uses
    // it.
    const bool forVideo = purpose == RegionRequestFor::video;
    QPointer<FloatingButtonBody> self(this);
    _regionPending = true;
    // The pending flag and a cleared result are set up before the bloc event and the overlay, so a
    // report arriving from there on is accepted.
    _regionResult.reset();
    _regionSurface->reset();
    _floating.add(FloatingButtonRegionSelectionStarted{});
    const VirtualDesktopOverlayMetrics metrics = _resolveVirtualDesktopOverlayMetrics();
    std::optional<RegionCaptureSelection> selection;
    try {
        // The window is stretched over the whole virtual desktop, in logical units, so the overlay
        // covers every display.
        window()->setFixedSize(metrics.logicalSize().toSize());
        window()->move(metrics.logicalOrigin().toPoint());
        window()->raise();
        // Waits only when no result has arrived yet, since a report may come before this point.
        if (!_regionResult) co_await async::waitForAny(this, -1, &FloatingButtonBody::regionSelectionCompleted);
        if (!self) co_return std::nullopt;
        // A missing result is treated as a default result.
        const RegionSelectionResult result = _regionResult.value_or(RegionSelectionResult{});
        _regionPending = false;
        _regionResult.reset();
        selection = RegionCaptureSelection{.overlayOrigin = metrics.logicalOrigin(),
                                           .overlaySize = metrics.logicalSize()};
        // On cancel the panel is restored, except for video, where the caller takes the window
        // over.
        if (result.cancelled) {
            selection->cancelled = true;
            if (!forVideo) _restorePanelGeometry(state);
        } else if (result.rect && result.rect->width() >= RegionSelectionSurface::kMinimumSide &&
                   result.rect->height() >= RegionSelectionSurface::kMinimumSide && forVideo) {
            // The window stays: the countdown takes it over where the area lies.
            selection->rect = metrics.selectionToPhysicalRect(*result.rect);
            // In desktop coordinates: with an overlay origin of -1920,0 an area at 100,50 becomes
            // -1820,50.
            selection->logicalRect = result.rect->normalized().translated(metrics.logicalOrigin());
            selection->anchor = FloatingShellGeometry::_resolveAnchorRectForSelection(
                platform::enumerateDisplays(), metrics.logicalOrigin(), result.rect->normalized());
        } else if (result.rect && result.rect->width() >= RegionSelectionSurface::kMinimumSide &&
                   result.rect->height() >= RegionSelectionSurface::kMinimumSide) {
            // Hidden before the area is handed on, so the overlay never shows in the capture.
            if (window()->isVisible()) {
                window()->hide();
                selection->windowWasHidden = true;
                // The capture is handed on only after this pause following the hide; the widget
                // may be gone when it ends.
                co_await async::delay(180);
                if (!self) co_return std::nullopt;
            }
            selection->rect = metrics.selectionToPhysicalRect(*result.rect);
            _restorePanelGeometry(state);
        } else if (!forVideo) {
            _restorePanelGeometry(state);
        }
    } catch (...) {
        // On an exception the request is undone and the bloc told it ended, but only while the
        // widget still exists; the exception then propagates.
        if (self) {
            _regionPending = false;
            _regionResult.reset();
            if (!forVideo) _restorePanelGeometry(state);
            _floating.add(FloatingButtonRegionSelectionEnded{});
        }
        throw;
    }
    // Sent on every return that reaches here, cancelled or not.
    _floating.add(FloatingButtonRegionSelectionEnded{});
    co_return selection;
}

void FloatingButtonBody::_handleModeTap(FloatingCaptureMode mode) {
    // The mode is the recording's while one runs or starts.
    if ((_videoRuntime && _videoRuntime->session()) || _isVideoFlowBusy) return;
    // Tapping clip while its session runs stops the session instead of selecting the mode again.
    if (mode == FloatingCaptureMode::clip && _floating.state().isClipSessionActive) {
        _floating.add(FloatingButtonClipSessionStopped{});  // the clip button stops its session
        return;
    }
    _floating.add(FloatingButtonCaptureModeChanged{mode});
}

QCoro::Task<> FloatingButtonBody::_handleSystemCloseTap() {
    // A second tap while closing does nothing; _refresh disables the power button meanwhile.
    if (_isClosingSystem) co_return;
    QPointer<FloatingButtonBody> self(this);
    _isClosingSystem = true;
    _refresh();
    try {
        co_await AppRouter::closeSystem();
    } catch (...) {
        if (self) {
            _isClosingSystem = false;
            _refresh();
        }
        throw;
    }
    // If the widget is gone once closing returns, nothing else is touched.
    if (!self) co_return;
    _isClosingSystem = false;
    _refresh();
}

}  // namespace zentrova
