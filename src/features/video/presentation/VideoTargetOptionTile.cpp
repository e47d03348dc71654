/*
 * Paints one tile that can be chosen: a rounded background, an icon in a tinted square on the
 * left, a chevron or a wrench on the right, and the title, an optional badge and the subtitle
 * between them. Everything is drawn in paintEvent from the button's text and the stored strings.
 * enterEvent and leaveEvent track hovering, the pressed state comes from QAbstractButton, and a
 * disabled tile is dimmed and loses the pointing cursor. The width is flexible while the height
 * stays at kHeight.
 */
#include "features/video/presentation/VideoTargetOptionTile.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zentrova {

namespace {

// kPadding is the inset at both tile edges. kGap separates the text column from the icon box and
// from the trailing glyph. kTrailing is the trailing glyph's square, and kBadgePadding is the
// badge's inner padding on each side.
constexpr double kPadding = 10;
constexpr double kGap = 10;
constexpr double kTrailing = 18;
constexpr double kBadgePadding = 6;

}  // namespace

VideoTargetOptionTile::VideoTargetOptionTile(Icon icon, const QString& title, const QString& subtitle,
                                             const QString& badge, bool enabled, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _subtitle(subtitle), _badge(badge) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // An expanding width with a fixed height lets a column layout stretch tiles to its width while
    // each stays 64 px tall.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize VideoTargetOptionTile::sizeHint() const { return {360, kHeight}; }
QSize VideoTargetOptionTile::minimumSizeHint() const { return {200, kHeight}; }

QFont VideoTargetOptionTile::_titleFont() const {
    QFont font = this->font();
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

QFont VideoTargetOptionTile::_subtitleFont() const {
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

QFont VideoTargetOptionTile::_badgeFont() const {
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

QRectF VideoTargetOptionTile::iconRect() const {
    // Centred vertically: at the 64 px height, the 40 px box sits at x 10, y 12.
    return {kPadding, (height() - kIconBox) / 2.0, double(kIconBox), double(kIconBox)};
}

void VideoTargetOptionTile::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VideoTargetOptionTile::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VideoTargetOptionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    painter.setOpacity(enabled ? 1.0 : 0.55);  // shown, but plainly not for choosing yet

    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Fill alpha by precedence: disabled gives 8; otherwise pressed gives 34, hovered 22 and idle
    // 12, so pressed wins over hovered.
    const int fill = !enabled ? 8 : isDown() ? 34 : _hovered ? 22 : 12;
    painter.setPen(QPen(QColor(255, 255, 255, enabled ? 40 : 24), 1));
    painter.setBrush(QColor(255, 255, 255, fill));
    painter.drawRoundedRect(tile, 12, 12);

    const QRectF iconBox = iconRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(0x2F, 0x78, 0xE0, 60) : QColor(255, 255, 255, 20));
    painter.drawRoundedRect(iconBox, 10, 10);
    // The icon is drawn 10 px inside its box, which is a 20 x 20 area in the 40 px square.
    _drawIcon(painter, iconBox.adjusted(10, 10, -10, -10));

    // The 18 px trailing square sits kPadding from the right edge and is centred vertically.
    const QRectF trailing(width() - kPadding - kTrailing, (height() - kTrailing) / 2.0, kTrailing, kTrailing);
    _drawTrailing(painter, trailing);

    const double textLeft = iconBox.right() + kGap;
    const double textRight = trailing.left() - kGap;
    // Clamped at zero, so a very narrow tile never hands a negative width to the elision and
    // layout below.
    const double textWidth = std::max(0.0, textRight - textLeft);
    const QFontMetricsF titleMetrics(_titleFont());
    const QFontMetricsF subtitleMetrics(_subtitleFont());
    // The title and subtitle are centred together as one block: both line heights plus the 3 px
    // between them.
    const double lines = titleMetrics.height() + 3 + subtitleMetrics.height();
    const double titleTop = (height() - lines) / 2.0;

    // The title names the choice: it keeps its whole width, and the badge takes what is left.
    const QFontMetricsF badgeMetrics(_badgeFont());
    const QString title = titleMetrics.elidedText(text(), Qt::ElideRight, textWidth);
    // The width of the title as drawn, capped at the column, so the badge starts right after the
    // visible title. For example, with a 200 px column and a 120 px title, the badge room is 200 -
    // 120 - 8 - 12 = 60 px.
    const double titleWidth = std::min(textWidth, titleMetrics.horizontalAdvance(title));
    painter.setFont(_titleFont());
    painter.setPen(Qt::white);
    const QRectF titleBox(textLeft, titleTop, textWidth, titleMetrics.height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, title);

    const double badgeRoom = textWidth - titleWidth - 8 - 2 * kBadgePadding;
    // The badge is drawn only if it has text and its room is wider than "En…", so it never shrinks
    // below a few readable characters; otherwise it is left out.
    if (!_badge.isEmpty() && badgeRoom > badgeMetrics.horizontalAdvance(QStringLiteral("En…"))) {
        // badgeRoom already excludes the 8 px gap and both paddings, so the text plus 2 x 6 px of
        // padding fits in the space that is left.
        const QString badgeText = badgeMetrics.elidedText(_badge, Qt::ElideRight, badgeRoom);
        // The pill is 4 px taller than its text, and a radius of half its height gives it round
        // ends.
        const double h = badgeMetrics.height() + 4;
        const QRectF badge(textLeft + titleWidth + 8, titleBox.center().y() - h / 2,
                           badgeMetrics.horizontalAdvance(badgeText) + 2 * kBadgePadding, h);
        painter.setPen(QPen(QColor(0xE0, 0xB7, 0x4C, 140), 1));
        painter.setBrush(QColor(0xE0, 0xB7, 0x4C, 38));
        painter.drawRoundedRect(badge, h / 2, h / 2);
        painter.setFont(_badgeFont());
        painter.setPen(QColor::fromRgba(0xFFF0CF7A));
        painter.drawText(badge, Qt::AlignCenter, badgeText);
    }

    painter.setFont(_subtitleFont());
    painter.setPen(QColor(255, 255, 255, 160));
    // The subtitle sits 3 px under the title's box, the same gap that was counted in the block
    // height above.
    painter.drawText(QRectF(textLeft, titleBox.bottom() + 3, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
}

void VideoTargetOptionTile::_drawIcon(QPainter& painter, const QRectF& b) const {
    // Round caps and joins keep the ends of the 2 px strokes smooth; a disabled tile draws its
    // icon in translucent white.
    painter.setPen(QPen(isEnabled() ? QColor::fromRgba(0xFF8DB9FF) : QColor(255, 255, 255, 200), 2, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double w = b.width(), h = b.height();
    switch (_icon) {
    case Icon::crop:
        // Two interlocking corners, the frame of the area to be drawn.
        painter.drawPolyline(QPolygonF{QPointF(b.left() + w * 0.25, b.top()), QPointF(b.left() + w * 0.25, b.bottom() - h * 0.25),
                                       QPointF(b.right(), b.bottom() - h * 0.25)});
        painter.drawPolyline(QPolygonF{QPointF(b.left(), b.top() + h * 0.25), QPointF(b.right() - w * 0.25, b.top() + h * 0.25),
                                       QPointF(b.right() - w * 0.25, b.bottom())});
        break;
    case Icon::monitor:
        painter.drawRoundedRect(QRectF(b.left(), b.top() + h * 0.05, w, h * 0.65), 2, 2);
        painter.drawLine(QPointF(b.center().x(), b.top() + h * 0.7), QPointF(b.center().x(), b.bottom() - h * 0.05));
        painter.drawLine(QPointF(b.left() + w * 0.25, b.bottom() - h * 0.05), QPointF(b.right() - w * 0.25, b.bottom() - h * 0.05));
        break;
    }
}

void VideoTargetOptionTile::_drawTrailing(QPainter& painter, const QRectF& b) const {
    painter.setPen(QPen(QColor(255, 255, 255, 170), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double w = b.width(), h = b.height();
    // An enabled tile shows a chevron pointing right, drawn between 38 % and 68 % of the box
    // width.
    if (isEnabled()) {
        painter.drawPolyline(QPolygonF{QPointF(b.left() + w * 0.38, b.top() + h * 0.2), QPointF(b.left() + w * 0.68, b.center().y()),
                                       QPointF(b.left() + w * 0.38, b.bottom() - h * 0.2)});
        return;
    }
    // A wrench: an open jaw at the upper right and the handle running down to the left.
    QPainterPath jaw;
    const QPointF head(b.right() - w * 0.3, b.top() + h * 0.3);
    const double r = w * 0.22;
    // arcMoveTo starts the path at 80° on the circle without a line from the origin. The 280° arc
    // then ends at 0°, which leaves the 0° to 80° stretch open at the upper right.
    jaw.arcMoveTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 80);
    jaw.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 80, 280);
    painter.drawPath(jaw);
    // The handle starts at the circle's 225° point (r·0.7 ≈ r·cos 45°) and runs down to near the
    // lower-left corner of the box.
    painter.drawLine(head + QPointF(-r * 0.7, r * 0.7), QPointF(b.left() + w * 0.12, b.bottom() - h * 0.12));
}

}  // namespace zentrova
