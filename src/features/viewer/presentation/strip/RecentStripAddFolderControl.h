#pragma once

#include <QAbstractButton>

namespace zentrova {

// "Agregar carpeta": adds a project folder to the strip, up to six.
class RecentStripAddFolderControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecentStripAddFolderControl(QWidget* parent = nullptr);
    void setAvailable(bool enabled);
    QSize sizeHint() const override { return {164, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zentrova
