#pragma once

#include "features/viewer/presentation/ViewerEvent.h"
#include "features/viewer/presentation/ViewerRichTextPanelRuntime.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zentrova {

class ViewerBloc;
class ViewerColorPicker;
class ViewerDialogs;

// The right-hand side of the toolbar: the properties of what is drawn next, or of the
// selected mark, panel or image, each control ending in an editor event (or, for text
// selected inside a panel being edited, in a formatting command of the inline editor).
// The row is rebuilt whenever what it shows changes, except while one of its sliders is
// held (by its handle or its groove): the hold would lose its slider, so the rebuild waits
// for the release.
class ViewerToolbarContextProperties : public QWidget {
    Q_OBJECT
public:
    static const std::vector<std::uint32_t> kAnnotationPalette;
    static const std::vector<std::uint32_t> kHighlightPalette;
    static const std::vector<std::uint32_t> kPanelBackgroundPalette;
    static const std::vector<std::uint32_t> kFramePalette;
    static const QStringList kFontFamilies;

    ViewerToolbarContextProperties(ViewerBloc& bloc, ViewerDialogs& dialogs, ViewerColorPicker& picker,
                                   QWidget* parent = nullptr);
    ~ViewerToolbarContextProperties() override;

    void setInputs(const ViewerState& state, std::optional<ImageFrameComponent> image,
                   std::optional<AnnotationElement> annotation, std::optional<ViewerRichTextPanelRuntime> runtime);

    void _applyAnnotationColor(std::uint32_t argb);
    void _applyFrameBackgroundColor(std::uint32_t argb);
    // The row of the current inputs, empty when nothing applies.
    QWidget* content() const { return _content; }

private:
    void _rebuild();
    void _buildContextualProperties(QWidget* row);
    void _buildImageProperties(QWidget* row, const ImageFrameComponent& image);
    bool _hasRuntimeSelection() const { return _runtime && _runtime->hasSelection; }
    void _send(const ViewerPropertiesChanged& event);
    void _holdStarted();
    void _holdFinished();
    // What a colour chosen now would change: the selected element's id and kind, or the tool.
    std::pair<std::optional<QString>, int> _colorTarget() const;
    // Taken when the advanced picker opens: true while its answer still goes where it was meant to.
    std::function<bool()> _sameColorTarget();
    QCoro::Task<> _editText(QString current);

    ViewerBloc& _bloc;
    ViewerDialogs& _dialogs;
    ViewerColorPicker& _picker;
    ViewerState _state;
    std::optional<ImageFrameComponent> _image;
    std::optional<AnnotationElement> _annotation;
    std::optional<ViewerRichTextPanelRuntime> _runtime;
    AnnotationType _kind = AnnotationType::selection;
    QWidget* _content = nullptr;
    bool _built = false;
    bool _rebuildPending = false;
};

}  // namespace zentrova
