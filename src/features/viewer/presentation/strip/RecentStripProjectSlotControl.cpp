/*
 * A painted slot for one project folder, or a "Seleccionar carpeta" placeholder when given no
 * project. A left click runs the select action. For a real project, a right click or the ellipsis
 * button opens a menu whose two entries run replace or remove. The ellipsis button exists only
 * with a project. It stays shown on the active slot, and otherwise fades in on hover and out on
 * leave.
 */
#include "features/viewer/presentation/strip/RecentStripProjectSlotControl.h"

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

namespace zentrova {

namespace {
QFont nameFont(QFont font) {
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}
}  // namespace

RecentStripProjectSlotControl::RecentStripProjectSlotControl(std::optional<ProjectEntity> project, bool active,
                                                             Actions actions, QWidget* parent)
    : QWidget(parent), _project(std::move(project)), _active(active), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("recentStripProjectSlot"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
    const QString name = _project ? displayName(*_project) : QStringLiteral("Seleccionar carpeta");
    const int text = QFontMetrics(nameFont(font())).horizontalAdvance(name);
    // The width is the padding, dot and gap (12 + 9 + 8), the text, a 12 px margin and 28 px for
    // the ellipsis, clamped to 136–190. With a project, text 50 px wide gives 119, raised to 136;
    // text 150 px wide gives 219, cut to 190, and the name is elided when painted.
    setFixedWidth(std::clamp(12 + 9 + 8 + text + 12 + (_project ? 28 : 0), 136, 190));
    setAccessibleName(name);
    setToolTip(_project ? name + QStringLiteral("\n") + _project->folderPath +
                              QStringLiteral("\nUsa ⋯ o clic derecho para opciones")
                        : QStringLiteral("Carpeta no disponible"));
    if (_project) {
        _options = new QToolButton(this);
        _options->setObjectName(QStringLiteral("slotOptions"));
        _options->setToolTip(QStringLiteral("Opciones de carpeta"));
        _options->setAutoRaise(true);
        _options->setFocusPolicy(Qt::NoFocus);
        _options->setIcon(ViewerIcons::icon(ViewerIcon::ellipsis, Qt::white, 16));
        // Placed after the fixed width is set: 30 px from the right edge, 24 px square, at y = 6
        // within the 36 px height.
        _options->setGeometry(width() - 30, (height() - 24) / 2, 24, 24);
        _optionsOpacity = new QGraphicsOpacityEffect(_options);
        _options->setGraphicsEffect(_optionsOpacity);
        _optionsFade = new QPropertyAnimation(_optionsOpacity, "opacity", this);
        _optionsFade->setDuration(140);
        connect(_options, &QToolButton::clicked, this, [this] {
            _openMenuAt(_options->mapToGlobal(QPoint(_options->width() / 2, _options->height())));
        });
        // The initial state is set directly, without a fade.
        _optionsOpacity->setOpacity(_active ? 1.0 : 0.0);
        // Disabled while transparent, so the invisible button cannot be clicked.
        _options->setEnabled(_active);
    }
}

QString RecentStripProjectSlotControl::displayName(const ProjectEntity& project) {
    const QString name = project.name.trimmed();
    if (!name.isEmpty()) return name;
    // With a blank name, the last folder component is used: "C:\Caps\Run1\" becomes "Run1", since
    // SectionSkipEmpty ignores the trailing separator. A path with no component left returns the
    // raw folder path.
    const QString path = QString(project.folderPath).replace('\\', '/');
    const QString last = path.section('/', -1, -1, QString::SectionSkipEmpty);
    return last.isEmpty() ? project.folderPath : last;
}

void RecentStripProjectSlotControl::_updateOptionsVisibility() {
    if (!_options) return;
    const bool shown = _hovered || _active;
    _options->setEnabled(shown);
    _optionsFade->stop();
    // Starts from the current opacity, so a hover that reverses mid-fade carries on smoothly.
    _optionsFade->setStartValue(_optionsOpacity->opacity());
    _optionsFade->setEndValue(shown ? 1.0 : 0.0);
    _optionsFade->start();
}

void RecentStripProjectSlotControl::enterEvent(QEnterEvent*) {
    _hovered = true;
    _updateOptionsVisibility();
}

void RecentStripProjectSlotControl::leaveEvent(QEvent*) {
    _hovered = false;
    _updateOptionsVisibility();
}

void RecentStripProjectSlotControl::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the slot is ignored, so dragging off cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) {
        if (_actions.select) _actions.select();
    } else if (event->button() == Qt::RightButton && _project) {
        // The placeholder has no menu; its left click still runs select if one is set.
        _openMenuAt(event->globalPosition().toPoint());
    }
}

QMenu* RecentStripProjectSlotControl::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("slotMenu"));
    menu->setMinimumWidth(210);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #1E1E1E; color: white; } QMenu::item { padding: 6px 14px; }"
                                       "QMenu::item:selected { background: #2A2D33; }"));
    QAction* change = menu->addAction(ViewerIcons::icon(ViewerIcon::folder, Qt::white), QStringLiteral("Cambiar carpeta"));
    // 36×36 pixels at ratio 2 is 18×18 logical, which is the size the drawing below uses.
    QPixmap removeIcon(36, 36);
    removeIcon.setDevicePixelRatio(2);
    removeIcon.fill(Qt::transparent);
    {
        QPainter painter(&removeIcon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFF3A1E22));
        painter.drawRoundedRect(QRectF(0, 0, 18, 18), 4, 4);
        ViewerIcons::paint(painter, ViewerIcon::close, QRectF(3, 3, 12, 12), QColor::fromRgba(0xFFFFA4AD));
    }
    QAction* remove = menu->addAction(QIcon(removeIcon), QStringLiteral("Quitar"));
    connect(change, &QAction::triggered, this, [this] { runMenuAction(_RecentStripProjectAction::replace); });
    connect(remove, &QAction::triggered, this, [this] { runMenuAction(_RecentStripProjectAction::remove); });
    return menu;
}

void RecentStripProjectSlotControl::runMenuAction(_RecentStripProjectAction action) {
    const auto& run = action == _RecentStripProjectAction::replace ? _actions.replace : _actions.remove;
    if (run) run();
}

void RecentStripProjectSlotControl::_openMenuAt(QPoint globalPosition) {
    QMenu* menu = buildMenu();
    // Each opening builds a new menu, deleted when it closes; popup returns at once rather than
    // blocking.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void RecentStripProjectSlotControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active slot gets a 2 px blue border. The rectangle is inset by half the border so the
    // whole stroke stays inside the widget.
    const double border = _active ? 2 : 1;
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.setPen(QPen(_active ? QColor::fromRgba(0xFF40C4FF) : QColor(255, 255, 255, 61), border));
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 10, 10);
    QColor dot = _project ? QColor::fromRgba(_project->color) : QColor(255, 255, 255, 61);
    // The project's colour at 90% opacity; the placeholder uses a faint white dot.
    if (_project) dot.setAlphaF(0.9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(12, (height() - 9) / 2.0, 9, 9));
    painter.setFont(nameFont(font()));
    painter.setPen(Qt::white);
    // The text starts at 29 px (12 + 9 + 8). It leaves 34 px on the right for the ellipsis, or 12
    // px without it, and is elided to fit.
    const QRectF textBox(29, 0, width() - 29 - (_project ? 34 : 12), height());
    const QString name = _project ? displayName(*_project) : QStringLiteral("Seleccionar carpeta");
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(name, Qt::ElideRight, int(textBox.width())));
}

}  // namespace zentrova
