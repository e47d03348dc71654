#include "main/AppTheme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace zentrova {

void applyAppTheme(QApplication& app) {
    app.setApplicationName(QStringLiteral("Zentrova"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
    QPalette palette = app.palette();
    const QColor seed = QColor::fromRgba(kSeedColor);
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::Link, seed);
    app.setPalette(palette);
}

}  // namespace zentrova
