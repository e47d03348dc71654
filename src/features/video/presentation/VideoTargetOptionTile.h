#pragma once

#include <QAbstractButton>

namespace zentrova {

// One choice of the target card: an icon in a square, the title with an optional badge
// beside it, the subtitle under it, and a chevron (a wrench while it cannot be chosen yet).
class VideoTargetOptionTile : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { crop, monitor };
    static constexpr int kHeight = 64;
    static constexpr int kIconBox = 40;

    VideoTargetOptionTile(Icon icon, const QString& title, const QString& subtitle, const QString& badge, bool enabled,
                          QWidget* parent = nullptr);

    Icon icon() const { return _icon; }
    QString title() const { return text(); }
    QString subtitle() const { return _subtitle; }
    QString badge() const { return _badge; }
    QRectF iconRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _drawIcon(QPainter& painter, const QRectF& box) const;
    void _drawTrailing(QPainter& painter, const QRectF& box) const;
    QFont _titleFont() const;
    QFont _subtitleFont() const;
    QFont _badgeFont() const;

    Icon _icon;
    QString _subtitle;
    QString _badge;
    bool _hovered = false;
};

}  // namespace zentrova
