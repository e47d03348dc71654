#pragma once

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QAbstractButton>
#include <QFrame>

#include <functional>
#include <vector>

class QMenu;

namespace zentrova {

// A toolbar button: icon, optional label, highlighted in the accent colour while its tool
// is active; framed buttons sit in a rounded box.
class ViewerToolbarToolButton : public QAbstractButton {
    Q_OBJECT
public:
    ViewerToolbarToolButton(ViewerIcon icon, const QString& tooltip, const QString& label, bool framed,
                            QWidget* parent = nullptr);

    void setIcon(ViewerIcon icon);
    void setHighlighted(bool highlighted);
    // A solid button in the primary colour: the step that matters most.
    void setFilled(bool filled);
    bool isHighlighted() const { return _highlighted; }
    ViewerIcon icon() const { return _icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Room on the right for what a subclass draws after the label.
    virtual int trailingWidth() const { return 0; }
    virtual void paintTrailing(QPainter&, const QRectF&, const QColor&) {}

    QString _label;

private:
    ViewerIcon _icon;
    bool _framed;
    bool _highlighted = false;
    bool _filled = false;
};

// A framed button whose menu lists tools with their icons; the menu opens 36 units below it.
class ViewerToolbarMenuButton : public ViewerToolbarToolButton {
    Q_OBJECT
public:
    struct Item {
        ViewerIcon icon;
        QString label;
        std::function<void()> onChosen;
    };

    ViewerToolbarMenuButton(ViewerIcon icon, const QString& label, const QString& tooltip, std::vector<Item> items,
                            QWidget* parent = nullptr);
    QMenu* menu() const { return _menu; }

protected:
    int trailingWidth() const override { return 22; }
    void paintTrailing(QPainter& painter, const QRectF& box, const QColor& colour) override;

private:
    QMenu* _menu;
};

// Buttons side by side in one rounded group.
class ViewerToolbarActionCluster : public QFrame {
    Q_OBJECT
public:
    explicit ViewerToolbarActionCluster(const std::vector<ViewerToolbarToolButton*>& buttons,
                                        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A thin vertical line between groups.
class ViewerToolbarGroupSeparator : public QWidget {
    Q_OBJECT
public:
    explicit ViewerToolbarGroupSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zentrova
