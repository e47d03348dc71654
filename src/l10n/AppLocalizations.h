#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace zentrova {

// The system's own texts in English and Spanish, chosen by the locale's language.
class AppLocalizations {
public:
    enum class Language { english, spanish };

    // Throws std::logic_error for a language other than "en" and "es": the frame only
    // offers those two.
    static const AppLocalizations& of(const QLocale& locale);
    static const AppLocalizations& forLanguageCode(const QString& code);
    static bool isSupported(const QString& languageCode);
    static QStringList supportedLanguageCodes() { return {QStringLiteral("en"), QStringLiteral("es")}; }

    // The locale the process runs with: the system's, when it is one of the two; else English.
    static QLocale resolveLocale(const QLocale& system);

    Language language() const { return _language; }
    QString languageCode() const { return _language == Language::english ? QStringLiteral("en") : QStringLiteral("es"); }

private:
    explicit AppLocalizations(Language language) : _language(language) {}
    Language _language;
};

}  // namespace zentrova
