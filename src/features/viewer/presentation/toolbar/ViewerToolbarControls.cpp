/*
 * Paints the toolbar's controls by hand instead of using a style. The tool button draws one of
 * three backgrounds (filled, framed, or hover and press feedback only), then the icon, an optional
 * label and a trailing area that subclasses fill. The menu button uses that trailing area for a
 * chevron and pops up its QMenu below itself. The cluster draws one rounded box behind a row of
 * buttons, and the separator draws a one-unit vertical line. sizeHint and paintEvent use the same
 * layout arithmetic (margin, 20-unit icon, 8-unit gap, label advance, trailing width), so a change
 * to one must be made in the other.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>

namespace zentrova {

namespace {
constexpr QRgb kAccent = 0xFF40C4FF;
// Replaces the alpha rather than scaling it: white with 0.12 gives white at 12% opacity, whatever
// alpha byte the input had.
QColor withAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}
}  // namespace

ViewerToolbarToolButton::ViewerToolbarToolButton(ViewerIcon icon, const QString& tooltip, const QString& label,
                                                 bool framed, QWidget* parent)
    : QAbstractButton(parent), _label(label), _icon(icon), _framed(framed) {
    setToolTip(tooltip);
    // Icon-only buttons have an empty label, so they take the tooltip as their accessible name.
    setAccessibleName(label.isEmpty() ? tooltip : label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the page keeps the keyboard for its shortcuts
    // Matches the 36 that sizeHint returns and the 36-unit offset at which the menu button opens
    // its menu.
    setFixedHeight(36);
}

void ViewerToolbarToolButton::setIcon(ViewerIcon icon) {
    // setIcon and setHighlighted skip the repaint when nothing changes; setFilled always repaints.
    if (_icon == icon) return;
    _icon = icon;
    update();
}

void ViewerToolbarToolButton::setHighlighted(bool highlighted) {
    if (_highlighted == highlighted) return;
    _highlighted = highlighted;
    update();
}

void ViewerToolbarToolButton::setFilled(bool filled) {
    _filled = filled;
    update();
}

QSize ViewerToolbarToolButton::sizeHint() const {
    // Example: an icon-only button with no trailing area is 8*2+20 = 36 wide, a 36x36 square. A
    // labelled menu button is 10*2+20+22, plus 8 and the label's advance in 12-pixel DemiBold, the
    // font paintEvent draws it in.
    const int margin = _label.isEmpty() ? 8 : 10;
    int width = margin * 2 + 20 + trailingWidth();
    if (!_label.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        width += 8 + QFontMetrics(font).horizontalAdvance(_label);
    }
    return {width, 36};
}

void ViewerToolbarToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit so the 1-unit border pen falls fully inside the widget and is not
    // clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The cases are tried in order: filled wins over framed, and framed over hover feedback. A
    // plain button draws no background at rest, only while hovered or pressed.
    if (_filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(isDown() ? 0xFF1565C0 : underMouse() ? 0xFF2196F3 : 0xFF1E88E5));
        painter.drawRoundedRect(box, 10, 10);
    } else if (_framed) {
        painter.setBrush(_highlighted ? withAlpha(kAccent, 0.12) : QColor::fromRgba(0xFF1C1D21));
        painter.setPen(QPen(_highlighted ? withAlpha(kAccent, 0.35) : withAlpha(0xFFFFFFFF, 0.12), 1));
        painter.drawRoundedRect(box, 10, 10);
    } else if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(0xFFFFFFFF, isDown() ? 0.12 : 0.06));
        painter.drawRoundedRect(box, 10, 10);
    }
    // The icon and label share this colour. A disabled button replaces its alpha with 0.3 instead
    // of scaling it.
    QColor colour = _filled ? QColor(Qt::white) : _highlighted ? QColor::fromRgba(kAccent) : withAlpha(0xFFFFFFFF, 0.7);
    if (!isEnabled()) colour.setAlphaF(0.3);
    const int margin = _label.isEmpty() ? 8 : 10;
    // The icon is 20x20 and centred vertically: a height of 36 gives y = 8.
    ViewerIcons::paint(painter, _icon, QRectF(margin, (height() - 20) / 2.0, 20, 20), colour);
    double x = margin + 20;
    if (!_label.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(colour);
        const double w = QFontMetrics(font).horizontalAdvance(_label);
        // The text box is 2 units wider than the measured advance, and x then moves past the label
        // for the trailing area.
        painter.drawText(QRectF(x + 8, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
        x += 8 + w;
    }
    // The trailing box is 14x14 and starts 4 units after the label, or after the icon when there
    // is no label; for the menu button, 4+14 fits within the 22 reserved in sizeHint.
    if (trailingWidth() > 0) paintTrailing(painter, QRectF(x + 4, (height() - 14) / 2.0, 14, 14), colour);
}

ViewerToolbarMenuButton::ViewerToolbarMenuButton(ViewerIcon icon, const QString& label, const QString& tooltip,
                                                 std::vector<Item> items, QWidget* parent)
    : ViewerToolbarToolButton(icon, tooltip, label, /*framed=*/true, parent) {
    // Parented to the button, so the menu is deleted along with it.
    _menu = new QMenu(this);
    _menu->setStyleSheet(QStringLiteral("QMenu { background: #1E1E1E; color: white; border: 1px solid #333; }"
                                        "QMenu::item { padding: 6px 18px 6px 10px; }"
                                        "QMenu::item:selected { background: #2A2D33; }"));
    for (auto& item : items) {
        QAction* action = _menu->addAction(ViewerIcons::icon(item.icon, QColor(255, 255, 255, 200), 18), item.label);
        // Each callback is moved into its action's lambda, which leaves the items vector with
        // empty callbacks. The connection uses the button as context, so it is dropped when the
        // button goes away.
        connect(action, &QAction::triggered, this, [chosen = std::move(item.onChosen)] { chosen(); });
    }
    // Opens at the button's bottom-left corner in screen coordinates; 36 is the button's fixed
    // height.
    connect(this, &QAbstractButton::clicked, this, [this] { _menu->popup(mapToGlobal(QPoint(0, 36))); });
}

void ViewerToolbarMenuButton::paintTrailing(QPainter& painter, const QRectF& box, const QColor& colour) {
    ViewerIcons::paint(painter, ViewerIcon::chevronDown, box, colour);
}

ViewerToolbarActionCluster::ViewerToolbarActionCluster(const std::vector<ViewerToolbarToolButton*>& buttons,
                                                       QWidget* parent)
    : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    // 2 units of margin on each side around the 36-unit buttons make up the cluster's fixed 40.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (auto* button : buttons) row->addWidget(button);
    setFixedHeight(40);  // the buttons' height and the border, not the toolbar's
}

void ViewerToolbarActionCluster::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(0xFF1C1D21));
    painter.setPen(QPen(withAlpha(0xFFFFFFFF, 0.12), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// The line sits at x = 10 and is 1 wide, which leaves 10 units on each side of the 21-unit width.
ViewerToolbarGroupSeparator::ViewerToolbarGroupSeparator(QWidget* parent) : QWidget(parent) { setFixedSize(21, 30); }

void ViewerToolbarGroupSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(10, 0, 1, 30), withAlpha(0xFFFFFFFF, 0.12));
}

}  // namespace zentrova
