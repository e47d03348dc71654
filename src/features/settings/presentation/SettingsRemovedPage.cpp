#include "features/settings/presentation/SettingsRemovedPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zentrova {

const QString SettingsRemovedPage::kTitle = QStringLiteral("Configuracion");
const QString SettingsRemovedPage::kNotice = QStringLiteral(
    "La configuracion persistida fue removida. Las capturas ahora se guardan por defecto en calidad maxima.");

SettingsRemovedPage::SettingsRemovedPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleBar = new QLabel(kTitle, this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setStyleSheet(QStringLiteral("QLabel { background: #1E88E5; color: white; padding: 16px; font-size: 20px; }"));
    layout->addWidget(titleBar);

    auto* notice = new QLabel(kNotice, this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->addWidget(notice);
    layout->addLayout(body, 1);
}

}  // namespace zentrova
