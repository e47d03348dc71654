#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QDialog>
#include <QRgb>

class QCheckBox;

namespace zentrova {

class AppColorPicker;
class ProjectBloc;

// The edit dialog of one project: its name and folder to read, its colour and default flag to
// change. The confirm button sends the changed project to the state machine and closes.
class ProjectFormModal : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 460;

    ProjectFormModal(ProjectEntity project, ProjectBloc& bloc, QWidget* parent = nullptr);

    QRgb selectedColor() const { return _selectedColor; }
    bool isDefaultChecked() const { return _isDefault; }
    AppColorPicker* colorPicker() const { return _picker; }
    QCheckBox* defaultCheck() const { return _defaultCheck; }

private:
    void _submit();

    ProjectEntity _project;
    ProjectBloc& _bloc;
    QRgb _selectedColor;
    bool _isDefault;
    AppColorPicker* _picker = nullptr;
    QCheckBox* _defaultCheck = nullptr;
};

}  // namespace zentrova
