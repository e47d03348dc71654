#include "features/viewer/presentation/page/ViewerPage.h"

#include "features/projects/presentation/ProjectBloc.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/canvas/ViewerCanvasDropTarget.h"
#include "features/viewer/presentation/page/ViewerEmptyStateOverlay.h"
#include "features/viewer/presentation/page/ViewerErrorNotice.h"
#include "features/viewer/presentation/page/ViewerInlineRichTextEditor.h"
#include "features/viewer/presentation/page/ViewerRichTextEditorView.h"
#include "features/viewer/presentation/page/ViewerSectionBoundary.h"
#include "features/viewer/presentation/page/ViewerViewportTransformService.h"
#include "features/viewer/presentation/page/ViewerZoomControls.h"
#include "features/viewer/presentation/strip/RecentCapturesStrip.h"
#include "features/viewer/presentation/strip/RecentStripSaveIndicator.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace zentrova {

namespace {

constexpr double kMinStepZoom = 0.75;

// The space the canvas gets: it reports every layout pass and every wheel turn.
class CanvasArea : public QWidget {
public:
    CanvasArea(ViewerPage& page, QWidget* parent) : QWidget(parent), _page(page) {
        setObjectName(QStringLiteral("viewerCanvasArea"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void resizeEvent(QResizeEvent*) override { _page._layoutCanvasArea(QSizeF(size())); }
    void wheelEvent(QWheelEvent* event) override { _page._onPointerSignal(event); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(0xFF0F0F0F)); }

private:
    ViewerPage& _page;
};

}  // namespace

ViewerPage::ViewerPage(ViewerBloc& viewer, ProjectBloc& projects, ViewerDialogs& dialogs, QWidget* parent)
    : QWidget(parent), _viewer(viewer), _projects(projects), _dialogs(dialogs) {
    setObjectName(QStringLiteral("viewerPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#viewerPage { background: #101010; }"));
    // The page holds the keyboard focus so the shortcuts work without a click first.
    setFocusPolicy(Qt::StrongFocus);

    _rootStack = new QStackedLayout(this);
    _rootStack->setContentsMargins(0, 0, 0, 0);
    _busy = new QWidget(this);
    auto* busyLayout = new QVBoxLayout(_busy);
    auto* spinner = new QProgressBar(_busy);
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _rootStack->addWidget(_busy);

    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _toolbarSection = new ViewerSectionBoundary(
        QStringLiteral("toolbar"),
        [this](QWidget* parent) {
            _toolbar = new ViewerToolbar(_viewer, _dialogs, parent);
            return _toolbar;
        },
        66, _content);
    _canvasSection = new ViewerSectionBoundary(
        QStringLiteral("canvas"), [this](QWidget* parent) { return _buildCanvasSection(parent); }, std::nullopt,
        _content);
    _stripSection = new ViewerSectionBoundary(
        QStringLiteral("recent_strip"),
        [this](QWidget* parent) {
            _strip = new RecentCapturesStrip(_viewer, _projects, _dialogs, _buildBottomUtilityPane(nullptr), parent);
            return _strip;
        },
        176, _content);
    column->addWidget(_toolbarSection);
    column->addWidget(_canvasSection, 1);
    column->addWidget(_stripSection);
    _rootStack->addWidget(_content);
    // Outside the stack, so that it floats over whichever section lies beneath it.
    _errorNotice = new ViewerErrorNotice(this);

    _richText = new ViewerInlineRichTextEditor(
        _viewer,
        {.canvas = _canvas,
         .redraw = [this] { _showRichTextEditor(); },
         .takeFocusBack = [this] { setFocus(Qt::OtherFocusReason); }},
        this);
    if (_toolbar) {
        // A click on the toolbar's controls (which take no focus) would give the keyboard to the
        // page, the nearest parent that takes it, and so end typing in a panel; the toolbar
        // takes it instead, and hands it on to the panel's text while that is being typed in.
        _toolbar->setFocusPolicy(Qt::ClickFocus);
    }
    if (_canvas) {
        _canvas->setRichTextEditCallback([this](const QString& id) { _richText->_beginRichTextEditing(id); });
        // A press anywhere on the canvas outside the editor ends typing, as a click outside a
        // text field does; the canvas itself never takes the keyboard.
        _canvas->installEventFilter(this);
    }

    _installShortcuts();
    connect(&_viewer, &BlocBase::stateChanged, this, &ViewerPage::_onStateChanged);
    _onStateChanged();
}

ViewerPage::~ViewerPage() {
    // Nothing the editor's view does while it goes (losing the keyboard) reaches the page.
    if (_richText) _richText->detach();
}

bool ViewerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _canvas && _richText &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        if (const auto* view = _richText->view(); view && view->hasFocus()) setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* ViewerPage::_buildCanvasSection(QWidget* parent) {
    _canvasArea = new CanvasArea(*this, parent);
    _canvas = new ViewerCanvas(_viewer, _dialogs);
    _dropTarget = new ViewerCanvasDropTarget(_viewer, _canvas, _canvasArea);
    _emptyOverlay = new ViewerEmptyStateOverlay(_canvasArea);
    return _canvasArea;
}

QWidget* ViewerPage::_buildBottomUtilityPane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("viewerUtilityPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _saveIndicator = new RecentStripSaveIndicator(pane);
    column->addWidget(_saveIndicator, 0, Qt::AlignLeft);
    column->addSpacing(12);
    auto* label = new QLabel(QStringLiteral("Vista y zoom"), pane);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,178); font-size: 12px; font-weight: 700;"));
    column->addWidget(label);
    column->addSpacing(8);
    _zoomControls = new ViewerZoomControls({.fit = [this] { _fitToScreen(); },
                                            .actualSize = [this] { _setActualSize(); },
                                            .zoomIn = [this] { _zoomIn(); },
                                            .zoomOut = [this] { _zoomOut(); }},
                                           pane);
    column->addWidget(_zoomControls, 0, Qt::AlignLeft);
    column->addStretch();
    return pane;
}

void ViewerPage::_installShortcuts() {
    const auto bind = [this](const QKeySequence& keys, auto handler) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);  // held keys repeat
        connect(shortcut, &QShortcut::activated, this, handler);
        return shortcut;
    };
    // A shortcut matches its exact modifiers: Ctrl+Shift+Z is not Ctrl+Z.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { _viewer.add(ViewerUndoRequested{}); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { _viewer.add(ViewerRedoRequested{}); });
    if (!_shouldHandleDeleteAsTextInput()) {
        bind(QKeySequence(Qt::Key_Delete), [this] { _onDelete(); });
        bind(QKeySequence(Qt::Key_Backspace), [this] { _onDelete(); });
    }
}

bool ViewerPage::_shouldHandleDeleteAsTextInput() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(focus)) return true;
    return false;
}

void ViewerPage::_onDelete() {
    if (_shouldHandleDeleteAsTextInput()) return;
    const auto& selected = _viewer.state().selectedElementId;
    if (selected) _viewer.add(ViewerElementDeleted{*selected});
}

void ViewerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void ViewerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeErrorNotice();
}

void ViewerPage::_placeErrorNotice() {
    if (!_errorNotice) return;
    // Over the top of the canvas section, below the toolbar.
    _errorNotice->placeIn(QRect(_canvasSection->mapTo(this, QPoint(0, 0)), _canvasSection->size()));
}

// --- state -----------------------------------------------------------------------------

bool ViewerPage::showsBusyIndicator() const { return _rootStack->currentWidget() == _busy; }
bool ViewerPage::showsEmptyState() const { return _emptyOverlay && !_emptyOverlay->isHidden(); }

void ViewerPage::_onStateChanged() {
    const ViewerState& state = _viewer.state();
    if (_richText) {
        // A panel placed by the panel tool opens for typing at once; placing it hands the
        // editor back to the selection tool in the same step.
        const bool placedWithPanelTool = _lastActiveTool == AnnotationType::richTextPanel;
        _lastActiveTool = state.activeTool;
        _richText->_syncRichTextEditor(state, _displayZoom(state), placedWithPanelTool);
    }
    const bool empty = state.frame->elements().empty();
    _rootStack->setCurrentWidget(state.isLoading && empty ? _busy : _content);
    if (_errorNotice->isVisible()) _errorNotice->raise();  // switching the stack raises its page
    if (_emptyOverlay) _emptyOverlay->setVisible(!state.isLoading && empty);
    // Each failure the editor reports is told once, when it arrives; the notice then goes
    // by itself or when closed, and what is on screen stays as it was.
    if (state.errorMessage != _lastErrorMessage) {
        _lastErrorMessage = state.errorMessage;
        if (_lastErrorMessage) _errorNotice->showMessage(*_lastErrorMessage);
    }
    if (_saveIndicator) {
        _saveIndicator->setFlags(state.isAutoSaving, state.autoSavePath && !state.autoSavePath->trimmed().isEmpty(),
                                 state.recoveredSession);
    }
    // Also gives the zoom controls their values.
    if (_canvasArea) _layoutCanvasArea(QSizeF(_canvasArea->size()));
}

void ViewerPage::_layoutCanvasArea(QSizeF viewport) {
    if (!_canvas) return;
    const ViewerState& state = _viewer.state();
    _lastViewportSize = viewport;
    _requestFrameResizeIfNeeded(state.frame->canvasSize(),
                                QSizeF(std::max(viewport.width(), 320.0), std::max(viewport.height(), 220.0)));
    const double zoom = _displayZoom(state);
    _canvas->setView(zoom, _richText ? _richText->hiddenElementId() : std::nullopt);
    if (_richText) {
        _richText->_buildInlineRichTextOverlays(state, zoom);
        _syncToolbarWithRichText();
    }
    const QSize box = state.frame->canvasSize().toSize();
    const QPoint topLeft((int(viewport.width()) - box.width()) / 2, (int(viewport.height()) - box.height()) / 2);
    _dropTarget->setGeometry(QRect(topLeft, box));
    _emptyOverlay->setGeometry(QRect(QPoint(0, 0), viewport.toSize()));  // made last, so above the canvas
    _placeErrorNotice();
    if (_zoomControls) {
        _zoomControls->setValues(zoom, _fitZoomForState(state, _lastViewportSize), kMinStepZoom,
                                 state.canvasZoom > 0.751);
    }
}

double ViewerPage::_displayZoom(const ViewerState& state) const {
    return std::clamp(state.canvasZoom, ViewerViewportTransformService::kMinZoom, _maxZoomForState(state));
}

void ViewerPage::_showRichTextEditor() {
    if (!_canvas || !_richText) return;
    const ViewerState& state = _viewer.state();
    const double zoom = _displayZoom(state);
    _canvas->setView(zoom, _richText->hiddenElementId());
    _richText->_buildInlineRichTextOverlays(state, zoom);
    _syncToolbarWithRichText();
}

void ViewerPage::_syncToolbarWithRichText() {
    if (!_toolbar || !_richText) return;
    QWidget* typing = _richText->isInlineEditing() ? _richText->view() : nullptr;
    if (typing && !typing->isVisible()) typing = nullptr;
    if (_toolbar->focusProxy() != typing) _toolbar->setFocusProxy(typing);
    _toolbar->setRichTextRuntime(_richText->_buildRichTextRuntime());
}

void ViewerPage::_requestFrameResizeIfNeeded(QSizeF canvasSize, QSizeF requested) {
    if (ViewerCanvasResizePolicy::isCanvasAligned(canvasSize, requested)) {
        _pendingCanvasSize.reset();
        return;
    }
    if (_pendingCanvasSize == requested) return;
    _pendingCanvasSize = requested;
    // Sent once the current layout is done, never while the screen is being laid out.
    QPointer<ViewerPage> self(this);
    QTimer::singleShot(0, this, [self, requested] {
        if (self && self->isVisible()) self->_viewer.add(ViewerCanvasResized{requested});
    });
}

// --- zoom --------------------------------------------------------------------------------

std::optional<ImageFrameComponent> ViewerPage::_fitTargetImage(const ViewerState& state) {
    for (const auto& element : state.frame->elements()) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) return *image;
    }
    return std::nullopt;
}

double ViewerPage::_maxZoomForState(const ViewerState& state) {
    const auto target = _fitTargetImage(state);
    if (!target) return ViewerViewportTransformService::kMaxZoom;
    return ViewerViewportTransformService::resolveMaxZoom(state.frame->canvasSize(), target->transform.size);
}

double ViewerPage::_fitZoomForState(const ViewerState& state, QSizeF viewport) {
    const auto target = _fitTargetImage(state);
    if (!target || (viewport.width() == 0 && viewport.height() == 0)) return 1.0;
    return ViewerViewportTransformService::resolveFitZoom(target->transform.size, viewport, _maxZoomForState(state));
}

double ViewerPage::_clampStep(double zoom, const ViewerState& state) const {
    // When the image no longer fits at 0.75 the step range is empty; the steps then stop
    // at the largest zoom that still fits.
    const double maxZoom = _maxZoomForState(state);
    return std::clamp(zoom, std::min(kMinStepZoom, maxZoom), maxZoom);
}

void ViewerPage::_zoomIn() {
    const ViewerState& state = _viewer.state();
    const double next = state.canvasZoom < kMinStepZoom ? kMinStepZoom : state.canvasZoom + 0.1;
    _viewer.add(ViewerZoomChanged{_clampStep(next, state)});
}

void ViewerPage::_zoomOut() {
    const ViewerState& state = _viewer.state();
    _viewer.add(ViewerZoomChanged{_clampStep(state.canvasZoom - 0.1, state)});
}

void ViewerPage::_setActualSize() { _viewer.add(ViewerZoomChanged{_clampStep(1.0, _viewer.state())}); }

void ViewerPage::_fitToScreen() {
    _viewer.add(ViewerZoomChanged{_fitZoomForState(_viewer.state(), _lastViewportSize)});
}

void ViewerPage::_onPointerSignal(QWheelEvent* event) {
    // Over the panel being typed in, the wheel scrolls its text and never zooms.
    if (_richText && _canvas && _canvasArea) {
        const ViewerState& state = _viewer.state();
        const QPointF onCanvas = _canvas->mapFrom(_canvasArea, event->position().toPoint());
        if (_richText->_handleRichTextPointerScroll(event, state, onCanvas, _displayZoom(state))) {
            event->accept();
            return;
        }
    }
    // One wheel event is one step, whatever its size; towards the user zooms out.
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta < 0) {
        _zoomOut();
    } else if (delta > 0) {
        _zoomIn();
    }
}

}  // namespace zentrova
