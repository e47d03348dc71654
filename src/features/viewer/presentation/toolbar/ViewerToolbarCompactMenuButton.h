#pragma once

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace zentrova {

// A low button showing the current value and a chevron; its menu lists the choices.
class ViewerToolbarCompactMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    ViewerToolbarCompactMenuButton(const QString& current, const QStringList& items,
                                   std::function<void(const QString&)> onChosen, QWidget* parent = nullptr);
    QMenu* menu() const { return _menu; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* _menu;
};

}  // namespace zentrova
