#include "main/AppLanguage.h"

#include "l10n/AppLocalizations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace zentrova {

AppLanguage::AppLanguage(const QLocale& system)
    : _previousDefault(QLocale()), _locale(AppLocalizations::resolveLocale(system)) {
    QLocale::setDefault(_locale);
    // The resolved locale, not the system's: a French system gets English dialogs, as it
    // gets our English texts, rather than French buttons beside English titles.
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(_locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator.get())) {
        _toolkitTexts = std::move(translator);
    } else if (_locale.language() != QLocale::English) {
        std::fprintf(stderr, "Zentrova: no se encontraron las traducciones de Qt para %s en %s\n",
                     _locale.name().toUtf8().constData(), folder.toUtf8().constData());
    }
}

AppLanguage::~AppLanguage() {
    if (_toolkitTexts) QCoreApplication::removeTranslator(_toolkitTexts.get());
    QLocale::setDefault(_previousDefault);
}

}  // namespace zentrova
