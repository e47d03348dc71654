#pragma once

#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextPanelRuntime.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTextCursor;
class QTextDocument;
class QWheelEvent;
class QWidget;

namespace zentrova {

class ViewerBloc;
class ViewerRichTextEditorView;

// In-place editing of the selected rich-text panel, the viewer page's part of it: while a
// panel is selected an editor holds its document; while editing is on, the editor lies over
// the panel's box on the canvas, styled as the painter paints the panel, and the painter
// leaves the panel out. Every change of the document goes to the editor's state at once.
class ViewerInlineRichTextEditor : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* canvas = nullptr;            // the overlay's parent, in canvas units
        std::function<void()> redraw;         // the page shows the editor's new state
        std::function<void()> takeFocusBack;  // the page takes the keyboard from the editor
    };

    ViewerInlineRichTextEditor(ViewerBloc& bloc, Host host, QObject* parent = nullptr);
    ~ViewerInlineRichTextEditor() override;

    // The page is going away: nothing is sent or redrawn from now on.
    void detach();

    static std::optional<AnnotationElement> _selectedRichTextPanel(const ViewerState& state);
    static double _richTextPanelScale(const AnnotationElement& panel, const QRectF& box);
    static QMarginsF _richTextPanelPadding(double scale);
    static RichTextBase _richTextPanelBaseStyle(const AnnotationElement& panel, double scale);

    // Run for every new state before the page shows it, with the zoom the canvas shows and
    // whether the panel tool was the one in use just before (a panel it placed opens at once).
    void _syncRichTextEditor(const ViewerState& state, double zoom, bool placedWithPanelTool);
    void _disposeRichTextEditor();
    void _handleRichTextControllerChanged();
    void _flushRichTextControllerToState();
    void _beginRichTextEditing(const QString& panelId);
    // Whether the wheel was taken to scroll the panel being edited; the point is in canvas units.
    bool _handleRichTextPointerScroll(QWheelEvent* event, const ViewerState& state, QPointF canvasPoint, double zoom);
    // Lays the editor over the panel, or hides it.
    void _buildInlineRichTextOverlays(const ViewerState& state, double zoom);
    std::optional<ViewerRichTextPanelRuntime> _buildRichTextRuntime();

    void _toggleRichTextBold();
    void _toggleRichTextItalic();
    void _clearRichTextHighlight();
    void _applyRichTextAlignment(ViewerTextPanelAlignment alignment);
    void _applyRichTextHighlightColor(quint32 argb);
    void _applyRichTextColor(quint32 argb);

    // The panel the painter leaves out while the editor shows it.
    std::optional<QString> hiddenElementId() const;
    bool isInlineEditing() const { return _inlineEditing; }
    const QString& editingPanelId() const { return _editingPanelId; }
    ViewerRichTextEditorView* view() const { return _view; }
    QWidget* overlay() const { return _overlay; }
    QTextDocument* document() const { return _document; }

private:
    void _createEditor(const AnnotationElement& panel, const QString& delta, const RichTextBase& base);
    void _replaceDocument(const QString& delta, const RichTextBase& base);
    void _onFocusLost(Qt::FocusReason reason);
    void _format(const std::function<void(QTextCursor&)>& command);
    void _formatSelection(const std::function<void(QTextCursor&)>& command);
    void _send(bool startsUndoStep);
    void _redraw();

    ViewerBloc& _bloc;
    Host _host;
    bool _attached = true;

    QPointer<QTextDocument> _document;          // the controller: the panel's text and formats
    QPointer<ViewerRichTextEditorView> _view;   // focus holder and scroll controller
    QPointer<QWidget> _overlay;                 // the panel's box around the view
    QString _editingPanelId;
    QString _lastDeltaJson;
    QString _documentJsonAsLoaded;  // the document's own form when it came from the state, until edited
    bool _applyingDocument = false;
    bool _sending = false;  // the editor's own change is on its way through the editor's state
    bool _focusRequested = false;
    bool _inlineEditing = false;
    // A run of typing is one step to undo: its first change opens the step.
    bool _typingRunOpen = false;
};

}  // namespace zentrova
