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

private:
    QLocale _previousDefault;
    QLocale _locale;  // the system's when we speak its language, else English
    // None when the system lacks the toolkit's translations (its dialogs then stay in English).
    std::unique_ptr<QTranslator> _toolkitTexts;
};

}  // namespace zentrova
