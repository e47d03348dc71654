#pragma once

#include <QLocale>

#include <memory>

class QTranslator;

namespace zentrova {

// The user's language for the whole process: our own texts follow the default locale, and
// the toolkit's own dialogs (the file and folder pickers, their buttons) follow the toolkit's
// translations, so that a Spanish picker does not say "Look in" next to a Spanish title.
// Lives inside the running application; undoes both when it ends.
class AppLanguage {
public:
    explicit AppLanguage(const QLocale& system);
    ~AppLanguage();
    AppLanguage(const AppLanguage&) = delete;
    AppLanguage& operator=(const AppLanguage&) = delete;

    // The system's locale when we speak its language, else English.
    const QLocale& locale() const { return _locale; }
    // False when the system lacks the toolkit's translations for the locale (its dialogs then
    // stay in English).
    bool hasToolkitTexts() const { return _toolkitTexts != nullptr; }

private:
    QLocale _previousDefault;
    QLocale _locale;
    std::unique_ptr<QTranslator> _toolkitTexts;
};

}  // namespace zentrova
