#pragma once

#include "features/projects/domain/IProjectRepository.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;

namespace zentrova {

class ProjectBloc;
class RecentStripAddFolderControl;
class RecentStripThumbnailTile;
class ViewerBloc;
class ViewerDialogs;

// The band along the bottom of the editor: the project folders, the captures of the one
// chosen, and at its right the side pane the page gives it.
class RecentCapturesStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxFolders = 6;

    RecentCapturesStrip(ViewerBloc& viewer, ProjectBloc& projects, ViewerDialogs& dialogs, QWidget* sidePane,
                        QWidget* parent = nullptr);

    static QString _normalizePath(const QString& path);
    // A file path made comparable: absolute and clean, letter case kept.
    static QString _pathKey(const QString& path);
    // The folder listed first: the default project's, else the first project's.
    static std::optional<QString> _seedFolder(const ProjectList& projects);

    void _selectProjectFolder(const QString& path);
    QCoro::Task<> _addProjectFolder();
    void _removeProjectFolder(const QString& path, const ProjectList& projects, const QString& shownPath);
    QCoro::Task<> _replaceProjectFolder(int index, QString path, QString shownPath);
    void _openAsMain(const QString& path);
    void _insertIntoFrame(const QString& path);
    void _scrollLeft();
    void _scrollRight();
    // A report of steps from the captures shown, the run to put in chosen in its dialog.
    QCoro::Task<> _createReport();

    QList<RecentStripThumbnailTile*> tiles() const;
    RecentStripAddFolderControl* addFolderControl() const { return _addFolder; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectList _projects() const;
    void _buildSlotSelectorRow();
    void _buildThumbnailsRow();
    void _ensureSeedProjectFolder(const ViewerState& state, const ProjectList& projects);
    void _animateScrollBy(int delta);

    ViewerBloc& _viewer;
    ProjectBloc& _projectBloc;
    ViewerDialogs& _dialogs;
    bool _seeded = false;

    QWidget* _slotsRow = nullptr;
    QHBoxLayout* _slotsLayout = nullptr;
    RecentStripAddFolderControl* _addFolder = nullptr;
    QStackedWidget* _thumbnailsStack = nullptr;
    QScrollArea* _thumbnailsScroll = nullptr;
    QWidget* _thumbnailsRow = nullptr;
    QHBoxLayout* _thumbnailsLayout = nullptr;
    QPropertyAnimation* _scrollAnimation = nullptr;
    QStringList _shownCaptures;
    QStringList _shownCaptureKeys;  // _pathKey of each shown capture, in order
    std::optional<QString> _shownSavePath;
    bool _thumbnailsBuilt = false;
    // What the folder row was last built from.
    ProjectList _shownProjects;
    QString _shownProjectPath;
    bool _slotsBuilt = false;
};

}  // namespace zentrova
