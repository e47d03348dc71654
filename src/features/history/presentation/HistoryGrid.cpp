/*
 * Lays out history cells in kColumns columns with equal gaps. Each cell is as wide as the columns
 * allow and as tall as kCellAspect gives. The grid reports the height this needs for a given
 * width, so its container can size it.
 */
#include "features/history/presentation/HistoryGrid.h"

#include "core/utils/EventLog.h"
#include "features/history/presentation/HistoryGridItem.h"

#include <algorithm>
#include <cmath>

namespace zentrova {

HistoryGrid::HistoryGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HistoryGrid::setItems(const QList<_HistoryGridItem*>& items) {
    _items = items;
    for (auto* item : _items) {
        item->setParent(this);
        item->show();
    }
    _place();
    updateGeometry();
}

double HistoryGrid::_cellWidth(int width) const {
    // Clamped at zero, so a width narrower than the gaps gives empty cells rather than negative
    // sizes.
    return std::max(0.0, (width - kSpacing * (kColumns + 1)) / double(kColumns));
}

int HistoryGrid::heightForWidth(int width) const {
    // Rounds up, so a partly filled last row still takes a full row's height.
    const int rows = int((_items.size() + kColumns - 1) / kColumns);
    if (rows == 0) return 0;
    const double cellHeight = _cellWidth(width) / kCellAspect;
    return int(std::ceil(rows * cellHeight + (rows + 1) * kSpacing));
}

QSize HistoryGrid::sizeHint() const { return {640, heightForWidth(640)}; }

QSize HistoryGrid::minimumSizeHint() const { return {kSpacing * (kColumns + 1) + kColumns * 30, 0}; }

void HistoryGrid::resizeEvent(QResizeEvent*) { _place(); }

void HistoryGrid::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Logs and signals only on the first paint.
    if (_painted) return;
    _painted = true;
    logEvent(QStringLiteral("history-grid-painted ") + QString::number(_items.size()));
    Q_EMIT firstPainted();
}

void HistoryGrid::_place() {
    const double cellWidth = _cellWidth(width());
    const double cellHeight = cellWidth / kCellAspect;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        const int row = int(i / kColumns);
        const int column = int(i % kColumns);
        const double left = kSpacing + column * (cellWidth + kSpacing);
        const double top = kSpacing + row * (cellHeight + kSpacing);
        // Rounded edges, so neighbouring cells keep the same gap whatever the width.
        const int x0 = int(std::lround(left));
        const int y0 = int(std::lround(top));
        _items[i]->setGeometry(x0, y0, int(std::lround(left + cellWidth)) - x0, int(std::lround(top + cellHeight)) - y0);
    }
}

}  // namespace zentrova
