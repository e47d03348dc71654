#pragma once

#include <QList>
#include <QWidget>

namespace zentrova {

class _HistoryGridItem;

// The cells of the history in three columns, 16 units apart both ways and around, each cell
// 1.5 times as wide as high; its height follows its width, so a scroll area holding it
// scrolls through the rows.
class HistoryGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kSpacing = 16;
    static constexpr double kCellAspect = 1.5;

    explicit HistoryGrid(QWidget* parent = nullptr);

    // Takes the cells in order, newest first.
    void setItems(const QList<_HistoryGridItem*>& items);
    const QList<_HistoryGridItem*>& items() const { return _items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Once, when the grid has first been painted.
    void firstPainted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double _cellWidth(int width) const;
    void _place();

    QList<_HistoryGridItem*> _items;
    bool _painted = false;
};

}  // namespace zentrova
