/*
 * A picker of 16 fixed colour circles shown below a wrapping label, chosen by mouse or keyboard.
 * The circles flow row by row in as many columns as the width allows, and heightForWidth follows
 * the same arithmetic, so a layout can size the widget for any width. Three indices are kept
 * apart: the marked circle, found from the current colour; the keyboard's _focusIndex; and the
 * mouse's _pressedIndex. Choosing only calls onChanged; the mark moves when the owner passes the
 * colour back through setCurrentColor. _describe keeps the accessible description in step with
 * both the focused and the marked circle.
 */
#include "core/controls/AppColorPicker.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/controls/AppColorScheme.h"
#include "core/controls/ControlCallback.h"
#include "core/controls/AppText.h"

namespace zentrova {

namespace {

constexpr int kLabelGap = 8;

}  // namespace

// A function-local static array, so the returned reference stays valid. Its order is both the grid
// order and the keyboard order.
const std::array<QRgb, 16>& AppColorPicker::choices() {
    static constexpr std::array<QRgb, 16> colors{
        0xFFE53935, 0xFFD81B60, 0xFF8E24AA, 0xFF5E35B1, 0xFF3949AB, 0xFF1E88E5, 0xFF039BE5, 0xFF00ACC1,
        0xFF00897B, 0xFF43A047, 0xFF7CB342, 0xFFC0CA33, 0xFFFDD835, 0xFFFFB300, 0xFFFB8C00, 0xFFF4511E,
    };
    return colors;
}

AppColorPicker::AppColorPicker(QRgb currentColor, std::function<void(QRgb)> onChanged, const QString& label,
                               QWidget* parent)
    : QWidget(parent), _currentColor(currentColor), _onChanged(std::move(onChanged)) {
    _label = new AppText(label, TextVariant::bodyMedium, {}, this);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Reachable by keyboard: the arrows move between circles, Space or Enter chooses one.
    setFocusPolicy(Qt::StrongFocus);
    // Keyboard focus starts on the marked circle, or on the first one when the colour is not among
    // the choices.
    _focusIndex = std::max(markedIndex(), 0);
    _describe();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AppColorPicker::setCurrentColor(QRgb color) {
    // The same colour returns early, with no repaint and no accessibility event. A colour outside
    // the choices leaves _focusIndex where it was and marks nothing.
    if (color == _currentColor) return;
    _currentColor = color;
    if (markedIndex() >= 0) _focusIndex = markedIndex();
    _describe();
    update();
}

int AppColorPicker::markedIndex() const {
    const auto& colors = choices();
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i] == _currentColor) return int(i);
    return -1;
}

int AppColorPicker::_circlesTop() const {
    // The label's height at the current width (at least 1) plus the gap, matching the label's
    // geometry set in resizeEvent.
    return _label->heightForWidth(std::max(width(), 1)) + kLabelGap;
}

int AppColorPicker::_columnsFor(int width) const {
    // As many circles as fit with a gap between neighbours, and never fewer than one.
    return std::max(1, (width + kSpacing) / (kCircleSize + kSpacing));
}

// Indices are laid out row-major: index / columns gives the row and index % columns gives the
// column.
QRect AppColorPicker::_circleRectAt(int index, int width) const {
    const int columns = _columnsFor(width);
    const int row = index / columns;
    const int column = index % columns;
    return {column * (kCircleSize + kSpacing), _circlesTop() + row * (kCircleSize + kSpacing), kCircleSize,
            kCircleSize};
}

QRect AppColorPicker::circleRect(int index) const {
    return _circleRectAt(index, width());
}

int AppColorPicker::heightForWidth(int width) const {
    const int count = int(choices().size());
    const int columns = _columnsFor(width);
    // Ceiling division; for example, 16 circles in 5 columns need 4 rows.
    const int rows = (count + columns - 1) / columns;
    // Gaps are counted only between rows, not after the last one.
    return _label->heightForWidth(std::max(width, 1)) + kLabelGap + rows * kCircleSize + (rows - 1) * kSpacing;
}

QSize AppColorPicker::sizeHint() const {
    // Wide enough for 8 circles per line, so the preferred size shows two rows of 8.
    const int width = 8 * kCircleSize + 7 * kSpacing;
    return {width, heightForWidth(width)};
}

QSize AppColorPicker::minimumSizeHint() const {
    // Four to a line at the least: a layout asks for the minimum's height before it knows the width it will
    // give, and one circle per line would make every dialog holding the picker taller than a small screen.
    const int width = 4 * kCircleSize + 3 * kSpacing;
    return {width, heightForWidth(width)};
}

void AppColorPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the dotted focus ring appears, and disappears again in focusOutEvent.
    update();
}

void AppColorPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void AppColorPicker::keyPressEvent(QKeyEvent* event) {
    const int count = int(choices().size());
    const int columns = _columnsFor(width());
    int next = _focusIndex;
    switch (event->key()) {
    case Qt::Key_Left: next -= 1; break;
    case Qt::Key_Right: next += 1; break;
    // Up and Down move by the current column count. Moves are linear, so Right at a row's end goes
    // to the next row's start.
    case Qt::Key_Up: next -= columns; break;
    case Qt::Key_Down: next += columns; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Chooses the focused circle's colour without moving the mark itself.
        event->accept();
        invokeControlCallback(_onChanged, "AppColorPicker", choices()[size_t(_focusIndex)]);
        return;
    // Other keys go to QWidget, so Tab and the like still move focus.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // Moves that leave the range are dropped, not wrapped. For example, with 8 columns, Down from
    // 10 gives 18, which is ignored.
    if (next < 0 || next >= count || next == _focusIndex) return;
    _focusIndex = next;
    _describe();
    update();
}

QString AppColorPicker::colorName(QRgb color) {
    // Masks off the alpha byte and pads to six hexadecimal digits. toUpper leaves the "#" as it
    // is.
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

void AppColorPicker::_describe() {
    // What a screen reader says of the picker: the circle the keyboard is on, and the chosen one.
    const int marked = markedIndex();
    QString text = QStringLiteral("Color %1").arg(colorName(choices()[size_t(_focusIndex)]));
    text += marked >= 0 ? QStringLiteral("; elegido %1").arg(colorName(choices()[size_t(marked)]))
                        : QStringLiteral("; ninguno elegido");
    // The accessibility event is sent only when the text changes, so repeated calls do not make a
    // screen reader repeat itself.
    if (text == accessibleDescription()) return;
    setAccessibleDescription(text);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void AppColorPicker::resizeEvent(QResizeEvent*) {
    _label->setGeometry(0, 0, width(), _label->heightForWidth(std::max(width(), 1)));
}

int AppColorPicker::_indexAt(const QPoint& point) const {
    const auto& colors = choices();
    for (int i = 0; i < int(colors.size()); ++i) {
        const QRectF circle = circleRect(i);
        // Adding 0.5 measures from the pixel's centre. Comparing squared distance with the squared
        // radius avoids a square root.
        const QPointF offset = QPointF(point) + QPointF(0.5, 0.5) - circle.center();
        // A tap counts inside the circle, not in the corners of its square.
        if (offset.x() * offset.x() + offset.y() * offset.y() <= (kCircleSize / 2.0) * (kCircleSize / 2.0)) return i;
    }
    return -1;
}

void AppColorPicker::mousePressEvent(QMouseEvent* event) {
    // A press with any other button clears the pressed index, so its release chooses nothing.
    _pressedIndex = event->button() == Qt::LeftButton ? _indexAt(event->position().toPoint()) : -1;
    event->accept();
}

void AppColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    // Every release clears the pressed index, so a later release without a press cannot reuse an
    // old one.
    const int pressed = std::exchange(_pressedIndex, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    // A press dragged off its circle before the release is no choice.
    if (_indexAt(event->position().toPoint()) != pressed) return;
    _focusIndex = pressed;
    _describe();
    invokeControlCallback(_onChanged, "AppColorPicker", choices()[size_t(pressed)]);
}

void AppColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& colors = choices();
    const int marked = markedIndex();
    for (int i = 0; i < int(colors.size()); ++i) {
        const QRectF circle = circleRect(i);
        const QColor color = QColor::fromRgba(colors[size_t(i)]);
        if (i == marked) {
            // A soft shadow of the circle's own colour, fading outwards.
            painter.setPen(Qt::NoPen);
            // Four overlapping ellipses at 10% alpha each, from 4 px out down to 1 px out. Their
            // overlap makes the glow denser near the circle, and each is shifted 1 px down.
            for (int step = 4; step >= 1; --step) {
                QColor glow = color;
                glow.setAlphaF(0.10f);
                painter.setBrush(glow);
                painter.drawEllipse(circle.adjusted(-step, -step + 1, step, step + 1));
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(circle);
        // The dotted focus ring is drawn 3 px outside the circle, and only while the widget has
        // focus.
        if (i == _focusIndex && hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(appColorScheme().primary, 2, Qt::DotLine));
            painter.drawEllipse(circle.adjusted(-3, -3, 3, 3));
        }
        if (i != marked) continue;
        // Insetting by half the pen width keeps the whole ring stroke inside the circle.
        const qreal half = kRingWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(appColorScheme().onSurface, kRingWidth));
        painter.drawEllipse(circle.adjusted(half, half, -half, -half));
        // The check, drawn on a 32-unit circle: a short stroke down, a long one up.
        QPainterPath check;
        check.moveTo(circle.left() + 9.5, circle.top() + 16.5);
        check.lineTo(circle.left() + 14, circle.top() + 21);
        check.lineTo(circle.left() + 22.5, circle.top() + 11.5);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    }
}

}  // namespace zentrova
