#pragma once

#include <QRgb>
#include <QWidget>

#include <array>
#include <functional>

namespace zentrova {

class AppText;

// The sixteen colours a project can take, as circles that wrap onto as many lines as the width
// needs. The circle of the current colour carries a ring and a check; a tap on a circle reports
// its colour, and the caller decides whether it becomes the current one.
class AppColorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircleSize = 32;
    static constexpr int kSpacing = 8;
    static constexpr qreal kRingWidth = 2.5;
    static const std::array<QRgb, 16>& choices();

    AppColorPicker(QRgb currentColor, std::function<void(QRgb)> onChanged, const QString& label,
                   QWidget* parent = nullptr);

    QRgb currentColor() const { return _currentColor; }
    void setCurrentColor(QRgb color);
    // The choice that is marked: the one whose ARGB value is the current colour's, or -1.
    int markedIndex() const;
    // "#RRGGBB", as the picker names a colour to screen readers.
    static QString colorName(QRgb color);
    // The circle the keyboard is on.
    int focusIndex() const { return _focusIndex; }
    // Where a choice's circle lies in the widget at its present width.
    QRect circleRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int _circlesTop() const;
    int _columnsFor(int width) const;
    QRect _circleRectAt(int index, int width) const;
    int _indexAt(const QPoint& point) const;
    void _describe();

    QRgb _currentColor;
    std::function<void(QRgb)> _onChanged;
    AppText* _label;
    int _pressedIndex = -1;
    int _focusIndex = 0;
};

}  // namespace zentrova
