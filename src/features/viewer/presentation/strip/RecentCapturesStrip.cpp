/*
 * Builds the band below the viewer: a row of project-folder slots with an add control, a row of
 * capture thumbnails or an empty-state label, and the side pane the caller passes in. Both rows
 * are rebuilt from the viewer and project blocs whenever either emits stateChanged. Each build
 * first compares against what it last showed: the folder row then returns early, and the thumbnail
 * row only updates its highlights. User actions become events added to the blocs. Folder pickers
 * and the report run detached. The first time no folder is shown, one is picked from the projects
 * and selected on the next event-loop turn.
 */
#include "features/viewer/presentation/strip/RecentCapturesStrip.h"

#include "core/utils/Detached.h"
#include "features/projects/domain/ProjectPaths.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/step_report/presentation/StepReportFlow.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/strip/RecentStripAddFolderControl.h"
#include "features/viewer/presentation/strip/RecentStripProjectSlotControl.h"
#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace zentrova {

namespace {

// Scroll area shared by both rows: no frame and no visible scroll bars. The thumbnail row is moved
// by _animateScrollBy instead.
QScrollArea* transparentScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The second selector reaches the content widget inside the viewport, so both layers let the
    // strip's own painting show through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

// The fade under the add control, so slots scrolled beneath it do not end in a hard cut.
class FadeBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The gradient spans the first 24 px, from transparent to the strip's 0x141414 background,
        // and stays solid beyond. A 1 px faint line, 24 px tall and vertically centred, is drawn
        // at x = 24.
        QLinearGradient fade(0, 0, 24, 0);
        fade.setColorAt(0, QColor(0x14, 0x14, 0x14, 0));
        fade.setColorAt(1, QColor(0x14, 0x14, 0x14));
        painter.fillRect(rect(), fade);
        painter.fillRect(QRectF(24, (height() - 24) / 2.0, 1, 24), QColor(255, 255, 255, 26));
    }
};

}  // namespace

RecentCapturesStrip::RecentCapturesStrip(ViewerBloc& viewer, ProjectBloc& projects, ViewerDialogs& dialogs,
                                         QWidget* sidePane, QWidget* parent)
    : QWidget(parent), _viewer(viewer), _projectBloc(projects), _dialogs(dialogs) {
    setObjectName(QStringLiteral("recentCapturesStrip"));
    setFixedHeight(176);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 1, 0, 0);
    outer->setSpacing(0);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Folder row: slots that scroll sideways, the add control at the right edge over a fade.
    auto* folderRow = new QWidget(main);
    folderRow->setFixedHeight(52);
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(10, 8, 10, 8);
    folderLayout->setSpacing(0);
    auto* slotsScroll = transparentScroll(folderRow);
    // Created without a parent; setWidget below hands it to the scroll area.
    _slotsRow = new QWidget();
    _slotsLayout = new QHBoxLayout(_slotsRow);
    _slotsLayout->setContentsMargins(0, 0, 16, 0);
    _slotsLayout->setSpacing(8);
    slotsScroll->setWidget(_slotsRow);
    folderLayout->addWidget(slotsScroll, 1);
    auto* addArea = new FadeBackground(folderRow);
    auto* addLayout = new QHBoxLayout(addArea);
    // The 35 px margin keeps the add control clear of the 24 px fade and its 1 px line.
    addLayout->setContentsMargins(35, 0, 0, 0);
    _addFolder = new RecentStripAddFolderControl(addArea);
    addLayout->addWidget(_addFolder);
    connect(_addFolder, &QAbstractButton::clicked, this,
            [this] { runDetached(_addProjectFolder(), "RecentCapturesStrip::_addProjectFolder"); });
    folderLayout->addWidget(addArea);
    column->addWidget(folderRow);

    // Thumbnail row.
    _thumbnailsStack = new QStackedWidget(main);
    // Page 0 of the stack is this empty-state label and page 1 the list. _buildThumbnailsRow and
    // _animateScrollBy rely on that order.
    auto* empty = new QLabel(QStringLiteral("No hay capturas en esta carpeta"), _thumbnailsStack);
    empty->setObjectName(QStringLiteral("recentStripEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    _thumbnailsStack->addWidget(empty);
    auto* list = new QWidget(_thumbnailsStack);
    auto* listLayout = new QHBoxLayout(list);
    listLayout->setContentsMargins(4, 0, 4, 0);
    auto* left = new ViewerToolbarToolButton(ViewerIcon::chevronLeft, QStringLiteral("Scroll izquierda"), {}, false);
    auto* right = new ViewerToolbarToolButton(ViewerIcon::chevronRight, QStringLiteral("Scroll derecha"), {}, false);
    left->setObjectName(QStringLiteral("scrollLeft"));
    right->setObjectName(QStringLiteral("scrollRight"));
    connect(left, &QAbstractButton::clicked, this, &RecentCapturesStrip::_scrollLeft);
    connect(right, &QAbstractButton::clicked, this, &RecentCapturesStrip::_scrollRight);
    _thumbnailsScroll = transparentScroll(list);
    _thumbnailsRow = new QWidget();
    _thumbnailsLayout = new QHBoxLayout(_thumbnailsRow);
    _thumbnailsLayout->setContentsMargins(0, 0, 0, 0);
    _thumbnailsLayout->setSpacing(0);
    // Placeholder only: _buildThumbnailsRow removes every item, this stretch included, and appends
    // its own.
    _thumbnailsLayout->addStretch();
    _thumbnailsScroll->setWidget(_thumbnailsRow);
    listLayout->addWidget(left);
    listLayout->addWidget(_thumbnailsScroll, 1);
    listLayout->addWidget(right);
    auto* report = new ViewerToolbarToolButton(ViewerIcon::notePencil, QStringLiteral("Crear informe"), {}, false);
    report->setObjectName(QStringLiteral("recentStripReport"));
    connect(report, &QAbstractButton::clicked, this,
            [this] { runDetached(_createReport(), "RecentCapturesStrip::_createReport"); });
    listLayout->addWidget(report);
    _thumbnailsStack->addWidget(list);
    column->addWidget(_thumbnailsStack, 1);
    outer->addWidget(main, 1);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("recentStripSidePane"));
    side->setFixedWidth(260);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(13, 12, 12, 8);
    if (sidePane) sideLayout->addWidget(sidePane);
    outer->addWidget(side);

    // Animates the horizontal scroll bar's value, so scrolling glides over 220 ms instead of
    // jumping.
    _scrollAnimation = new QPropertyAnimation(_thumbnailsScroll->horizontalScrollBar(), "value", this);
    _scrollAnimation->setDuration(220);
    _scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    // A viewer change rebuilds both rows because the active slot depends on the viewer's
    // recentProjectPath. A project change only affects the slots.
    connect(&_viewer, &BlocBase::stateChanged, this, [this] {
        _buildSlotSelectorRow();
        _buildThumbnailsRow();
    });
    connect(&_projectBloc, &BlocBase::stateChanged, this, &RecentCapturesStrip::_buildSlotSelectorRow);
    _buildSlotSelectorRow();
    _buildThumbnailsRow();
}

QString RecentCapturesStrip::_normalizePath(const QString& path) {
    // The projects' own normalisation, in lower case: the two must agree on every stored path.
    return ProjectPaths::normalizePath(path).toLower();
}

ProjectList RecentCapturesStrip::_projects() const {
    // A null list means no projects are available yet; it is treated as empty.
    const ProjectList* shown = _projectBloc.projects();
    return shown ? *shown : ProjectList{};
}

void RecentCapturesStrip::_buildSlotSelectorRow() {
    const ViewerState& state = _viewer.state();
    const ProjectList projects = _projects();
    // Seeding runs before the early return, so it still gets its chance when nothing shown has
    // changed.
    _ensureSeedProjectFolder(state, projects);
    const QString shown = state.recentProjectPath.value_or(QString());
    // Nothing in the projects or the shown folder changed, so the existing slots stay.
    if (_slotsBuilt && projects == _shownProjects && shown == _shownProjectPath) return;
    _slotsBuilt = true;
    _shownProjects = projects;
    _shownProjectPath = shown;
    // Removes every item, the trailing stretch included. Widgets are deleted later rather than at
    // once, so a rebuild triggered from inside a slot's own handler does not destroy that slot
    // mid-call.
    while (QLayoutItem* item = _slotsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (int i = 0; i < static_cast<int>(projects.size()); ++i) {
        const ProjectEntity project = projects[i];
        // Both sides go through _normalizePath, so folders that differ only in letter case still
        // mark the slot active.
        const bool active = _normalizePath(project.folderPath) == _normalizePath(shown);
        RecentStripProjectSlotControl::Actions actions{
            .select = [this, path = project.folderPath] { _selectProjectFolder(path); },
            .replace =
                [this, i] {
                    // The folder is read from _shownProjects at click time. The row is rebuilt
                    // whenever that list changes, so index i still matches this slot.
                    runDetached(_replaceProjectFolder(i, _shownProjects.at(i).folderPath, _shownProjectPath),
                                "RecentCapturesStrip::_replaceProjectFolder");
                },
            .remove = [this, path = project.folderPath] { _removeProjectFolder(path, _shownProjects, _shownProjectPath); },
        };
        _slotsLayout->addWidget(new RecentStripProjectSlotControl(project, active, std::move(actions), _slotsRow));
    }
    _slotsLayout->addStretch();
    // With kMaxFolders at 6, the add control is disabled once six projects are listed.
    _addFolder->setAvailable(static_cast<int>(projects.size()) < kMaxFolders);
}

void RecentCapturesStrip::_ensureSeedProjectFolder(const ViewerState& state, const ProjectList& projects) {
    // Chooses at most once per strip. A folder already shown in the state counts as seeded without
    // selecting anything.
    if (_seeded) return;
    if (state.recentProjectPath && !state.recentProjectPath->trimmed().isEmpty()) {
        _seeded = true;
        return;
    }
    const auto chosen = _seedFolder(projects);
    // With no projects yet, _seeded stays false, so a later rebuild tries again.
    if (!chosen) return;  // chosen as soon as projects arrive
    _seeded = true;
    QPointer<RecentCapturesStrip> self(this);
    // Deferred out of the current stateChanged handling. The QPointer and visibility check skip it
    // if the strip is gone or hidden, and since _seeded is already true, no later attempt follows.
    QTimer::singleShot(0, this, [self, path = *chosen] {
        if (self && self->isVisible()) self->_selectProjectFolder(path);
    });
}

std::optional<QString> RecentCapturesStrip::_seedFolder(const ProjectList& projects) {
    if (projects.empty()) return std::nullopt;
    // The first project marked default wins; with none marked, the first project is used. For [A,
    // B(default), C] this gives B's folder.
    auto chosen = std::find_if(projects.begin(), projects.end(), [](const ProjectEntity& p) { return p.isDefault; });
    if (chosen == projects.end()) chosen = projects.begin();
    return chosen->folderPath;
}

QString RecentCapturesStrip::_pathKey(const QString& path) {
    // An empty path keeps an empty key, so it never matches a capture.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentCapturesStrip::_buildThumbnailsRow() {
    const ViewerState& state = _viewer.state();
    // The image the document belongs to, as the editor knows it: after a save the base
    // image of the frame is a private copy, while the capture in the folder is still the
    // one being edited.
    const QString activeKey = _pathKey(_viewer.imagePath());
    // The tiles are recreated only when the capture list itself changed; otherwise only highlights
    // and the save refresh below run.
    const bool rebuilt = !_thumbnailsBuilt || state.recentCaptures != _shownCaptures;
    if (rebuilt) {
        _thumbnailsBuilt = true;
        _shownCaptures = state.recentCaptures;
        _shownCaptureKeys.clear();
        // Clears every item, the stretch included, with the same deferred deletion as the folder
        // row.
        while (_thumbnailsLayout->count() > 0) {
            QLayoutItem* item = _thumbnailsLayout->takeAt(0);
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        for (const QString& path : _shownCaptures) {
            _shownCaptureKeys << _pathKey(path);
            // The tile's callbacks capture the path by value, so they stay valid after
            // _shownCaptures changes.
            _thumbnailsLayout->addWidget(new RecentStripThumbnailTile(
                path, _shownCaptureKeys.back() == activeKey, [this, path] { _openAsMain(path); },
                [this, path] { _insertIntoFrame(path); }, _thumbnailsRow));
        }
        _thumbnailsLayout->addStretch();
        // Switches to the empty label when the folder has no captures, and to the list otherwise.
        _thumbnailsStack->setCurrentIndex(_shownCaptures.isEmpty() ? 0 : 1);
    }
    // Highlights are updated on every call, because the viewer's image can change while the
    // capture list stays the same.
    const QList<RecentStripThumbnailTile*> shown = tiles();
    for (int i = 0; i < shown.size() && i < _shownCaptureKeys.size(); ++i) {
        // An empty active key highlights no tile. The loop stops at the shorter of the two lists.
        shown[i]->setActive(!activeKey.isEmpty() && _shownCaptureKeys[i] == activeKey);
    }
    // A save writes the image under its own name: tiles kept from before show the old
    // picture until they decode the file again.
    if (state.autoSavePath != _shownSavePath) {
        _shownSavePath = state.autoSavePath;
        // Only a newly set save path triggers a refresh. Clearing it just records the change, and
        // freshly built tiles are skipped because they were just created from the files.
        if (_shownSavePath && !rebuilt) {
            for (auto* tile : shown) tile->refreshIfFileChanged();
        }
    }
}

QList<RecentStripThumbnailTile*> RecentCapturesStrip::tiles() const {
    QList<RecentStripThumbnailTile*> result;
    for (int i = 0; i < _thumbnailsLayout->count(); ++i) {
        // Stretch items have no widget, so the cast yields null and they are skipped.
        if (auto* tile = qobject_cast<RecentStripThumbnailTile*>(_thumbnailsLayout->itemAt(i)->widget())) {
            result.push_back(tile);
        }
    }
    return result;
}

void RecentCapturesStrip::_selectProjectFolder(const QString& path) {
    _viewer.add(ViewerRecentCapturesRequested{path});
}

QCoro::Task<> RecentCapturesStrip::_addProjectFolder() {
    const ProjectList* shown = _projectBloc.projects();
    // Stops at six folders. A null list (no projects yet) does not block the picker.
    if (shown && static_cast<int>(shown->size()) >= kMaxFolders) co_return;
    QPointer<RecentCapturesStrip> self(this);
    // The strip may be destroyed or hidden while the dialog is open; self is checked once it
    // returns.
    const std::optional<QString> answer = co_await _dialogs.pickFolder(window());
    if (!self || !self->isVisible() || !answer || answer->trimmed().isEmpty()) co_return;
    const QString path = answer->trimmed();
    // Registers the folder with the projects and asks the viewer to show its captures right away.
    _projectBloc.add(ProjectFolderSelected{path});
    _viewer.add(ViewerRecentCapturesRequested{path});
}

void RecentCapturesStrip::_removeProjectFolder(const QString& path, const ProjectList& projects,
                                               const QString& shownPath) {
    // If the removed folder was the one shown, the viewer switches to the first other folder in
    // the list as last built, or clears the captures when none is left. For [A, B, C] showing B,
    // removing B shows A; removing A while B is shown changes nothing in the viewer.
    _projectBloc.add(ProjectFolderRemoved{path});
    const QString removed = _normalizePath(path);
    if (removed != _normalizePath(shownPath)) return;
    for (const auto& project : projects) {
        if (_normalizePath(project.folderPath) != removed) {
            _viewer.add(ViewerRecentCapturesRequested{project.folderPath});
            return;
        }
    }
    _viewer.add(ViewerRecentCapturesCleared{});
}

// Both strings are taken by value, so the coroutine frame owns copies that outlive the dialog's
// suspension.
QCoro::Task<> RecentCapturesStrip::_replaceProjectFolder(int index, QString path, QString shownPath) {
    QPointer<RecentCapturesStrip> self(this);
    const std::optional<QString> answer = co_await _dialogs.pickFolder(window());
    if (!self || !self->isVisible() || !answer || answer->trimmed().isEmpty()) co_return;
    const QString chosen = answer->trimmed();
    _projectBloc.add(ProjectFolderReplacedAt{index, chosen});
    // The viewer is only redirected when the replaced slot was the folder being shown.
    if (_normalizePath(path) == _normalizePath(shownPath)) _viewer.add(ViewerRecentCapturesRequested{chosen});
}

void RecentCapturesStrip::_openAsMain(const QString& path) {
    _viewer.add(ViewerStarted{.imagePath = path});
}

// The events' own frame style is the fixed one the strip's captures get.
void RecentCapturesStrip::_insertIntoFrame(const QString& path) { _viewer.add(ViewerImageAdded{.imagePath = path}); }

void RecentCapturesStrip::_animateScrollBy(int delta) {
    // Does nothing while the empty label is shown.
    if (_thumbnailsStack->currentIndex() != 1) return;
    QScrollBar* bar = _thumbnailsScroll->horizontalScrollBar();
    // While a scroll is still running, the new target is added to the old one, so repeated clicks
    // accumulate. Two quick right clicks from 0 aim at 520. The start is always the bar's current
    // value, so the motion does not jump.
    const int from = _scrollAnimation->state() == QAbstractAnimation::Running ? _scrollAnimation->endValue().toInt()
                                                                              : bar->value();
    _scrollAnimation->stop();
    _scrollAnimation->setStartValue(bar->value());
    // Clamped to the bar's range: at 100 with a left click the target is 0, not -160.
    _scrollAnimation->setEndValue(std::clamp(from + delta, 0, bar->maximum()));
    _scrollAnimation->start();
}

void RecentCapturesStrip::_scrollLeft() { _animateScrollBy(-260); }
void RecentCapturesStrip::_scrollRight() { _animateScrollBy(260); }

void RecentCapturesStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFF141414));
    painter.fillRect(QRect(0, 0, width(), 1), QColor(255, 255, 255, 26));
    // The vertical line sits 260 px from the right edge, matching the side pane's fixed width.
    painter.fillRect(QRect(width() - 260, 1, 1, height() - 1), QColor(255, 255, 255, 26));
}

QCoro::Task<> RecentCapturesStrip::_createReport() {
    const ViewerState& state = _viewer.state();
    // Nothing to report without captures or without a shown folder.
    if (_shownCaptures.isEmpty() || !state.recentProjectPath) co_return;
    StepReportFlow::Request request;
    request.imagePaths = _shownCaptures;
    request.projectFolder = *state.recentProjectPath;
    // The folder's own name is the fallback. A project whose folder has the same path key supplies
    // the name instead, and the last such match wins.
    request.projectName = QFileInfo(request.projectFolder).fileName();
    for (const ProjectEntity& project : _projects()) {
        if (_pathKey(project.folderPath) == _pathKey(request.projectFolder)) request.projectName = project.name;
    }
    request.chooseRun = true;
    (void)co_await StepReportFlow::run(window(), std::move(request));
}

}  // namespace zentrova
