#include "features/history/presentation/HistoryPage.h"

#include "core/controls/AppButton.h"
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "core/utils/EventLog.h"
#include "features/history/presentation/HistoryBloc.h"
#include "features/history/presentation/HistoryFilterChips.h"
#include "features/history/presentation/HistoryGrid.h"
#include "features/history/presentation/HistoryGridItem.h"
#include "features/history/presentation/HistoryIcons.h"
#include "features/history/presentation/HistoryPaths.h"
#include "features/history/presentation/HistoryThumbnailLoader.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zentrova {

namespace {

const QEvent::Type kStartEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// An icon of the theme drawn at a fixed size, as the centred bodies show it.
QLabel* iconLabel(HistoryIcon icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(HistoryIcons::icon(icon, colour).pixmap(QSize(size, size), label->devicePixelRatioF()));
    return label;
}

// The widgets one above the other, centred in the body.
QWidget* centred(const QList<QWidget*>& parts, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(16);
    column->addStretch(1);
    for (QWidget* part : parts) column->addWidget(part, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return body;
}

QStringList projectsInOrder(const CaptureHistory& captures) {
    QStringList projects;
    for (const auto& capture : captures) {
        if (!projects.contains(capture.projectName)) projects << capture.projectName;
    }
    return projects;
}

}  // namespace

HistoryPage::HistoryPage(HistoryBloc& bloc, std::function<void(const QString&)> openInEditor, QWidget* parent)
    : QWidget(parent),
      _bloc(bloc),
      _openInEditor(std::move(openInEditor)),
      _thumbnails(new HistoryThumbnailLoader(this)) {
    connect(_thumbnails, &HistoryThumbnailLoader::thumbnailReady, this, &HistoryPage::_logWhenAllDecoded);
    setObjectName(QStringLiteral("historyPage"));
    const AppColorScheme& scheme = appColorScheme();
    // Painted by the page itself rather than filled by Qt: a page that fills its background
    // is opaque, and the window under it would never see its first frame painted.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, scheme.surface);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("historyTitleBar"));
    titleBar->setFixedHeight(56);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 0, 8, 0);
    auto* title = new AppText(QStringLiteral("Historial de Capturas"), TextVariant::titleLarge,
                              AppTextOptions{}.withMaxLines(1), titleBar);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    _refresh = new QToolButton(titleBar);
    _refresh->setObjectName(QStringLiteral("historyRefresh"));
    _refresh->setToolTip(QStringLiteral("Actualizar historial"));
    _refresh->setAccessibleName(QStringLiteral("Actualizar historial"));
    _refresh->setIcon(HistoryIcons::icon(HistoryIcon::refresh, scheme.onSurface));
    _refresh->setIconSize(QSize(22, 22));
    _refresh->setFixedSize(40, 40);
    _refresh->setAutoRaise(true);
    titleRow->addWidget(_refresh, 0, Qt::AlignVCenter);
    connect(_refresh, &QToolButton::clicked, this, [this] { _bloc.add(HistoryStarted{}); });
    column->addWidget(titleBar);

    connect(&_bloc, &BlocBase::stateChanged, this, &HistoryPage::_render);
    _render();
}

HistoryPage::~HistoryPage() = default;

HistoryGrid* HistoryPage::grid() const { return _grid.data(); }

void HistoryPage::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(event->rect(), appColorScheme().surface);
    if (_started) return;
    _started = true;
    // Loaded once this first frame is on the screen: the window appears at once. Ahead of the
    // work that other parts of start-up queued behind the first frame (the window icon's
    // decoding takes tens of milliseconds), which the grid need not wait for.
    QCoreApplication::postEvent(this, new QEvent(kStartEvent), Qt::HighEventPriority);
}

bool HistoryPage::event(QEvent* event) {
    if (event->type() != kStartEvent) return QWidget::event(event);
    _bloc.add(HistoryStarted{});
    return true;
}

void HistoryPage::_render() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    const HistoryState& state = _bloc.state();
    // A deletion replaces the list by one of the same filter: the grid stays where the user
    // had scrolled to. A filter or a refresh passes through loading and starts at the top.
    std::optional<int> keptScroll;
    const auto* shown = std::get_if<HistoryLoadSuccess>(&state);
    if (shown && _grid && _scroll && shown->projectFilter == _gridFilter) {
        keptScroll = _scroll->verticalScrollBar()->value();
    }
    // The old body may be the sender of the click that led here (a chip, a delete button):
    // it goes once that click has returned.
    if (_body) {
        column->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    _grid = nullptr;
    _scroll = nullptr;
    _body = _buildBody(state);
    column->addWidget(_body, 1);
    _body->show();  // in this frame, not after a queued show
    if (keptScroll && _scroll) {
        // Laid out now, so that the scroll bar has its range before it takes the value.
        column->activate();
        _scroll->verticalScrollBar()->setValue(*keptScroll);
    }
    logEvent(QStringLiteral("history-body ") + _body->objectName() +
             (_grid ? QStringLiteral(" ") + QString::number(_grid->items().size()) : QString()));
}

void HistoryPage::_logWhenThumbnailsShown() {
    if (!_grid || _thumbnailsLogged) return;
    int inView = 0;
    for (const _HistoryGridItem* item : _grid->items()) {
        if (item->visibleRegion().isEmpty()) continue;
        if (!item->hasPaintedPicture()) return;
        ++inView;
    }
    if (inView == 0) return;
    _thumbnailsLogged = true;
    logEvent(QStringLiteral("history-thumbnails-ready %1 in view of %2").arg(inView).arg(_grid->items().size()));
    Q_EMIT thumbnailsShown(inView);
}

void HistoryPage::_logWhenAllDecoded() {
    if (!_grid || _decodedLogged || _grid->items().isEmpty()) return;
    for (const _HistoryGridItem* item : _grid->items()) {
        if (!item->hasPicture()) return;
    }
    _decodedLogged = true;
    logEvent(QStringLiteral("history-thumbnails-decoded %1").arg(_grid->items().size()));
}

int HistoryPage::_decodeWidth() const {
    // Sharp on a screen of scale 2; beyond that a cell is not wide enough to show more, and
    // fifty thumbnails would take memory by the square of the scale.
    const qreal scale = std::clamp(devicePixelRatioF(), 1.0, 2.0);
    return int(std::ceil(HistoryThumbnailLoader::kDecodeWidth * scale));
}

QWidget* HistoryPage::_buildBody(const HistoryState& state) {
    const AppColorScheme& scheme = appColorScheme();
    if (const auto* shown = std::get_if<HistoryLoadSuccess>(&state)) {
        if (!shown->captures.empty()) return _buildCaptures(*shown);
        QWidget* body = centred({iconLabel(HistoryIcon::history, scheme.onSurfaceVariant, 64, nullptr),
                                 new AppText(QStringLiteral("No hay capturas en el historial"), TextVariant::bodyLarge,
                                             AppTextOptions{}.withColor(scheme.onSurfaceVariant))},
                                this);
        body->setObjectName(QStringLiteral("historyEmpty"));
        return body;
    }
    if (const auto* error = std::get_if<HistoryError>(&state)) {
        auto* retry = new AppButton(QStringLiteral("Reintentar"), [this] { _bloc.add(HistoryStarted{}); });
        retry->setObjectName(QStringLiteral("historyRetry"));
        retry->setIcon(HistoryIcons::icon(HistoryIcon::refresh, scheme.onPrimary));
        QWidget* body = centred({iconLabel(HistoryIcon::error, scheme.error, 64, nullptr),
                                 new AppText(error->message, TextVariant::bodyLarge,
                                             AppTextOptions{}.withColor(scheme.error).withAlignment(Qt::AlignHCenter)),
                                 retry},
                                this);
        body->setObjectName(QStringLiteral("historyError"));
        return body;
    }
    auto* progress = new QProgressBar();
    progress->setRange(0, 0);  // no end known: the busy indicator
    progress->setTextVisible(false);
    progress->setFixedSize(160, 6);
    QWidget* body = centred({progress, new AppText(QStringLiteral("Cargando historial..."), TextVariant::bodyMedium)},
                            this);
    body->setObjectName(QStringLiteral("historyLoading"));
    return body;
}

QWidget* HistoryPage::_buildCaptures(const HistoryLoadSuccess& shown) {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("historyCaptures"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HistoryFilterChips(projectsInOrder(shown.captures), shown.projectFilter,
                                             [this](std::optional<QString> filter) {
                                                 _bloc.add(HistoryFilterChanged{std::move(filter)});
                                             }));
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("historyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* grid = new HistoryGrid();
    QList<_HistoryGridItem*> items;
    for (const auto& capture : shown.captures) {
        const QString path = capture.path;
        auto* item = new _HistoryGridItem(
            path, *_thumbnails, [this, path] { _openCapture(path); },
            [this, path] { _bloc.add(HistoryItemDeleted{path}); });
        connect(item, &_HistoryGridItem::picturePainted, this, &HistoryPage::_logWhenThumbnailsShown);
        items << item;
    }
    grid->setItems(items);
    // Decoding starts once the grid is on the screen: on a machine of two cores the workers
    // would otherwise take the processor from the frame that draws it. Top rows first.
    // The grid is the context: a grid replaced before this runs takes the call with it.
    connect(
        grid, &HistoryGrid::firstPainted, grid,
        [this, grid] {
            const int width = _decodeWidth();
            for (const auto* item : grid->items()) _thumbnails->request(item->path(), width);
        },
        Qt::QueuedConnection);
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    _grid = grid;
    _scroll = scroll;
    _gridFilter = shown.projectFilter;
    _thumbnailsLogged = false;
    _decodedLogged = false;
    return body;
}

void HistoryPage::_openCapture(const QString& path) {
    // An unreadable picture, or a file deleted since, still opens: the editor says what is
    // wrong with it. Something that is not a file of this machine, or that exists but is not
    // a regular file (a pipe or a device, whose read never ends), is never handed on.
    if (!isLocalFilePath(path)) return;
    _thumbnails->whenOpenable(path, [this, path] { _openInEditor(path); });
}

}  // namespace zentrova
