/*
 * Shows the projects screen: a stacked body that _render switches to loading, error, empty or the
 * card list from the bloc's current state, with an add button floating over it and placed on each
 * resize. The add flow is a detached coroutine that awaits the folder picker and, for a non-empty
 * trimmed path, sends ProjectFolderSelected to the bloc; _isPickingFolder keeps a second flow from
 * starting meanwhile. Requests for that flow, from the launch flag or the channel, wait for the
 * first paintEvent and then run through a queued call only if the page is visible. Card actions
 * reach the page through QPointer-guarded callbacks, so a card that outlives the page does
 * nothing.
 */
#include "features/projects/presentation/page/ProjectListPage.h"

#include "core/controls/AppButton.h"
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "core/utils/Detached.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/projects/presentation/page/ProjectFolderPicker.h"
#include "features/projects/presentation/page/ProjectFormModal.h"
#include "features/projects/presentation/page/ProjectIcons.h"
#include "features/projects/presentation/page/ProjectListItem.h"
#include "l10n/AppLocalizations.h"
#include "core/utils/Background.h"
#include "platform/FolderOpener.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zentrova {

namespace {

constexpr int kMargin = 16;
constexpr int kItemSpacing = 8;

// Stretches above and below, with the content centred across, put it in the middle of the 24-unit
// padded area.
QWidget* centred(QWidget* content, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(24, 24, 24, 24);
    box->addStretch(1);
    box->addWidget(content, 0, Qt::AlignHCenter);
    box->addStretch(1);
    return holder;
}

}  // namespace

ProjectListPage::ProjectListPage(ProjectBloc& bloc, bool openCreateOnStart, EventChannel<NoPayload>* openCreateChannel,
                                 std::unique_ptr<ProjectFolderPicker> picker,
                                 std::unique_ptr<platform::FolderOpener> opener, QWidget* parent)
    : QWidget(parent),
      _bloc(bloc),
      _picker(std::move(picker)),
      _opener(std::move(opener)),
      _openCreateChannel(openCreateChannel),
      _openCreatePending(openCreateOnStart) {
    const AppLocalizations& texts = AppLocalizations::of(QLocale());
    const AppColorScheme& scheme = appColorScheme();
    setObjectName(QStringLiteral("projectListPage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new AppText(texts.projectsTitle(), TextVariant::titleLarge,
                              AppTextOptions{}.withAlignment(Qt::AlignCenter).withMaxLines(1), this);
    title->setObjectName(QStringLiteral("projectListTitle"));
    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("projectListTitleBar"));
    auto* titleRow = new QVBoxLayout(titleBar);
    titleRow->setContentsMargins(kMargin, 18, kMargin, 14);
    titleRow->addWidget(title);
    column->addWidget(titleBar);

    auto* bodyHolder = new QWidget(this);
    _body = new QStackedLayout(bodyHolder);
    column->addWidget(bodyHolder, 1);

    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("projectListProgress"));
    progress->setRange(0, 0);  // busy, no amount
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    // Added first, the loading view is what the stack shows until _render picks another.
    _loading = centred(progress, bodyHolder);
    _body->addWidget(_loading);

    _error = new AppText({}, TextVariant::bodyLarge, AppTextOptions{}.withAlignment(Qt::AlignCenter), this);
    _error->setObjectName(QStringLiteral("projectListError"));
    // The stack holds the centred holder, not the text itself; _render reaches it as
    // _error->parentWidget().
    _body->addWidget(centred(_error, bodyHolder));

    auto* emptyContent = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptyContent);
    emptyColumn->setSpacing(12);
    auto* emptyIcon = new QLabel(emptyContent);
    emptyIcon->setObjectName(QStringLiteral("projectListEmptyIcon"));
    // Rendered once at the page's device pixel ratio at construction; moving to a screen with
    // another ratio keeps this rendering.
    emptyIcon->setPixmap(projectIcon(ProjectIconShape::openFolder, scheme.onSurfaceVariant)
                             .pixmap(QSize(72, 72), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyText = new AppText(texts.newProject(), TextVariant::titleMedium,
                                  AppTextOptions{}.withAlignment(Qt::AlignCenter), emptyContent);
    emptyText->setObjectName(QStringLiteral("projectListEmptyText"));
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    _empty = centred(emptyContent, bodyHolder);
    _body->addWidget(_empty);

    _listArea = new QScrollArea(bodyHolder);
    _listArea->setObjectName(QStringLiteral("projectListArea"));
    _listArea->setWidgetResizable(true);
    _listArea->setFrameShape(QFrame::NoFrame);
    _listArea->viewport()->setAutoFillBackground(false);
    auto* listContent = new QWidget(_listArea);
    listContent->setAutoFillBackground(false);
    _list = new QVBoxLayout(listContent);
    // Room at the bottom for the add button that floats over the list.
    _list->setContentsMargins(kMargin, 8, kMargin, 88);
    _list->setSpacing(kItemSpacing);
    // This stretch stays the list's last item: cards go in before it and _render removes all but
    // it, so a count of 1 means no cards.
    _list->addStretch(1);
    _listArea->setWidget(listContent);
    listContent->setAutoFillBackground(false);  // the page's surface shows through
    _body->addWidget(_listArea);

    // Belongs to no layout, so it floats over the body; _placeAddButton pins it to the
    // bottom-right corner on every resize.
    _addButton = new AppButton(
        texts.newProject(), [this] { openCreateModalExternally(); }, AppButtonVariant::primary, this);
    _addButton->setObjectName(QStringLiteral("projectListAdd"));
    _addButton->setIcon(projectIcon(ProjectIconShape::plus, scheme.onPrimary));
    _addButton->setIconSize(QSize(18, 18));
    _addButton->setMinimumHeight(48);
    _addButton->raise();

    // Connected before the first _render, so every later state the bloc publishes is drawn.
    connect(&_bloc, &BlocBase::stateChanged, this, &ProjectListPage::_render);
    _render();

    // The listener holds a QPointer rather than this, so a request arriving after the page is gone
    // is dropped; the destructor also calls cancel on the channel.
    if (_openCreateChannel) {
        QPointer<ProjectListPage> self(this);
        _openCreateChannel->listen([self](const NoPayload&) {
            if (self) self->_requestAddFlow();
        });
    }
}

ProjectListPage::~ProjectListPage() {
    if (_openCreateChannel) _openCreateChannel->cancel();
}

void ProjectListPage::openCreateModalExternally() {
    // A second click or channel request while the picker is open ends here; _pickAndAdd clears the
    // flag once the picker returns or throws.
    if (_isPickingFolder) return;
    _isPickingFolder = true;
    // Returns without waiting for the picker; the coroutine carries on by itself.
    runDetached(_pickAndAdd(), "ProjectListPage::openCreateModalExternally");
}

QCoro::Task<> ProjectListPage::_pickAndAdd() {
    // Taken before the first suspension: the page can be destroyed while the picker is open, and
    // after the await only self tells whether this is still valid.
    QPointer<ProjectListPage> self(this);
    std::optional<QString> chosen;
    try {
        std::optional<QString> picked = co_await _picker->pickFolder(this);
        chosen = std::move(picked);
    } catch (...) {
        // A failing picker must not leave the screen believing one is still open.
        if (self) self->_isPickingFolder = false;
        throw;
    }
    // If the page went away during the await, nothing else is touched, the flag included.
    if (!self) co_return;
    _isPickingFolder = false;
    if (!chosen) co_return;
    // Whitespace-only answers are dropped: "  " trims to empty and adds nothing, while " C:/Work "
    // is sent as "C:/Work".
    const QString folder = chosen->trimmed();
    if (folder.isEmpty()) co_return;
    _bloc.add(ProjectFolderSelected{folder});
}

void ProjectListPage::_requestAddFlow() {
    // A request that arrives while the window is still being built runs once it has drawn, as
    // the launch's own flag does: the picker needs a shown window to stand over.
    if (!_painted) {
        _openCreatePending = true;
        return;
    }
    // Once the page has painted, a hidden page drops the request instead of keeping it pending.
    if (isVisible()) openCreateModalExternally();
}

ProjectFormModal* ProjectListPage::openEditDialog(const ProjectEntity& project) {
    // WA_DeleteOnClose frees the dialog when it closes, so the returned pointer is valid only
    // until then. Window modality blocks input to this window alone, and open() returns at once
    // without a nested loop.
    auto* dialog = new ProjectFormModal(project, _bloc, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void ProjectListPage::_render() {
    const ProjectState& state = _bloc.state();
    // The initial state starts the first load, and the loading view stays up until the bloc moves
    // on.
    if (std::holds_alternative<ProjectInitial>(state)) {
        _body->setCurrentWidget(_loading);
        _bloc.add(ProjectsLoaded{});
        return;
    }
    if (std::holds_alternative<ProjectLoading>(state)) {
        _body->setCurrentWidget(_loading);
        return;
    }
    if (const auto* error = std::get_if<ProjectError>(&state)) {
        _error->setText(error->message);
        _body->setCurrentWidget(_error->parentWidget());
        return;
    }
    // The remaining alternative is read with std::get, which throws std::bad_variant_access on any
    // other state.
    const auto& projects = std::get<ProjectLoadSuccess>(state).projects;
    if (projects.empty()) {
        _body->setCurrentWidget(_empty);
        return;
    }
    // The old cards go later: this can run inside a card's own click (a state published at once).
    while (_list->count() > 1) {
        // Always taking index 0 leaves the trailing stretch as the last item; hide takes a card
        // off screen now, since deleteLater frees it only on a later event-loop pass.
        QLayoutItem* item = _list->takeAt(0);
        if (QWidget* card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    QPointer<ProjectListPage> self(this);
    const ProjectListItem::Actions actions{
        .edit = [self](const ProjectEntity& p) {
            if (self) self->openEditDialog(p);
        },
        .openFolder = [self](const ProjectEntity& p) {
            // Refused or failed: nothing to tell the user, the file manager is not ours. Off the
            // interface thread: checking a folder on a network mount that stopped answering blocks.
            if (!self) return;
            // Copying the shared_ptr keeps the opener alive inside the pool task even if the page
            // is gone when it runs; the path is converted to std::string before the task leaves
            // this thread.
            std::shared_ptr<platform::FolderOpener> opener = self->_opener;
            async::backgroundPool()->start(
                [opener, folder = p.folderPath.toStdString()] { opener->openFolder(folder); });
        },
        .setDefault = [self](const ProjectEntity& p) {
            if (self) self->_bloc.add(ProjectSetDefault{p.id});
        },
    };
    // Cards go in at 0, 1, 2 and so on, so they keep the bloc's order and stay above the stretch.
    int at = 0;
    for (const ProjectEntity& project : projects) {
        _list->insertWidget(at++, new ProjectListItem(project, actions, _list->parentWidget()));
    }
    _body->setCurrentWidget(_listArea);
}

void ProjectListPage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The surface fill shows through the list, whose viewport and content do not fill their own
    // backgrounds.
    painter.fillRect(rect(), appColorScheme().surface);
    QWidget::paintEvent(event);
    // Only the first paint goes on: it marks the window as shown, then starts a pending add flow.
    if (_painted) return;
    _painted = true;
    if (!_openCreatePending) return;
    _openCreatePending = false;
    QPointer<ProjectListPage> self(this);
    // Queued so the picker opens after this paint returns rather than from inside paintEvent; by
    // then the page may be hidden or gone, hence both checks.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->isVisible()) self->openCreateModalExternally();
        },
        Qt::QueuedConnection);
}

void ProjectListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeAddButton();
}

void ProjectListPage::_placeAddButton() {
    // The height is at least minimumHeight (48) even when the hint is smaller: a 120 x 36 hint
    // gives 120 x 48, placed 16 units from the right and bottom edges.
    const QSize size = _addButton->sizeHint().expandedTo(QSize(0, _addButton->minimumHeight()));
    _addButton->setGeometry(width() - kMargin - size.width(), height() - kMargin - size.height(), size.width(),
                            size.height());
    _addButton->raise();
}

}  // namespace zentrova
