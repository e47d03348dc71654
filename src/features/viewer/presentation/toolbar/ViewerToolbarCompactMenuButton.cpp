/*
 * A low rounded button that shows its current text beside a chevron and, on click, pops up a
 * styled QMenu just below itself. Each menu entry hands its own text to onChosen. Nothing here
 * changes the button's text when an entry is chosen. sizeHint and paintEvent take the same 12 px
 * font, so the width that is measured is the width that gets drawn.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbarCompactMenuButton.h"

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QMenu>
#include <QPainter>

namespace zentrova {

namespace {
// The widget's own font at 12 px. Measuring and painting both use it, so the text fits the width
// that sizeHint reports.
QFont labelFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(12);
    return font;
}
}  // namespace

ViewerToolbarCompactMenuButton::ViewerToolbarCompactMenuButton(const QString& current, const QStringList& items,
                                                               std::function<void(const QString&)> onChosen,
                                                               QWidget* parent)
    : QAbstractButton(parent) {
    setText(current);
    setToolTip(QStringLiteral("Tipo de letra"));
    setAccessibleName(QStringLiteral("Tipo de letra"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(32);
    _menu = new QMenu(this);
    _menu->setStyleSheet(QStringLiteral("QMenu { background: #1E1E1E; color: white; border: 1px solid #333; }"
                                        "QMenu::item { padding: 6px 18px 6px 10px; }"
                                        "QMenu::item:selected { background: #2A2D33; }"));
    for (const QString& item : items) {
        QAction* action = _menu->addAction(item);
        // The lambda captures the item string by value, so each action reports its own entry even
        // after the list passed in is gone.
        connect(action, &QAction::triggered, this, [onChosen, item] { onChosen(item); });
    }
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates, so it sits
    // directly under the button.
    connect(this, &QAbstractButton::clicked, this, [this] { _menu->popup(mapToGlobal(QPoint(0, height()))); });
}

QSize ViewerToolbarCompactMenuButton::sizeHint() const {
    // Width is 10 left padding, the text, a 6 gap, the 14 px chevron and 8 right padding. For
    // example, a 60 px label gives 10+60+6+14+8 = 98 by 32.
    return {10 + QFontMetrics(labelFont(this)).horizontalAdvance(text()) + 6 + 14 + 8, 32};
}

void ViewerToolbarCompactMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(underMouse() ? 0xFF24262B : 0xFF1C1D21));
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    // The half-pixel inset centres the 1 px border on pixel rows, so it stays sharp and inside the
    // rect.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(labelFont(this));
    painter.setPen(QColor(255, 255, 255, 210));
    // The text box ends 28 px before the right edge, which leaves the chevron at width-22 clear of
    // the label.
    painter.drawText(QRectF(10, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    ViewerIcons::paint(painter, ViewerIcon::chevronDown, QRectF(width() - 22, (height() - 14) / 2.0, 14, 14),
                       QColor(255, 255, 255, 178));
}

}  // namespace zentrova
