#pragma once

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QWidget>

namespace zentrova {

// Says what the file on disk holds compared with what the editor shows.
class RecentStripSaveIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecentStripSaveIndicator(QWidget* parent = nullptr);

    void setFlags(bool autoSaving, bool finalImageSaved, bool recoveredSession);
    QString label() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QRgb _colour = 0;
    ViewerIcon _icon = ViewerIcon::notePencil;
};

}  // namespace zentrova
