#pragma once

#include "features/viewer/presentation/ViewerRichTextPanelRuntime.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zentrova {

class ViewerBloc;
class ViewerColorPicker;
class ViewerDialogs;
class ViewerToolbarMenuButton;
class ViewerToolbarToolButton;
class ViewerToolbarContextProperties;

// The strip across the top of the editor: the tools, undo and redo, adding an image,
// copying, sharing and saving the final image. It keeps no document state: its looks
// follow the editor's state.
class ViewerToolbar : public QWidget {
    Q_OBJECT
public:
    // Without a colour picker the toolbar asks with its own dialog.
    ViewerToolbar(ViewerBloc& bloc, ViewerDialogs& dialogs, QWidget* parent = nullptr,
                  ViewerColorPicker* colorPicker = nullptr);
    ~ViewerToolbar() override;

    // The inline rich-text editor's selection and commands, while one exists.
    void setRichTextRuntime(std::optional<ViewerRichTextPanelRuntime> runtime);

    void _setTool(AnnotationType tool);
    QCoro::Task<> _pickAndAddImage();
    static std::optional<CanvasElement> _selectedElement(const ViewerState& state);

    // The properties of what is drawn or selected sit here, after the tool groups.
    QWidget* contextArea() const;
    ViewerToolbarContextProperties* contextProperties() const { return _contextArea; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Kept so that the destructor can let go of the state before the widget's children are
    // torn down: a held slider hidden then ends its gesture, and the state that follows must
    // not reach a toolbar that is half destroyed.
    QMetaObject::Connection _stateConnection;
    void _buildToolGroups();
    void _syncWithState();

    ViewerBloc& _bloc;
    ViewerDialogs& _dialogs;
    ViewerToolbarToolButton* _cursor = nullptr;
    ViewerToolbarMenuButton* _shapes = nullptr;
    ViewerToolbarMenuButton* _comments = nullptr;
    ViewerToolbarMenuButton* _marking = nullptr;
    QWidget* _row = nullptr;
    std::unique_ptr<ViewerColorPicker> _ownPicker;
    ViewerColorPicker* _picker = nullptr;
    std::optional<ViewerRichTextPanelRuntime> _runtime;
    ViewerToolbarContextProperties* _contextArea = nullptr;
};

}  // namespace zentrova
