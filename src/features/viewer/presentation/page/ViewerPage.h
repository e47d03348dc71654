#pragma once

#include "features/viewer/presentation/ViewerState.h"

#include <QSizeF>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;
class QWheelEvent;

namespace zentrova {

class ProjectBloc;
class RecentCapturesStrip;
class RecentStripSaveIndicator;
class ViewerBloc;
class ViewerCanvas;
class ViewerCanvasDropTarget;
class ViewerDialogs;
class ViewerEmptyStateOverlay;
class ViewerInlineRichTextEditor;
class ViewerErrorNotice;
class ViewerSectionBoundary;
class ViewerToolbar;
class ViewerZoomControls;

// The editor's screen: toolbar, canvas and recent captures strip. It owns the zoom and the
// keyboard shortcuts and keeps the canvas the size of the space it gets; everything it
// shows comes from the editor's state.
class ViewerPage : public QWidget {
    Q_OBJECT
public:
    ViewerPage(ViewerBloc& viewer, ProjectBloc& projects, ViewerDialogs& dialogs, QWidget* parent = nullptr);
    ~ViewerPage() override;

    // Zoom rules.
    static std::optional<ImageFrameComponent> _fitTargetImage(const ViewerState& state);
    static double _maxZoomForState(const ViewerState& state);
    static double _fitZoomForState(const ViewerState& state, QSizeF viewport);
    void _zoomIn();
    void _zoomOut();
    void _setActualSize();
    void _fitToScreen();
    void _onPointerSignal(QWheelEvent* event);

    bool _shouldHandleDeleteAsTextInput() const;
    void _requestFrameResizeIfNeeded(QSizeF canvasSize, QSizeF requested);
    // Lays the canvas out for a viewport of the given size, as the canvas area does on
    // every layout pass.
    void _layoutCanvasArea(QSizeF viewport);

    ViewerCanvas* canvas() const { return _canvas; }
    ViewerToolbar* toolbar() const { return _toolbar; }
    RecentCapturesStrip* strip() const { return _strip; }
    ViewerZoomControls* zoomControls() const { return _zoomControls; }
    RecentStripSaveIndicator* saveIndicator() const { return _saveIndicator; }
    ViewerErrorNotice* errorNotice() const { return _errorNotice; }
    ViewerInlineRichTextEditor* richTextEditor() const { return _richText; }
    QSizeF lastViewportSize() const { return _lastViewportSize; }
    bool showsEmptyState() const;
    bool showsBusyIndicator() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _installShortcuts();
    void _onStateChanged();
    QWidget* _buildCanvasSection(QWidget* parent);
    QWidget* _buildBottomUtilityPane(QWidget* parent);
    void _onDelete();
    void _placeErrorNotice();
    double _clampStep(double zoom, const ViewerState& state) const;
    double _displayZoom(const ViewerState& state) const;
    // Shows what the inline panel editor's state says: the panel left out of the canvas, the
    // editor over it and the toolbar's view of its selection.
    void _showRichTextEditor();
    void _syncToolbarWithRichText();

    ViewerBloc& _viewer;
    ProjectBloc& _projects;
    ViewerDialogs& _dialogs;

    QSizeF _lastViewportSize{0, 0};
    std::optional<QSizeF> _pendingCanvasSize;
    std::optional<QString> _lastErrorMessage;  // the state's, as last seen

    QStackedLayout* _rootStack = nullptr;
    QWidget* _busy = nullptr;
    QWidget* _content = nullptr;
    ViewerSectionBoundary* _toolbarSection = nullptr;
    ViewerSectionBoundary* _canvasSection = nullptr;
    ViewerSectionBoundary* _stripSection = nullptr;
    ViewerToolbar* _toolbar = nullptr;
    QWidget* _canvasArea = nullptr;
    ViewerCanvasDropTarget* _dropTarget = nullptr;
    ViewerCanvas* _canvas = nullptr;
    ViewerEmptyStateOverlay* _emptyOverlay = nullptr;
    RecentCapturesStrip* _strip = nullptr;
    RecentStripSaveIndicator* _saveIndicator = nullptr;
    ViewerZoomControls* _zoomControls = nullptr;
    ViewerErrorNotice* _errorNotice = nullptr;
    ViewerInlineRichTextEditor* _richText = nullptr;
    AnnotationType _lastActiveTool = AnnotationType::selection;
};

}  // namespace zentrova
