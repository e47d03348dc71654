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

    // The projects window's texts, the only screens offered in both languages.
    QString projectsTitle() const { return pick("Projects", "Proyectos"); }
    QString newProject() const { return pick("New Project", "Nuevo Proyecto"); }
    QString setAsDefault() const { return pick("Set as default", "Establecer como predeterminado"); }
    QString edit() const { return pick("Edit", "Editar"); }
    QString openFolder() const { return pick("Open Folder", "Abrir Carpeta"); }
    QString setDefault() const { return pick("Set Default", "Establecer Predeterminado"); }
    QString editProject() const { return pick("Edit project", "Editar proyecto"); }
    QString projectName() const { return pick("Project name", "Nombre del proyecto"); }
    // The folder row's label is Spanish in both languages.
    QString folderPath() const { return pick("Ruta de carpeta", "Ruta de carpeta"); }
    QString projectColor() const { return pick("Project color", "Color del proyecto"); }
    QString cancel() const { return pick("Cancel", "Cancelar"); }

private:
    QString pick(const char* english, const char* spanish) const {
        return QString::fromUtf8(_language == Language::english ? english : spanish);
    }

    explicit AppLocalizations(Language language) : _language(language) {}
    Language _language;
};

}  // namespace zentrova
