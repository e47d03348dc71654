#pragma once

#include "core/utils/EventChannel.h"
#include "features/projects/domain/ProjectEntity.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zentrova {

namespace platform {
class FolderOpener;
}

class AppButton;
class AppText;
class ProjectBloc;
class ProjectFolderPicker;
class ProjectFormModal;

// The projects window: the title, the project list as the state machine publishes it, and the
// button that adds a project by picking its folder. A launch with the open-create flag, and
// every later one that asks for it, starts that add flow; only one picker is open at a time.
class ProjectListPage : public QWidget {
    Q_OBJECT
public:
    ProjectListPage(ProjectBloc& bloc, bool openCreateOnStart, EventChannel<NoPayload>* openCreateChannel,
                    std::unique_ptr<ProjectFolderPicker> picker, std::unique_ptr<platform::FolderOpener> opener,
                    QWidget* parent = nullptr);
    ~ProjectListPage() override;

    // The add flow: picks a folder and adds it as a project (or makes the existing one the
    // default). Does nothing while a picker is open.
    void openCreateModalExternally();
    bool isPickingFolder() const { return _isPickingFolder; }

    // The edit dialog of a project, opened over this screen without blocking.
    ProjectFormModal* openEditDialog(const ProjectEntity& project);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _render();
    QCoro::Task<> _pickAndAdd();
    void _requestAddFlow();
    void _placeAddButton();

    ProjectBloc& _bloc;
    std::unique_ptr<ProjectFolderPicker> _picker;
    // Shared with the thread that hands a folder over, which may outlive the page.
    std::shared_ptr<platform::FolderOpener> _opener;
    EventChannel<NoPayload>* _openCreateChannel;
    bool _isPickingFolder = false;
    bool _openCreatePending;  // an add flow asked for before the first frame
    bool _painted = false;

    QStackedLayout* _body = nullptr;
    QWidget* _loading = nullptr;
    AppText* _error = nullptr;
    QWidget* _empty = nullptr;
    QScrollArea* _listArea = nullptr;
    QVBoxLayout* _list = nullptr;
    AppButton* _addButton = nullptr;
};

}  // namespace zentrova
