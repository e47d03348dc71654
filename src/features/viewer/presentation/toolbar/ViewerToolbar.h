#pragma once

#include "features/viewer/presentation/ViewerState.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zentrova {

class ViewerBloc;
class ViewerDialogs;
class ViewerToolbarMenuButton;
class ViewerToolbarToolButton;

// The strip across the top of the editor: the tools, undo and redo, adding an image,
// copying, sharing and saving the final image. It keeps no document state: its looks
// follow the editor's state.
class ViewerToolbar : public QWidget {
    Q_OBJECT
public:
    ViewerToolbar(ViewerBloc& bloc, ViewerDialogs& dialogs, QWidget* parent = nullptr);

    void _setTool(AnnotationType tool);
    QCoro::Task<> _pickAndAddImage();
    static std::optional<CanvasElement> _selectedElement(const ViewerState& state);

    // The properties of what is drawn or selected sit here, after the tool groups.
    QWidget* contextArea() const { return _contextArea; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _buildToolGroups();
    void _syncWithState();

    ViewerBloc& _bloc;
    ViewerDialogs& _dialogs;
    ViewerToolbarToolButton* _cursor = nullptr;
    ViewerToolbarMenuButton* _shapes = nullptr;
    ViewerToolbarMenuButton* _comments = nullptr;
    ViewerToolbarMenuButton* _marking = nullptr;
    QWidget* _row = nullptr;
    QWidget* _contextArea = nullptr;
};

}  // namespace zentrova
