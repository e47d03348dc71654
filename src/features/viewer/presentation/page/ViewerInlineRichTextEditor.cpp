#include "features/viewer/presentation/page/ViewerInlineRichTextEditor.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/ViewerRichTextFormatting.h"
#include "features/viewer/presentation/page/ViewerRichTextEditorView.h"
#include "core/controls/ControlCallback.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zentrova {

namespace {

using Codec = ViewerRichTextCodec;
using Helper = ViewerCompositionHelper;

// The panel's box as the painter draws it, without the shadow (the panel being edited is
// lifted off the canvas) and cut to its rounded corners, holding the editor's view.
class PanelBox : public QWidget {
public:
    explicit PanelBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("richTextInlineOverlay"));
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::IBeamCursor);
    }

    void setLook(QRectF box, double radius, QColor background, double border, QColor borderColor) {
        // The widget covers the box's whole pixels; the box is drawn where it really lies.
        const QRect pixels = box.toAlignedRect();
        if (pixels == geometry() && box.translated(-pixels.topLeft()) == _box && radius == _radius &&
            background == _background && border == _border && borderColor == _borderColor) {
            return;  // every keystroke lays the editor out again; the box rarely changes
        }
        _box = box.translated(-pixels.topLeft());
        _radius = radius;
        _background = background;
        _border = border;
        _borderColor = borderColor;
        setGeometry(pixels);
        QPainterPath outline;
        outline.addRoundedRect(_box, _radius, _radius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (_background.alpha() > 0) {
            painter.setBrush(_background);
            painter.drawRoundedRect(_box, _radius, _radius);
        }
        if (_border > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(_borderColor, _border));
            painter.drawRoundedRect(_box, _radius, _radius);
        }
    }
    // A press on the padding around the text still belongs to the editor, not to the canvas.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (auto* view = findChild<QWidget*>()) view->setFocus(Qt::MouseFocusReason);
    }

private:
    QRectF _box;
    double _radius = 0;
    QColor _background;
    double _border = 0;
    QColor _borderColor;
};

bool isDeltaList(const QString& json) {
    const nlohmann::json parsed = nlohmann::json::parse(json.toStdString(), nullptr, false);
    return !parsed.is_discarded() && parsed.is_array();
}

QRectF storedPanelBox(const AnnotationElement& panel) {
    return panel.endPosition ? Helper::normalizedRect(panel.position, *panel.endPosition)
                             : QRectF(panel.position, QSizeF(Helper::kDefaultPanelWidth, Helper::kDefaultPanelHeight));
}

}  // namespace

ViewerInlineRichTextEditor::ViewerInlineRichTextEditor(ViewerBloc& bloc, Host host, QObject* parent)
    : QObject(parent), _bloc(bloc), _host(std::move(host)) {}

ViewerInlineRichTextEditor::~ViewerInlineRichTextEditor() {
    _attached = false;
    _disposeRichTextEditor();
}

void ViewerInlineRichTextEditor::detach() { _attached = false; }

// --- the panel's measures -------------------------------------------------------------------

std::optional<AnnotationElement> ViewerInlineRichTextEditor::_selectedRichTextPanel(const ViewerState& state) {
    if (!state.selectedElementId) return std::nullopt;
    for (const auto& element : state.frame->elements()) {
        const auto* a = std::get_if<AnnotationElement>(&element);
        if (a && a->id == *state.selectedElementId) {
            if (a->type == AnnotationType::richTextPanel) return *a;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

double ViewerInlineRichTextEditor::_richTextPanelScale(const AnnotationElement& panel, const QRectF& box) {
    const double stored = storedPanelBox(panel).width();
    if (!(stored > 0.001)) return 1.0;
    return std::clamp(box.width() / stored, 0.25, 4.0);
}

QMarginsF ViewerInlineRichTextEditor::_richTextPanelPadding(double s) {
    return {std::clamp(18 * s, 8.0, 30.0), std::clamp(16 * s, 8.0, 24.0), std::clamp(18 * s, 8.0, 30.0),
            std::clamp(18 * s, 8.0, 30.0)};
}

RichTextBase ViewerInlineRichTextEditor::_richTextPanelBaseStyle(const AnnotationElement& panel, double s) {
    return Codec::baseOf(panel, s);
}

std::optional<QString> ViewerInlineRichTextEditor::hiddenElementId() const {
    if (!_inlineEditing || !_view || _editingPanelId.isEmpty()) return std::nullopt;
    return _editingPanelId;
}

// --- following the state --------------------------------------------------------------------

void ViewerInlineRichTextEditor::_syncRichTextEditor(const ViewerState& state, double zoom,
                                                     bool placedWithPanelTool) {
    const std::optional<AnnotationElement> panel = _selectedRichTextPanel(state);
    if (!panel) {
        _disposeRichTextEditor();
        return;
    }
    QString delta = Codec::normalizeDelta(panel->richTextDelta, panel->text);
    const bool echo = _document && _editingPanelId == panel->id && delta == _lastDeltaJson;
    if (!echo && !isDeltaList(delta)) {
        // The painter shows such a panel's plain text; the editor opens the same text rather
        // than an empty document that the first flush would write over it.
        delta = Codec::normalizeDelta(std::nullopt, panel->text);
    }
    const QRectF box = Helper::richTextPanelRect(*panel, &state.frame->elements(), zoom);
    const RichTextBase base = _richTextPanelBaseStyle(*panel, _richTextPanelScale(*panel, box));
    if (_document && _view && _editingPanelId == panel->id) {
        // States published while the editor's own change is being handled (a held slider's
        // step recorded first, say) are on the way to that change, not changes from outside.
        if (_sending) return;
        if (delta != _lastDeltaJson && !_applyingDocument) {
            // Undo, redo or another change from outside: the editor shows it.
            _replaceDocument(delta, base);
            _redraw();
        } else if (!(Codec::baseOf(*_document) == base) && !_applyingDocument) {
            // The panel's own style or the zoom changed: the same text in the new look.
            _applyingDocument = true;
            Codec::restyle(*_document, base);
            _applyingDocument = false;
        }
        return;
    }
    _disposeRichTextEditor();
    _createEditor(*panel, delta, base);
    const bool openNow = state.activeTool == AnnotationType::richTextPanel || placedWithPanelTool;
    _inlineEditing = openNow;
    _focusRequested = openNow;
    _redraw();
}

void ViewerInlineRichTextEditor::_createEditor(const AnnotationElement& panel, const QString& delta,
                                               const RichTextBase& base) {
    if (!_overlay) _overlay = new PanelBox(_host.canvas);
    _overlay->hide();
    _view = new ViewerRichTextEditorView(_overlay);
    _view->hide();
    QPointer<ViewerInlineRichTextEditor> self(this);
    _view->setCallbacks({.focusLost = [self](Qt::FocusReason reason) { if (self) self->_onFocusLost(reason); },
                         .toggleBold = [self] { if (self) self->_toggleRichTextBold(); },
                         .toggleItalic = [self] { if (self) self->_toggleRichTextItalic(); },
                         .finish = [self] { if (self && self->_host.takeFocusBack) self->_host.takeFocusBack(); }});
    connect(_view, &QTextEdit::cursorPositionChanged, this, [this] { _redraw(); });
    connect(_view, &QTextEdit::selectionChanged, this, [this] { _redraw(); });
    _editingPanelId = panel.id;
    _replaceDocument(delta, base);
}

void ViewerInlineRichTextEditor::_replaceDocument(const QString& delta, const RichTextBase& base) {
    _applyingDocument = true;
    QPointer<QTextDocument> previous = _document;
    std::unique_ptr<QTextDocument> document = Codec::documentFromDeltaJson(delta, base);
    _document = document.release();
    _document->setParent(_view);  // released with the view
    Codec::bindView(*_view, *_document);
    // The editor's history is the document's: a second one inside the text would undo a new
    // zoom's look, or text, behind its back (the view's menu offers it).
    _document->setUndoRedoEnabled(false);
    connect(_document, &QTextDocument::contentsChanged, this, [this, document = _document.data()] {
        if (document == _document) invokeControlCallback(std::function<void()>([this] { _handleRichTextControllerChanged(); }), "panel text");
    });
    QTextCursor caret(_document);
    caret.movePosition(QTextCursor::Start);
    _view->setTextCursor(caret);
    _lastDeltaJson = delta;
    _documentJsonAsLoaded = Codec::deltaJsonFromDocument(*_document);
    _typingRunOpen = false;
    _applyingDocument = false;
    if (previous) {
        previous->disconnect(this);
        previous->deleteLater();
    }
}

void ViewerInlineRichTextEditor::_disposeRichTextEditor() {
    const bool had = _document || _view || !_editingPanelId.isEmpty() || _inlineEditing;
    if (_document) _document->disconnect(this);
    if (_view) {
        _view->disconnect(this);
        _view->setCallbacks({});
        // Taking the keyboard back first keeps the focus inside the window rather than
        // leaving it with a view about to go.
        if (_view->hasFocus() && _host.takeFocusBack && _attached) _host.takeFocusBack();
        _view->hide();
        _view->deleteLater();  // it may be the one dispatching the event that got us here
    }
    _view = nullptr;
    _document = nullptr;
    if (_overlay) _overlay->hide();
    _editingPanelId.clear();
    _lastDeltaJson.clear();
    _documentJsonAsLoaded.clear();
    _sending = false;
    _focusRequested = false;
    _inlineEditing = false;
    _typingRunOpen = false;
    if (had) _redraw();
}

// --- changes from the editor ----------------------------------------------------------------

void ViewerInlineRichTextEditor::_handleRichTextControllerChanged() {
    if (!_attached || !_document) return;
    if (_applyingDocument) {
        _redraw();
        return;
    }
    const QString json = Codec::deltaJsonFromDocument(*_document);
    if (json == _lastDeltaJson) {
        _redraw();
        return;
    }
    _lastDeltaJson = json;
    _documentJsonAsLoaded.clear();  // changed by the user: every flush from now on writes
    const bool startsStep = !_typingRunOpen;
    _typingRunOpen = true;
    _send(startsStep);
    _redraw();
}

void ViewerInlineRichTextEditor::_flushRichTextControllerToState() {
    if (!_attached || !_document || _editingPanelId.isEmpty()) return;
    const QString json = Codec::deltaJsonFromDocument(*_document);
    // A document left as it was loaded holds nothing new, though its stored form may be
    // written differently (spacing, a missing final newline, or unreadable and shown from the
    // plain text): writing it would be a change the user never made.
    if (json == _documentJsonAsLoaded) return;
    _lastDeltaJson = json;
    _send(false);
}

void ViewerInlineRichTextEditor::_send(bool startsUndoStep) {
    const QScopedValueRollback<bool> sending(_sending, true);
    _bloc.add(ViewerSelectedElementRichTextUpdated{Codec::plainTextFromDocument(*_document), _lastDeltaJson,
                                                   startsUndoStep});
}

void ViewerInlineRichTextEditor::_onFocusLost(Qt::FocusReason reason) {
    if (!_attached || !_view) return;
    // A menu of the editor's own, or another window in front, takes the keyboard for a moment
    // and gives it back: what was typed is written, the editor stays.
    _flushRichTextControllerToState();
    _typingRunOpen = false;
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
    _inlineEditing = false;
    _redraw();
}

void ViewerInlineRichTextEditor::_beginRichTextEditing(const QString& panelId) {
    if (!_attached || panelId.isEmpty()) return;
    _focusRequested = true;
    _inlineEditing = true;
    _redraw();
}

// --- the overlay ----------------------------------------------------------------------------

void ViewerInlineRichTextEditor::_buildInlineRichTextOverlays(const ViewerState& state, double zoom) {
    const std::optional<AnnotationElement> panel = _selectedRichTextPanel(state);
    if (!_inlineEditing || !panel || !_document || !_view || !_overlay || panel->id != _editingPanelId) {
        if (_overlay) _overlay->hide();
        return;
    }
    const QRectF box = Helper::richTextPanelRect(*panel, &state.frame->elements(), zoom);
    const double s = _richTextPanelScale(*panel, box);
    const QMarginsF insets = _richTextPanelPadding(s);
    auto* overlay = static_cast<PanelBox*>(_overlay.data());
    overlay->setLook(box, std::clamp(18 * s, 8.0, 24.0), QColor::fromRgba(panel->backgroundColor),
                     std::clamp(panel->panelBorderWidth * s, 0.0, 8.0), QColor::fromRgba(panel->panelBorderColor));
    // The text lies where the painter puts it; its width is the painter's, to the pixel below,
    // so that lines break at the same words.
    const QPointF origin = box.topLeft() - QPointF(overlay->pos()) + QPointF(insets.left(), insets.top());
    const double width = std::max(box.width() - insets.left() - insets.right(), 32.0);
    const double height = std::max(box.height() - insets.top() - insets.bottom(), 40.0);
    _view->setGeometry(QRect(QPoint(qRound(origin.x()), qRound(origin.y())),
                             QSize(static_cast<int>(std::floor(width + 1e-6)), static_cast<int>(std::ceil(height)))));
    overlay->show();
    overlay->raise();
    _view->show();
    if (_focusRequested && _view->isVisible() && _editingPanelId == panel->id) {
        _focusRequested = false;
        _view->setFocus(Qt::OtherFocusReason);
    }
}

bool ViewerInlineRichTextEditor::_handleRichTextPointerScroll(QWheelEvent* event, const ViewerState& state,
                                                              QPointF canvasPoint, double zoom) {
    const std::optional<AnnotationElement> panel = _selectedRichTextPanel(state);
    if (!_inlineEditing || !panel || !_view) return false;
    if (!Helper::richTextPanelRect(*panel, &state.frame->elements(), zoom).contains(canvasPoint)) return false;
    QScrollBar* bar = _view->verticalScrollBar();
    // Scrolled as Qt scrolls a text view: the system's lines per notch.
    const double delta = !event->pixelDelta().isNull()
                             ? -event->pixelDelta().y()
                             : -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * bar->singleStep();
    const double target = std::clamp(bar->value() + delta, double(bar->minimum()), double(bar->maximum()));
    if (std::abs(target - bar->value()) >= 0.1) bar->setValue(qRound(target));
    return true;
}

// --- the toolbar's commands -----------------------------------------------------------------

std::optional<ViewerRichTextPanelRuntime> ViewerInlineRichTextEditor::_buildRichTextRuntime() {
    if (!_document || !_view) return std::nullopt;
    const RichTextSelectionStyle style = ViewerRichTextFormatting::selectionStyle(_view->textCursor());
    QPointer<ViewerInlineRichTextEditor> self(this);
    const QString panelId = _editingPanelId;
    ViewerRichTextPanelRuntime runtime;
    runtime.hasSelection = style.hasSelection;
    runtime.isBold = style.bold;
    runtime.isItalic = style.italic;
    runtime.isHighlighted = style.highlighted;
    runtime.alignment = style.alignment;
    runtime.textColor = style.color;
    runtime.highlightColor = style.highlightColor;
    runtime.beginEditing = [self, panelId] { if (self) self->_beginRichTextEditing(panelId); };
    runtime.applyColor = [self](std::uint32_t argb) { if (self) self->_applyRichTextColor(argb); };
    runtime.applyHighlightColor = [self](std::uint32_t argb) { if (self) self->_applyRichTextHighlightColor(argb); };
    runtime.applyAlignment = [self](ViewerTextPanelAlignment a) { if (self) self->_applyRichTextAlignment(a); };
    runtime.clearHighlight = [self] { if (self) self->_clearRichTextHighlight(); };
    runtime.toggleBold = [self] { if (self) self->_toggleRichTextBold(); };
    runtime.toggleItalic = [self] { if (self) self->_toggleRichTextItalic(); };
    return runtime;
}

void ViewerInlineRichTextEditor::_format(const std::function<void(QTextCursor&)>& command) {
    // Called from the toolbar's buttons and menus, inside Qt's event dispatch.
    invokeControlCallback(std::function<void()>([this, &command] { _formatSelection(command); }), "panel formatting");
}

void ViewerInlineRichTextEditor::_formatSelection(const std::function<void(QTextCursor&)>& command) {
    if (!_document || !_view) return;
    // A formatting command is a step of its own, apart from the typing around it.
    _typingRunOpen = false;
    QTextCursor cursor = _view->textCursor();
    command(cursor);
    if (!_view) return;
    _view->setTextCursor(cursor);  // a bare caret types with the new format
    _flushRichTextControllerToState();
    _typingRunOpen = false;
    if (_view) _view->setFocus(Qt::OtherFocusReason);
    _redraw();
}

void ViewerInlineRichTextEditor::_toggleRichTextBold() { _format(ViewerRichTextFormatting::toggleBold); }
void ViewerInlineRichTextEditor::_toggleRichTextItalic() { _format(ViewerRichTextFormatting::toggleItalic); }
void ViewerInlineRichTextEditor::_clearRichTextHighlight() { _format(ViewerRichTextFormatting::clearHighlight); }

void ViewerInlineRichTextEditor::_applyRichTextAlignment(ViewerTextPanelAlignment alignment) {
    _format([alignment](QTextCursor& cursor) { ViewerRichTextFormatting::applyAlignment(cursor, alignment); });
}

void ViewerInlineRichTextEditor::_applyRichTextHighlightColor(quint32 argb) {
    _format([argb](QTextCursor& cursor) { ViewerRichTextFormatting::applyHighlightColor(cursor, argb); });
}

void ViewerInlineRichTextEditor::_applyRichTextColor(quint32 argb) {
    _format([argb](QTextCursor& cursor) { ViewerRichTextFormatting::applyColor(cursor, argb); });
}

void ViewerInlineRichTextEditor::_redraw() {
    if (_attached && _host.redraw) _host.redraw();
}

}  // namespace zentrova
