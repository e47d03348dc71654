/*
 * Builds a fixed page: a title bar label above a centred, word-wrapped notice that fills the rest
 * of the height. After construction it holds no state and handles no input.
 */
#include "features/settings/presentation/SettingsRemovedPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zentrova {

const QString SettingsRemovedPage::kTitle = QStringLiteral("Configuracion");
const QString SettingsRemovedPage::kNotice = QStringLiteral(
    "La configuracion persistida fue removida. Las capturas ahora se guardan por defecto en calidad maxima.");

SettingsRemovedPage::SettingsRemovedPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // With no margins and no spacing, the title bar reaches the page's edges and the body starts
    // right under it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleBar = new QLabel(kTitle, this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    // Palette and font rather than a style sheet: style sheets cost a visible part of start-up.
    titleBar->setAutoFillBackground(true);
    QPalette bar = titleBar->palette();
    bar.setColor(QPalette::Window, QColor::fromRgba(0xFF1E88E5));
    bar.setColor(QPalette::WindowText, Qt::white);
    titleBar->setPalette(bar);
    QFont titleFont = titleBar->font();
    titleFont.setPixelSize(20);
    titleBar->setFont(titleFont);
    titleBar->setMargin(16);
    layout->addWidget(titleBar);

    auto* notice = new QLabel(kNotice, this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    // Created without a parent. addLayout below makes the outer layout its owner.
    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->addWidget(notice);
    // Stretch factor 1 gives the body all the spare height, so the centred notice sits in the
    // middle of the space below the title.
    layout->addLayout(body, 1);
}

}  // namespace zentrova
