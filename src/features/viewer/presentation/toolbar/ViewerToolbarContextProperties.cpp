/*
 * Builds the toolbar row of contextual properties. A selected image frame gets colour, opacity,
 * padding, z-order and reset controls. Otherwise the row is built for the active tool or the
 * selected annotation: colour, stroke, opacity, text size, step markers, plus font, styles,
 * alignment and panel style for rich-text panels. setInputs keeps the newest inputs but rebuilds
 * only when something the row shows has changed, and waits while a slider is held. Controls send
 * events to the bloc, or call the rich-text runtime's callbacks when a panel's text is being
 * edited. Slider holds are bracketed by gesture events so that one drag is one step to undo.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"

#include "core/utils/Detached.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/toolbar/ViewerRecentColors.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarCompactMenuButton.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarPanelStyleButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace zentrova {

const std::vector<std::uint32_t> ViewerToolbarContextProperties::kAnnotationPalette = {
    0xFFE53935, 0xFFFF9800, 0xFF43A047, 0xFF1E88E5, 0xFF7B61FF, 0xFFFDD835, 0xFFFFFFFF, 0xFF212121};
const std::vector<std::uint32_t> ViewerToolbarContextProperties::kHighlightPalette = {
    0xFFFFF59D, 0xFFFFCC80, 0xFFA5D6A7, 0xFF90CAF9, 0xFFCE93D8, 0xFFFFAB91};
const std::vector<std::uint32_t> ViewerToolbarContextProperties::kPanelBackgroundPalette = {
    0xF6FFFFFF, 0xF7FFF8E1, 0xF7E8F0FE, 0xF6E8F5E9, 0xF7FFF3E0, 0x00000000};
const std::vector<std::uint32_t> ViewerToolbarContextProperties::kFramePalette = {
    0xFFFFFFFF, 0xFFF5F5F5, 0xFFE3F2FD, 0xFFE8F5E9, 0xFFFFF3E0, 0xFFFFEBEE, 0xFFEDE7F6, 0x00000000};
// The families offered by the font menu. A choice sends the family name as it stands.
const QStringList ViewerToolbarContextProperties::kFontFamilies = {
    QStringLiteral("Segoe UI"), QStringLiteral("Georgia"), QStringLiteral("Verdana"), QStringLiteral("Consolas")};

namespace {

bool isOneOf(AnnotationType kind, std::initializer_list<AnnotationType> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

QString wholeNumber(double value) { return QString::number(value, 'f', 0); }
// Takes a fraction and shows a rounded whole percent. For example, 0.35 gives lround(35.0) = 35,
// shown as "35%".
QString percent(double value) { return QString::number(std::lround(value * 100)) + QStringLiteral("%"); }

ViewerToolbarToolButton* toolButton(ViewerIcon icon, const QString& tooltip, const QString& label, bool framed,
                                    const char* name) {
    auto* button = new ViewerToolbarToolButton(icon, tooltip, label, framed);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Both absent counts as equal. Both present compares only the flags and colours the row shows. The
// runtime's callbacks are not compared, so a fresh runtime with the same flags causes no rebuild.
bool sameRuntime(const std::optional<ViewerRichTextPanelRuntime>& a,
                 const std::optional<ViewerRichTextPanelRuntime>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->hasSelection == b->hasSelection && a->isBold == b->isBold && a->isItalic == b->isItalic &&
           a->isHighlighted == b->isHighlighted && a->alignment == b->alignment && a->textColor == b->textColor &&
           a->highlightColor == b->highlightColor;
}

// For an image, only its id and frame style decide whether the row changes.
bool sameImage(const std::optional<ImageFrameComponent>& a, const std::optional<ImageFrameComponent>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->id == b->id && a->style == b->style);
}

// Only what the row shows of a mark: moving or resizing it leaves the row alone.
bool sameAnnotation(const std::optional<AnnotationElement>& a, const std::optional<AnnotationElement>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->id == b->id && a->type == b->type && a->color == b->color && a->strokeWidth == b->strokeWidth &&
           a->textSize == b->textSize && a->opacity == b->opacity && a->fontFamily == b->fontFamily &&
           a->isBold == b->isBold && a->isItalic == b->isItalic && a->hasShadow == b->hasShadow &&
           a->backgroundColor == b->backgroundColor && a->panelBorderColor == b->panelBorderColor &&
           a->panelBorderWidth == b->panelBorderWidth && a->panelAlignment == b->panelAlignment &&
           // A panel's text is typed in place, not edited from the row: each keystroke leaves the row be.
           (a->type == AnnotationType::richTextPanel || a->text == b->text);
}

// Only what the row shows: saving, drawing and the undo history leave it alone.
bool sameShownState(const ViewerState& a, const ViewerState& b) {
    // These are the tool defaults the row falls back on when no annotation is selected, plus the
    // next step number it displays.
    return a.activeTool == b.activeTool && a.activeStepMarkerNext == b.activeStepMarkerNext &&
           a.activeColor == b.activeColor && a.activeStrokeWidth == b.activeStrokeWidth &&
           a.activeTextSize == b.activeTextSize && a.activeOpacity == b.activeOpacity &&
           a.activeFontFamily == b.activeFontFamily && a.activeTextBold == b.activeTextBold &&
           a.activeTextItalic == b.activeTextItalic && a.activeTextShadow == b.activeTextShadow &&
           a.activeTextPanelBackgroundColor == b.activeTextPanelBackgroundColor &&
           a.activeTextPanelBorderColor == b.activeTextPanelBorderColor &&
           a.activeTextPanelBorderWidth == b.activeTextPanelBorderWidth &&
           a.activeTextHighlightColor == b.activeTextHighlightColor &&
           a.activeTextPanelAlignment == b.activeTextPanelAlignment;
}

}  // namespace

// The widget starts hidden with an empty outer layout. Because _built is false, the first
// setInputs always builds the row.
ViewerToolbarContextProperties::ViewerToolbarContextProperties(ViewerBloc& bloc, ViewerDialogs& dialogs,
                                                               ViewerColorPicker& picker, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _dialogs(dialogs), _picker(picker) {
    setObjectName(QStringLiteral("viewerToolbarContextProperties"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    setVisible(false);
}

ViewerToolbarContextProperties::~ViewerToolbarContextProperties() {
    // The controls go while this is whole: a slider held now ends its gesture through it.
    delete std::exchange(_content, nullptr);
    // Any remaining direct children, such as menus that colour fields parent to this as their
    // owner, are deleted here, while this object is still whole.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void ViewerToolbarContextProperties::setInputs(const ViewerState& state, std::optional<ImageFrameComponent> image,
                                               std::optional<AnnotationElement> annotation,
                                               std::optional<ViewerRichTextPanelRuntime> runtime) {
    // The rebuild is skipped only when there has been a first build and every shown part is equal
    // to the stored one.
    const bool same = _built && sameShownState(_state, state) && sameImage(_image, image) &&
                      sameAnnotation(_annotation, annotation) && sameRuntime(_runtime, runtime);
    _state = state;
    _image = std::move(image);
    _annotation = std::move(annotation);
    _runtime = std::move(runtime);  // the actions are always the newest, even when nothing shown changed
    if (same) return;
    if (_content) {
        // Rebuilding now would destroy a slider in the middle of its drag. The rebuild is marked
        // pending and _holdFinished runs it once the hold ends.
        for (auto* slider : _content->findChildren<ViewerToolbarLabeledSlider*>()) {
            if (slider->isDragging()) {
                _rebuildPending = true;
                return;
            }
        }
    }
    _rebuild();
}

void ViewerToolbarContextProperties::_rebuild() {
    // Any pending rebuild is cleared, because this rebuild covers it.
    _built = true;
    _rebuildPending = false;
    if (_content) {
        layout()->removeWidget(_content);
        _content->hide();
        _content->setParent(nullptr);  // out of the row at once, though deleted only later:
        _content->deleteLater();       // a slider's release may still be on its way out of it
        _content = nullptr;
    }
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("contextPropertiesRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // An image selection takes over the row, and annotation and tool controls are not shown with
    // it.
    if (_image) _buildImageProperties(row, *_image);
    else _buildContextualProperties(row);
    // A builder that added nothing, such as for a tool without properties, leaves an empty row.
    // That row is deleted, and _content becomes null.
    if (layout->count() == 0) {
        delete row;
        row = nullptr;
    } else {
        // The row goes in at the front of the outer layout.
        static_cast<QHBoxLayout*>(this->layout())->insertWidget(0, row);
        for (auto* slider : row->findChildren<ViewerToolbarLabeledSlider*>()) {
            // The steps of one hold are one change to undo.
            connect(slider, &ViewerToolbarLabeledSlider::dragStarted, this, &ViewerToolbarContextProperties::_holdStarted);
            connect(slider, &ViewerToolbarLabeledSlider::dragFinished, this,
                    &ViewerToolbarContextProperties::_holdFinished);
        }
    }
    _content = row;
    // Nothing to show takes no room at all.
    setVisible(this->layout()->count() > 0);
}

// Every annotation property change goes through here as a single bloc event, with only the changed
// field set.
void ViewerToolbarContextProperties::_send(const ViewerPropertiesChanged& event) { _bloc.add(event); }

void ViewerToolbarContextProperties::_holdStarted() { _bloc.add(ViewerPropertyGestureStarted{}); }

// The gesture always ends in the bloc first, so the undo step closes even when no rebuild is
// waiting.
void ViewerToolbarContextProperties::_holdFinished() {
    _bloc.add(ViewerPropertyGestureFinished{});
    if (!_rebuildPending) return;
    // Once the release (or the hiding that ended the hold) has left the slider: the rebuild
    // takes the slider away.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This is checked again because a rebuild from another path may already have run while
            // the call was queued.
            if (!_rebuildPending) return;
            if (_content) {
                for (auto* slider : _content->findChildren<ViewerToolbarLabeledSlider*>()) {
                    if (slider->isDragging()) return;  // held again meanwhile: its release comes back here
                }
            }
            // No slider is held at this point, so replacing the row cannot cut short a drag.
            _rebuild();
        },
        Qt::QueuedConnection);
}

// Says what a picked colour would apply to. With nothing selected it returns no id and the active
// tool. Otherwise it returns the id with the annotation's type, -1 when the selected element is
// not an annotation, or -2 when no element in the frame has that id. For example, switching from
// pencil to arrow with nothing selected changes the pair, so an answer that arrives later is
// dropped.
std::pair<std::optional<QString>, int> ViewerToolbarContextProperties::_colorTarget() const {
    const ViewerState& s = _bloc.state();
    if (!s.selectedElementId) return {std::nullopt, static_cast<int>(s.activeTool)};
    for (const auto& element : s.frame->elements()) {
        if (elementId(element) != *s.selectedElementId) continue;
        const auto* a = std::get_if<AnnotationElement>(&element);
        return {s.selectedElementId, a ? static_cast<int>(a->type) : -1};
    }
    return {s.selectedElementId, -2};
}

// The target is snapshotted now and compared when the picker answers. The QPointer makes the test
// fail if this widget has been destroyed in the meantime.
std::function<bool()> ViewerToolbarContextProperties::_sameColorTarget() {
    return [self = QPointer<ViewerToolbarContextProperties>(this), target = _colorTarget()] {
        return self && self->_colorTarget() == target;
    };
}

void ViewerToolbarContextProperties::_applyAnnotationColor(std::uint32_t argb) {
    if (_kind == AnnotationType::richTextPanel && _hasRuntimeSelection()) {
        // The colour is the selected words' alone: the panel's own colour is the ink of every
        // other word, which would all change with it.
        const ViewerRichTextPanelRuntime runtime = *_runtime;
        if (runtime.beginEditing) runtime.beginEditing();
        if (runtime.applyColor) runtime.applyColor(argb);
        return;
    }
    // Without a selection in a panel, the colour goes through the bloc to the selected annotation
    // or to the tool's default.
    _send({.color = argb});
}

void ViewerToolbarContextProperties::_applyFrameBackgroundColor(std::uint32_t argb) {
    _bloc.add(ViewerSelectedFrameStyleChanged{.backgroundColor = argb});
}

void ViewerToolbarContextProperties::_buildContextualProperties(QWidget* rowWidget) {
    auto* row = static_cast<QHBoxLayout*>(rowWidget->layout());
    const std::optional<AnnotationElement>& a = _annotation;
    const ViewerState& s = _state;
    // With the selection tool and an annotation selected, the row follows that annotation's type;
    // otherwise it follows the active tool. _applyAnnotationColor later reads _kind.
    _kind = s.activeTool == AnnotationType::selection && a ? a->type : s.activeTool;
    const AnnotationType k = _kind;
    using T = AnnotationType;
    // Other kinds have no properties. Only the eraser with nothing selected gets a hint, so every
    // other case leaves the row empty.
    if (!isOneOf(k, {T::text, T::richTextPanel, T::commentBubble, T::stepMarker, T::arrow, T::rectangle, T::circle,
                     T::pencil, T::highlighter, T::blur})) {
        if (k == T::eraser && !a) {
            row->addWidget(new ViewerToolbarGroupSeparator());
            auto* hint = new QLabel(QStringLiteral("Borrador: haz clic en una anotacion para eliminarla"));
            hint->setObjectName(QStringLiteral("eraserHint"));
            QFont font = hint->font();
            font.setPixelSize(12);
            hint->setFont(font);
            hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,170);"));
            row->addWidget(hint);
        }
        return;
    }
    const bool rich = k == T::richTextPanel;
    // A selected annotation's own values take precedence over the tool's active defaults.
    const std::uint32_t color = a ? a->color : s.activeColor;
    const double strokeWidth = a ? a->strokeWidth : s.activeStrokeWidth;
    const double textSize = a ? a->textSize : s.activeTextSize;
    const double opacity = a ? a->opacity : s.activeOpacity;

    row->addWidget(new ViewerToolbarGroupSeparator());
    // For a rich panel, the field has no label and shows the editor's text colour when the runtime
    // reports one, falling back to the panel colour.
    ViewerToolbarColorField::Setup colour{
        .label = rich ? std::nullopt : std::optional<QString>(QStringLiteral("Color")),
        .icon = rich ? ViewerIcon::textColor : ViewerIcon::palette,
        .value = rich && _runtime && _runtime->textColor ? *_runtime->textColor : color,
        .palette = kAnnotationPalette,
        .tooltip = rich ? QStringLiteral("Color del texto") : QStringLiteral("Selecciona el color de la herramienta"),
        .recent = &ViewerRecentColors::annotation(),
        .onChanged = [this](std::uint32_t argb) { _applyAnnotationColor(argb); },
        .targetCheck = [this] { return _sameColorTarget(); }};
    auto* colourField = new ViewerToolbarColorField(std::move(colour), _picker, this);
    colourField->setObjectName(QStringLiteral("propertyColor"));
    row->addWidget(colourField);

    // Adds a labelled slider to the row. steps divides the range from min to max into equal
    // increments.
    const auto slider = [&](const char* name, std::function<QString(double)> labelFor, double min, double max,
                            int steps, double value, int width, std::function<void(double)> onChanged) {
        auto* widget = new ViewerToolbarLabeledSlider(std::move(labelFor), min, max, steps, value,
                                                      std::move(onChanged), width);
        widget->setObjectName(QString::fromLatin1(name));
        row->addWidget(widget);
    };
    if (isOneOf(k, {T::arrow, T::rectangle, T::circle, T::pencil})) {
        // The range 1 to 20 over 19 steps gives a step of 1.
        slider("propertyStrokeWidth", [](double v) { return QStringLiteral("Grosor ") + wholeNumber(v); }, 1, 20, 19,
               strokeWidth, 126, [this](double v) { _send({.strokeWidth = v}); });
    }
    if (isOneOf(k, {T::highlighter, T::blur})) {
        // The range 0.1 to 1.0 over 18 steps gives increments of 0.05, shown as 10% to 100%.
        slider("propertyOpacity", [](double v) { return QStringLiteral("Opacidad ") + percent(v); }, 0.1, 1.0, 18,
               opacity, 126, [this](double v) { _send({.opacity = v}); });
    }
    if (isOneOf(k, {T::text, T::richTextPanel, T::commentBubble, T::stepMarker})) {
        // The range 10 to 56 over 23 steps gives a step of 2.
        slider("propertyTextSize", [](double v) { return QStringLiteral("Tam. ") + wholeNumber(v); }, 10, 56, 23,
               textSize, 88, [this](double v) { _send({.textSize = v}); });
    }
    if (k == T::stepMarker) {
        auto* reset = toolButton(ViewerIcon::restart, QStringLiteral("Reiniciar numeracion"), QStringLiteral("Reset"),
                                 false, "stepMarkerReset");
        connect(reset, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerStepMarkerResetRequested{}); });
        auto* cluster = new ViewerToolbarActionCluster({reset});
        auto* next = new QLabel(QStringLiteral("Siguiente ") + QString::number(s.activeStepMarkerNext));
        next->setObjectName(QStringLiteral("stepMarkerNext"));
        next->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200); padding-left: 8px;"));
        // The "Siguiente N" label goes in front of the reset button inside the same cluster.
        static_cast<QHBoxLayout*>(cluster->layout())->insertWidget(0, next);
        row->addWidget(cluster);
    }
    // Only a selected text, comment bubble or step marker gets this button. A rich panel is left
    // out because its text is typed in place.
    if (a && isOneOf(a->type, {T::text, T::commentBubble, T::stepMarker})) {
        auto* edit = toolButton(ViewerIcon::notePencil, QStringLiteral("Editar texto"), QStringLiteral("Editar"), true,
                                "propertyEditText");
        connect(edit, &QAbstractButton::clicked, this,
                [this, text = a->text] { runDetached(_editText(text), "ViewerToolbarContextProperties::_editText"); });
        row->addWidget(edit);
    }
    // Everything below this point applies only to rich-text panels.
    if (!rich) return;

    const QString family = a ? a->fontFamily : s.activeFontFamily;
    const bool bold = a ? a->isBold : s.activeTextBold;
    const bool italic = a ? a->isItalic : s.activeTextItalic;
    const bool shadow = a ? a->hasShadow : s.activeTextShadow;
    const std::uint32_t background = a ? a->backgroundColor : s.activeTextPanelBackgroundColor;
    const std::uint32_t border = a ? a->panelBorderColor : s.activeTextPanelBorderColor;
    const double borderWidth = a ? a->panelBorderWidth : s.activeTextPanelBorderWidth;
    // Alignment is taken from the live editor first, then from the selected panel, then from the
    // tool default.
    const ViewerTextPanelAlignment alignment = _runtime && _runtime->alignment ? *_runtime->alignment
                                               : a                             ? a->panelAlignment
                                                                               : s.activeTextPanelAlignment;
    const bool selection = _hasRuntimeSelection();

    auto* font = new ViewerToolbarCompactMenuButton(family, kFontFamilies,
                                                    [this](const QString& f) { _send({.fontFamily = f}); });
    font->setObjectName(QStringLiteral("propertyFont"));
    row->addWidget(font);

    auto* boldButton = toolButton(ViewerIcon::bold, QStringLiteral("Negrita"), {}, false, "propertyBold");
    auto* italicButton = toolButton(ViewerIcon::italic, QStringLiteral("Cursiva"), {}, false, "propertyItalic");
    // When text is selected in the panel, the buttons show that text's bold and italic state;
    // otherwise they show the panel's own.
    boldButton->setHighlighted(selection ? _runtime->isBold : bold);
    italicButton->setHighlighted(selection ? _runtime->isItalic : italic);
    // The captured value is the panel state that was shown, so a click without a selection sends
    // its inverse. After the state changes, a rebuild captures the new value.
    connect(boldButton, &QAbstractButton::clicked, this, [this, bold] {
        if (_hasRuntimeSelection()) {
            const ViewerRichTextPanelRuntime runtime = *_runtime;
            if (runtime.beginEditing) runtime.beginEditing();
            if (runtime.toggleBold) runtime.toggleBold();
        } else {
            _send({.isBold = !bold});
        }
    });
    connect(italicButton, &QAbstractButton::clicked, this, [this, italic] {
        if (_hasRuntimeSelection()) {
            const ViewerRichTextPanelRuntime runtime = *_runtime;
            if (runtime.beginEditing) runtime.beginEditing();
            if (runtime.toggleItalic) runtime.toggleItalic();
        } else {
            _send({.isItalic = !italic});
        }
    });
    ViewerToolbarColorField::Setup highlight{
        .icon = ViewerIcon::paintBucket,
        .value = selection && _runtime->highlightColor ? *_runtime->highlightColor : s.activeTextHighlightColor,
        .palette = kHighlightPalette,
        .tooltip = QStringLiteral("Color del resaltado"),
        .recent = &ViewerRecentColors::highlight(),
        .onChanged =
            [this](std::uint32_t argb) {
                // The highlight colour always goes to the bloc. When words are selected, it is
                // also applied to those words through the editor.
                _send({.highlightColor = argb});
                if (_hasRuntimeSelection()) {
                    const ViewerRichTextPanelRuntime runtime = *_runtime;
                    if (runtime.beginEditing) runtime.beginEditing();
                    if (runtime.applyHighlightColor) runtime.applyHighlightColor(argb);
                }
            },
        .targetCheck = [this] { return _sameColorTarget(); }};
    // The clear entry appears only when the selected text is already highlighted.
    if (selection && _runtime->isHighlighted) {
        highlight.clearLabel = QStringLiteral("Quitar resaltado");
        highlight.onClear = [this] {
            // The runtime may be gone by the time the entry is clicked.
            if (!_runtime) return;
            const ViewerRichTextPanelRuntime runtime = *_runtime;
            if (runtime.beginEditing) runtime.beginEditing();
            if (runtime.clearHighlight) runtime.clearHighlight();
        };
    }
    auto* highlightField = new ViewerToolbarColorField(std::move(highlight), _picker, this);
    highlightField->setObjectName(QStringLiteral("propertyHighlight"));
    auto* shadowButton =
        toolButton(ViewerIcon::shadow, QStringLiteral("Sombreado del panel"), {}, false, "propertyShadow");
    shadowButton->setHighlighted(shadow);
    connect(shadowButton, &QAbstractButton::clicked, this, [this, shadow] { _send({.hasShadow = !shadow}); });
    // Bold, italic, highlight and shadow share one cluster. The last two are appended to the
    // cluster's own layout.
    auto* styleCluster = new ViewerToolbarActionCluster({boldButton, italicButton});
    auto* clusterRow = static_cast<QHBoxLayout*>(styleCluster->layout());
    clusterRow->addWidget(highlightField);
    clusterRow->addWidget(shadowButton);
    row->addWidget(styleCluster);

    struct Align {
        ViewerTextPanelAlignment value;
        ViewerIcon icon;
        QString tooltip;
        const char* name;
    };
    const Align aligns[] = {
        {ViewerTextPanelAlignment::left, ViewerIcon::alignLeft, QStringLiteral("Alinear a la izquierda"), "alignLeft"},
        {ViewerTextPanelAlignment::center, ViewerIcon::alignCenter, QStringLiteral("Centrar"), "alignCenter"},
        {ViewerTextPanelAlignment::right, ViewerIcon::alignRight, QStringLiteral("Alinear a la derecha"), "alignRight"},
        {ViewerTextPanelAlignment::justify, ViewerIcon::alignJustify, QStringLiteral("Justificar"), "alignJustify"}};
    std::vector<ViewerToolbarToolButton*> alignButtons;
    for (const Align& align : aligns) {
        auto* button = toolButton(align.icon, align.tooltip, {}, false, align.name);
        button->setHighlighted(align.value == alignment);
        connect(button, &QAbstractButton::clicked, this, [this, value = align.value] {
            // While the runtime exists, alignment goes through the editor whether or not text is
            // selected. Otherwise it is sent as a panel property.
            if (_runtime) {
                const ViewerRichTextPanelRuntime runtime = *_runtime;
                if (runtime.beginEditing) runtime.beginEditing();
                if (runtime.applyAlignment) runtime.applyAlignment(value);
            } else {
                _send({.panelAlignment = value});
            }
        });
        alignButtons.push_back(button);
    }
    row->addWidget(new ViewerToolbarActionCluster(alignButtons));

    auto* panelStyle = new ViewerToolbarPanelStyleButton(
        {.backgroundColor = background,
         .borderColor = border,
         .borderWidth = borderWidth,
         .backgroundPalette = kPanelBackgroundPalette,
         .borderPalette = kAnnotationPalette,
         .recent = &ViewerRecentColors::frame(),
         .onBackgroundChanged = [this](std::uint32_t argb) { _send({.panelBackgroundColor = argb}); },
         .onBorderChanged = [this](std::uint32_t argb) { _send({.panelBorderColor = argb}); },
         .onBorderWidthChanged = [this](double v) { _send({.panelBorderWidth = v}); },
         .onDragging =
             [this](bool held) {
                 // The panel style's drags report holds the same way the sliders do, so each drag
                 // is bracketed as one undo step.
                 if (held) _holdStarted();
                 else _holdFinished();
             },
         .targetCheck = [this] { return _sameColorTarget(); }},
        _picker, this);
    panelStyle->setObjectName(QStringLiteral("propertyPanelStyle"));
    row->addWidget(panelStyle);
}

void ViewerToolbarContextProperties::_buildImageProperties(QWidget* rowWidget, const ImageFrameComponent& image) {
    auto* row = static_cast<QHBoxLayout*>(rowWidget->layout());
    const ImageFrameStyle& style = image.style;
    row->addWidget(new ViewerToolbarGroupSeparator());
    // The frame colour goes to the selected frame's style rather than to an annotation.
    auto* frameColour = new ViewerToolbarColorField(
        {.icon = ViewerIcon::square,
         .value = style.backgroundColor,
         .palette = kFramePalette,
         .tooltip = QStringLiteral("Color del frame"),
         .recent = &ViewerRecentColors::frame(),
         .onChanged = [this](std::uint32_t argb) { _applyFrameBackgroundColor(argb); },
         .menuTitle = QStringLiteral("Selecciona el color del frame"),
         .targetCheck = [this] { return _sameColorTarget(); }},
        _picker, this);
    frameColour->setObjectName(QStringLiteral("propertyFrameColor"));
    row->addWidget(frameColour);

    // The range 0 to 1 over 20 steps gives increments of 0.05. Padding below runs from 0 to 80
    // over 40 steps of 2.
    auto* opacity = new ViewerToolbarLabeledSlider(
        [](double v) { return QStringLiteral("Opacidad ") + percent(v); }, 0, 1, 20, style.backgroundOpacity,
        [this](double v) { _bloc.add(ViewerSelectedFrameStyleChanged{.backgroundOpacity = v}); }, 126);
    opacity->setObjectName(QStringLiteral("propertyFrameOpacity"));
    row->addWidget(opacity);
    auto* padding = new ViewerToolbarLabeledSlider(
        [](double v) { return QStringLiteral("Padding ") + wholeNumber(v); }, 0, 80, 40, style.padding,
        [this](double v) { _bloc.add(ViewerSelectedFrameStyleChanged{.padding = v}); }, 126);
    padding->setObjectName(QStringLiteral("propertyFramePadding"));
    row->addWidget(padding);

    auto* back = toolButton(ViewerIcon::sendBackward, QStringLiteral("Enviar atras"), {}, true, "imageSendBackward");
    auto* front = toolButton(ViewerIcon::bringForward, QStringLiteral("Traer al frente"), {}, true, "imageBringForward");
    // The image id is captured at build time, so the button moves that frame even if the selection
    // changes afterwards.
    connect(back, &QAbstractButton::clicked, this,
            [this, id = image.id] { _bloc.add(ViewerElementZOrderChanged{.elementId = id, .bringForward = false}); });
    connect(front, &QAbstractButton::clicked, this,
            [this, id = image.id] { _bloc.add(ViewerElementZOrderChanged{.elementId = id, .bringForward = true}); });
    row->addWidget(back);
    row->addWidget(front);

    auto* reset = new QPushButton(QStringLiteral("Default"));
    reset->setObjectName(QStringLiteral("imageFrameDefault"));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setFocusPolicy(Qt::NoFocus);
    reset->setFixedHeight(32);
    reset->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,210); background: transparent;"
                                        " border: none; padding: 0 10px; font-weight: 600; }"
                                        "QPushButton:hover { background: rgba(255,255,255,15); border-radius: 8px; }"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // All default fields are sent in one event, so a reset is a single change to the frame
        // style.
        _bloc.add(ViewerSelectedFrameStyleChanged{.backgroundColor = 0xFFFFFFFF,
                                                  .backgroundOpacity = 1.0,
                                                  .borderColor = 0x33000000,
                                                  .borderWidth = 1.0,
                                                  .padding = 0.0});
    });
    row->addWidget(reset);
}

// Waits for the text dialog. The widget may be destroyed or hidden while it waits, so the QPointer
// is checked before any member is touched.
QCoro::Task<> ViewerToolbarContextProperties::_editText(QString current) {
    QPointer<ViewerToolbarContextProperties> self(this);
    const std::optional<QString> answer =
        co_await _dialogs.promptText(window(), current, QStringLiteral("Editar texto"));
    // Nothing is applied if the dialog was cancelled or the row is gone or hidden.
    if (!self || !self->isVisible() || !answer) co_return;
    const QString trimmed = answer->trimmed();
    // A blank answer is ignored and leaves the existing text unchanged.
    if (trimmed.isEmpty()) co_return;
    // The text is applied to whatever element is selected when the dialog closes.
    _bloc.add(ViewerSelectedElementTextUpdated{trimmed});
}

}  // namespace zentrova
