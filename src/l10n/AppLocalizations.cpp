/*
 * Maps a language code to one of two static instances, English or Spanish, built on first use and
 * returned by reference; any other code throws. Because resolveLocale falls back to English,
 * passing its result to of never throws.
 */
#include "l10n/AppLocalizations.h"

#include <stdexcept>

namespace zentrova {

// An exact, case-sensitive match: "EN" is not supported.
bool AppLocalizations::isSupported(const QString& languageCode) {
    return supportedLanguageCodes().contains(languageCode);
}

// Function-local statics are built once and stay valid for the rest of the program.
const AppLocalizations& AppLocalizations::forLanguageCode(const QString& code) {
    static const AppLocalizations english(Language::english);
    static const AppLocalizations spanish(Language::spanish);
    if (code == QLatin1String("en")) return english;
    if (code == QLatin1String("es")) return spanish;
    throw std::logic_error("AppLocalizations: locale no soportado \"" + code.toStdString() + "\"");
}

const AppLocalizations& AppLocalizations::of(const QLocale& locale) {
    // QLocale already maps deprecated codes (iw, in, ji) to their current ones.
    return forLanguageCode(QLocale::languageToCode(locale.language()));
}

QLocale AppLocalizations::resolveLocale(const QLocale& system) {
    return isSupported(QLocale::languageToCode(system.language())) ? system : QLocale(QLocale::English);
}

}  // namespace zentrova
