/*
 * Builds the editor's top strip and keeps it in step with the bloc. The constructor resolves the
 * colour picker, then lays out the tool groups, the action buttons and the context-properties area
 * in a horizontally scrolling row. Each click only adds an event to the bloc. The bloc's
 * stateChanged signal drives _syncWithState, which sets each group's icon and highlight from the
 * active tool and hands the selected element to the context area. The widgets must exist before
 * the first sync, and the connection is dropped in the destructor.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"

#include "core/utils/Detached.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvasInteractionService.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/toolbar/ViewerColorPickerDialog.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarContextProperties.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace zentrova {

namespace {

// The menu button shows the active tool of its group. Any tool outside the group also falls to the
// default, so with the pencil active the shapes button shows the rectangle.
ViewerIcon shapeIcon(AnnotationType tool) {
    switch (tool) {
    case AnnotationType::arrow: return ViewerIcon::arrow;
    case AnnotationType::circle: return ViewerIcon::circle;
    default: return ViewerIcon::rectangle;
    }
}
// Every tool other than the three listed maps to the plain text icon, whether or not it belongs to
// this group.
ViewerIcon commentIcon(AnnotationType tool) {
    switch (tool) {
    case AnnotationType::richTextPanel: return ViewerIcon::panelLines;
    case AnnotationType::commentBubble: return ViewerIcon::bubble;
    case AnnotationType::stepMarker: return ViewerIcon::numbered;
    default: return ViewerIcon::text;
    }
}
// Both the blur tool and every tool outside the group land on blurDots, which is also the group's
// own icon.
ViewerIcon markingIcon(AnnotationType tool) {
    switch (tool) {
    case AnnotationType::highlighter: return ViewerIcon::highlighter;
    case AnnotationType::pencil: return ViewerIcon::pencil;
    case AnnotationType::eraser: return ViewerIcon::broom;
    default: return ViewerIcon::blurDots;
    }
}
// A linear search, which is enough for the lists of three or four tools passed in.
bool isOneOf(AnnotationType tool, std::initializer_list<AnnotationType> tools) {
    return std::find(tools.begin(), tools.end(), tool) != tools.end();
}

}  // namespace

ViewerToolbar::ViewerToolbar(ViewerBloc& bloc, ViewerDialogs& dialogs, QWidget* parent, ViewerColorPicker* colorPicker)
    : QWidget(parent), _bloc(bloc), _dialogs(dialogs) {
    // With no picker given, the toolbar makes and owns a system one held in _ownPicker for its
    // whole life. _picker must be set before _buildToolGroups, because the context area takes it
    // by reference.
    if (!colorPicker) {
        _ownPicker = std::make_unique<SystemViewerColorPicker>();
        colorPicker = _ownPicker.get();
    }
    _picker = colorPicker;
    setObjectName(QStringLiteral("viewerToolbar"));
    setFixedHeight(66);
    auto* outer = new QHBoxLayout(this);
    // The one-pixel bottom margin keeps the scroll area off the divider line drawn in paintEvent.
    outer->setContentsMargins(0, 0, 0, 1);
    // The row scrolls sideways when the window is too narrow for it.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // A click on a control of the row leaves the keyboard where it was (the text of a panel
    // being typed in keeps it): Qt gives it to the nearest parent that takes focus otherwise.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area and the widgets nested two levels inside it are made transparent, so the
    // dark fill from paintEvent shows through the row.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The row is made without a parent; setWidget then reparents it into the scroll area.
    _row = new QWidget();
    scroll->setWidget(_row);
    outer->addWidget(scroll);
    _buildToolGroups();
    // The state connection is made only after the buttons exist, because _syncWithState
    // dereferences them. The direct call that follows gives the toolbar its first look without
    // waiting for a state change.
    _stateConnection = connect(&_bloc, &BlocBase::stateChanged, this, &ViewerToolbar::_syncWithState);
    _syncWithState();
}

void ViewerToolbar::_buildToolGroups() {
    auto* row = new QHBoxLayout(_row);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // A factory that turns a tool into a click handler. It is shared by the cursor button and
    // every menu entry, so all of them go through _setTool.
    const auto tool = [this](AnnotationType t) { return [this, t] { _setTool(t); }; };

    _cursor = new ViewerToolbarToolButton(ViewerIcon::pointer, QStringLiteral("Cursor"), QStringLiteral("Cursor"), true);
    _cursor->setObjectName(QStringLiteral("toolCursor"));
    connect(_cursor, &QAbstractButton::clicked, this, tool(AnnotationType::selection));
    _shapes = new ViewerToolbarMenuButton(
        ViewerIcon::rectangle, QStringLiteral("Formas"), QStringLiteral("Formas"),
        {{ViewerIcon::arrow, QStringLiteral("Flecha"), tool(AnnotationType::arrow)},
         {ViewerIcon::rectangle, QStringLiteral("Rectangulo"), tool(AnnotationType::rectangle)},
         {ViewerIcon::circle, QStringLiteral("Circulo"), tool(AnnotationType::circle)}});
    _shapes->setObjectName(QStringLiteral("menuFormas"));
    _comments = new ViewerToolbarMenuButton(
        ViewerIcon::text, QStringLiteral("Comentarios"), QStringLiteral("Comentarios"),
        {{ViewerIcon::text, QStringLiteral("Texto"), tool(AnnotationType::text)},
         {ViewerIcon::panelLines, QStringLiteral("Panel texto"), tool(AnnotationType::richTextPanel)},
         {ViewerIcon::bubble, QStringLiteral("Burbuja"), tool(AnnotationType::commentBubble)},
         {ViewerIcon::numbered, QStringLiteral("Numerador"), tool(AnnotationType::stepMarker)}});
    _comments->setObjectName(QStringLiteral("menuComentarios"));
    _marking = new ViewerToolbarMenuButton(
        ViewerIcon::blurDots, QStringLiteral("Marcado"), QStringLiteral("Marcado"),
        {{ViewerIcon::highlighter, QStringLiteral("Highlighter"), tool(AnnotationType::highlighter)},
         {ViewerIcon::pencil, QStringLiteral("Lapiz"), tool(AnnotationType::pencil)},
         {ViewerIcon::blurDots, QStringLiteral("Blur"), tool(AnnotationType::blur)},
         {ViewerIcon::broom, QStringLiteral("Borrador"), tool(AnnotationType::eraser)}});
    _marking->setObjectName(QStringLiteral("menuMarcado"));

    auto* undo = new ViewerToolbarToolButton(ViewerIcon::undo, QStringLiteral("Deshacer (Ctrl+Z)"), {}, false);
    auto* redo = new ViewerToolbarToolButton(ViewerIcon::redo, QStringLiteral("Rehacer (Ctrl+Y)"), {}, false);
    undo->setObjectName(QStringLiteral("actionUndo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    connect(undo, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerUndoRequested{}); });
    connect(redo, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerRedoRequested{}); });
    auto* image = new ViewerToolbarToolButton(ViewerIcon::photoPlus, QStringLiteral("Agregar imagen"),
                                              QStringLiteral("Imagen"), true);
    image->setObjectName(QStringLiteral("actionImage"));
    // runDetached starts the coroutine without awaiting it, so the click handler returns while the
    // file dialog is still open.
    connect(image, &QAbstractButton::clicked, this,
            [this] { runDetached(_pickAndAddImage(), "ViewerToolbar::_pickAndAddImage"); });
    auto* copy = new ViewerToolbarToolButton(ViewerIcon::copy, QStringLiteral("Copiar al portapapeles"), {}, false);
    auto* share = new ViewerToolbarToolButton(ViewerIcon::share, QStringLiteral("Compartir"), {}, false);
    copy->setObjectName(QStringLiteral("actionCopy"));
    share->setObjectName(QStringLiteral("actionShare"));
    connect(copy, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerCopyRequested{}); });
    connect(share, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerShareRequested{}); });

    auto* save = new ViewerToolbarToolButton(
        ViewerIcon::disk,
        QStringLiteral("Guardar imagen final. Este paso actualiza el archivo visible fuera del visor."),
        QStringLiteral("Guardar final"), true);
    save->setObjectName(QStringLiteral("actionSave"));
    save->setFilled(true);
    // Saving the final image is just an export event; the bloc does the work.
    connect(save, &QAbstractButton::clicked, this, [this] { _bloc.add(ViewerExportRequested{}); });

    // Each call appends a fresh separator widget, so every group boundary gets its own.
    const auto separator = [row] { row->addWidget(new ViewerToolbarGroupSeparator()); };
    row->addWidget(_cursor);
    separator();
    row->addWidget(_shapes);
    row->addWidget(_comments);
    row->addWidget(_marking);
    separator();
    row->addWidget(new ViewerToolbarActionCluster({undo, redo}));
    separator();
    row->addWidget(image);
    row->addWidget(new ViewerToolbarActionCluster({copy, share}));
    separator();
    row->addWidget(save);
    row->addSpacing(4);
    // The context area comes after the save button, and the trailing stretch keeps the whole row
    // packed to the left when there is room to spare.
    _contextArea = new ViewerToolbarContextProperties(_bloc, _dialogs, *_picker);
    row->addWidget(_contextArea);
    row->addStretch();
}

// The destructor body runs before QWidget's destructor deletes the children, so the disconnect
// happens while every widget is still whole.
ViewerToolbar::~ViewerToolbar() { disconnect(_stateConnection); }

QWidget* ViewerToolbar::contextArea() const { return _contextArea; }

// Re-syncing at once gives the context area the new runtime, or its absence, without waiting for
// the next state change.
void ViewerToolbar::setRichTextRuntime(std::optional<ViewerRichTextPanelRuntime> runtime) {
    _runtime = std::move(runtime);
    _syncWithState();
}

// Reads the current state and sets every piece of the toolbar's looks from it, so calling it again
// with the same state changes nothing. The selected element is split by variant. When it is an
// image frame only image is set, when it is an annotation only annotation is set, and when nothing
// is selected both stay empty.
void ViewerToolbar::_syncWithState() {
    const ViewerState& state = _bloc.state();
    const AnnotationType tool = state.activeTool;
    std::optional<ImageFrameComponent> image;
    std::optional<AnnotationElement> annotation;
    if (const std::optional<CanvasElement> selected = _selectedElement(state)) {
        if (const auto* i = std::get_if<ImageFrameComponent>(&*selected)) image = *i;
        if (const auto* a = std::get_if<AnnotationElement>(&*selected)) annotation = *a;
    }
    _contextArea->setInputs(state, std::move(image), std::move(annotation), _runtime);
    _cursor->setHighlighted(tool == AnnotationType::selection);
    _shapes->setIcon(shapeIcon(tool));
    // A group lights up only while its own tool is active; the cursor is highlighted for the
    // selection tool alone.
    _shapes->setHighlighted(isOneOf(tool, {AnnotationType::arrow, AnnotationType::rectangle, AnnotationType::circle}));
    _comments->setIcon(commentIcon(tool));
    _comments->setHighlighted(isOneOf(tool, {AnnotationType::text, AnnotationType::richTextPanel,
                                             AnnotationType::commentBubble, AnnotationType::stepMarker}));
    _marking->setIcon(markingIcon(tool));
    _marking->setHighlighted(isOneOf(
        tool, {AnnotationType::highlighter, AnnotationType::pencil, AnnotationType::blur, AnnotationType::eraser}));
}

// The tool change goes in first. Choosing any drawing tool then clears the selection, while
// choosing the cursor keeps whatever was selected.
void ViewerToolbar::_setTool(AnnotationType tool) {
    _bloc.add(ViewerToolChanged{tool});
    if (tool != AnnotationType::selection) _bloc.add(ViewerElementSelected{std::nullopt});
}

// The QPointer is taken before awaiting the dialog, because the toolbar may be destroyed or hidden
// while it is open. A cancelled dialog or an empty path adds nothing.
QCoro::Task<> ViewerToolbar::_pickAndAddImage() {
    QPointer<ViewerToolbar> self(this);
    const std::optional<QString> path = co_await _dialogs.pickImageFile(window());
    if (!self || !self->isVisible() || !path || path->isEmpty()) co_return;
    _bloc.add(ViewerImageAdded{.imagePath = *path});  // with the default frame style
}

std::optional<CanvasElement> ViewerToolbar::_selectedElement(const ViewerState& state) {
    return ViewerCanvasInteractionService::selectedElement(state);
}

// The fill is opaque, so nothing behind the toolbar shows through. The last pixel row gets a faint
// white line that serves as the bottom divider.
void ViewerToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFF161616));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 26));
}

}  // namespace zentrova
