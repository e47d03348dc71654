/*
 * Tests for the application shell. They check that localization serves only English and Spanish,
 * and that event log lines escape line breaks. They check that the service registry builds its
 * services lazily and only once, that each window role gets its own title, flags, sizes and close
 * behaviour, that the shipped icon holds every expected size, and that the settings role shows
 * only a notice page.
 */
#include "core/di/ServiceRegistry.h"
#include "core/storage/StorageService.h"
#include "core/utils/EventLog.h"
#include "features/settings/domain/ISettingsRepository.h"
#include "features/settings/presentation/SettingsRemovedPage.h"
#include "l10n/AppLocalizations.h"
#include "main/RoleWindow.h"
#include "main/WindowRoleOptions.h"
#include "main/ZentrovaRoleApp.h"
#include "support/TestEnvironment.h"

#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// of() accepts any regional variant and answers with the base language code. An unsupported
// language makes of() throw std::logic_error, while resolveLocale() falls back to English for it.
TEST(Localization, OnlyEnglishAndSpanish) {
    EXPECT_EQ(AppLocalizations::of(QLocale(QLocale::Spanish, QLocale::Mexico)).languageCode(), "es");
    EXPECT_EQ(AppLocalizations::of(QLocale(QLocale::English, QLocale::UnitedKingdom)).languageCode(), "en");
    EXPECT_THROW(AppLocalizations::of(QLocale(QLocale::German)), std::logic_error);
    EXPECT_EQ(AppLocalizations::resolveLocale(QLocale(QLocale::German)).language(), QLocale::English);
    EXPECT_EQ(AppLocalizations::resolveLocale(QLocale(QLocale::Spanish)).language(), QLocale::Spanish);
}

TEST(Localization, ProjectTextsFollowTheLanguage) {
    using Text = QString (AppLocalizations::*)() const;
    // Each row pairs a member-function pointer with its expected English and Spanish text, so
    // every text listed is checked against both languages by the loop below.
    const std::vector<std::tuple<Text, const char*, const char*>> table = {
        {&AppLocalizations::projectsTitle, "Projects", "Proyectos"},
        {&AppLocalizations::newProject, "New Project", "Nuevo Proyecto"},
        {&AppLocalizations::setAsDefault, "Set as default", "Establecer como predeterminado"},
        {&AppLocalizations::edit, "Edit", "Editar"},
        {&AppLocalizations::openFolder, "Open Folder", "Abrir Carpeta"},
        {&AppLocalizations::setDefault, "Set Default", "Establecer Predeterminado"},
        {&AppLocalizations::editProject, "Edit project", "Editar proyecto"},
        {&AppLocalizations::projectName, "Project name", "Nombre del proyecto"},
        {&AppLocalizations::folderPath, "Ruta de carpeta", "Ruta de carpeta"},
        {&AppLocalizations::projectColor, "Project color", "Color del proyecto"},
        {&AppLocalizations::cancel, "Cancel", "Cancelar"},
    };
    const auto& en = AppLocalizations::of(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto& es = AppLocalizations::of(QLocale(QLocale::Spanish, QLocale::Spain));
    // The structured binding unpacks each row, and (en.*text)() calls the stored member function
    // on that language's instance.
    for (const auto& [text, english, spanish] : table) {
        EXPECT_EQ((en.*text)(), QString::fromUtf8(english));
        EXPECT_EQ((es.*text)(), QString::fromUtf8(spanish));
    }
}

// The embedded newline and carriage return come out as literal backslash escapes. The only real
// line break is the terminating one, so the name stays inside event 42 and never reads as a
// separate "77 window-shown" line.
TEST(EventLog, ALineBreakInANameCannotForgeASecondEvent) {
    EXPECT_EQ(eventLogLine(42, "floating-default-project a\n77 window-shown b\r"),
              "42 floating-default-project a\\n77 window-shown b\\r\n");
}

// Registering only records factories, so nothing exists until the first get(). Getting the
// settings repository builds StorageService as its dependency, and later gets return the same
// address.
TEST(ServiceRegistry, CreatesSingleInstancesLazily) {
    test::ScopedUserFolders folders;
    ServiceRegistry registry;
    registerZentrovaServices(registry);
    EXPECT_FALSE(registry.isCreated<StorageService>());
    auto& settings = registry.get<ISettingsRepository>();  // builds the store it needs
    EXPECT_TRUE(registry.isCreated<StorageService>());
    EXPECT_EQ(&settings, &registry.get<ISettingsRepository>());
    EXPECT_EQ(&registry.get<StorageService>(), &registry.get<StorageService>());
    // Registering the same services a second time throws instead of replacing the first
    // registration.
    EXPECT_THROW(registerZentrovaServices(registry), std::logic_error);
    // reset() drops the registrations themselves, not just the instances built from them.
    registry.reset();
    EXPECT_FALSE(registry.isRegistered<StorageService>());
}

TEST(WindowRoleOptions, TitlesByRole) {
    EXPECT_EQ(WindowRoleOptions::title(AppWindowRole::floating), "Zentrova - Pantalla flotante");
    EXPECT_EQ(WindowRoleOptions::title(AppWindowRole::viewer), "Zentrova - Visor");
    EXPECT_EQ(WindowRoleOptions::title(AppWindowRole::settings), "Zentrova - Configuracion");
    EXPECT_EQ(WindowRoleOptions::title(AppWindowRole::projects), "Zentrova - Proyectos");
    EXPECT_EQ(WindowRoleOptions::title(AppWindowRole::history), "Zentrova - Historial");
}

// configure() sets the flags and limits, and present() then shows the window.
TEST(WindowRoleOptions, FloatingWindowIsAFixedFramelessTopmostToolThatCannotBeClosed) {
    RoleWindow window;
    WindowRoleOptions::configure(window, AppWindowRole::floating);
    WindowRoleOptions::present(window, AppWindowRole::floating);
    const auto flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // kept out of the task bar
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    // Size, minimum and maximum are all 596x96, so the floating window cannot be resized.
    EXPECT_EQ(window.size(), QSize(596, 96));
    EXPECT_EQ(window.minimumSize(), QSize(596, 96));
    EXPECT_EQ(window.maximumSize(), QSize(596, 96));
    // The spy must exist before close() is called to count the emission. The floating window stays
    // visible and reports the attempt through closeRequested.
    QSignalSpy closeRequests(&window, &RoleWindow::closeRequested);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closeRequests.count(), 1);
}

// The projects role opens at 1200x780, inside its 900x640 minimum and 4000x4000 maximum. The
// viewer role opens maximised instead.
TEST(WindowRoleOptions, OtherRolesAreNormalWindowsCentredOrMaximised) {
    RoleWindow projects;
    WindowRoleOptions::configure(projects, AppWindowRole::projects);
    WindowRoleOptions::present(projects, AppWindowRole::projects);
    EXPECT_EQ(projects.size(), QSize(1200, 780));
    EXPECT_EQ(projects.minimumSize(), QSize(900, 640));
    EXPECT_EQ(projects.maximumSize(), QSize(4000, 4000));
    EXPECT_FALSE(projects.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(projects.isVisible());

    RoleWindow viewer;
    WindowRoleOptions::configure(viewer, AppWindowRole::viewer);
    WindowRoleOptions::present(viewer, AppWindowRole::viewer);
    EXPECT_TRUE(viewer.isMaximized());
    // Unlike the floating role, closing an ordinary role really hides it.
    viewer.close();
    EXPECT_FALSE(viewer.isVisible());
}

TEST(WindowIcon, TheShippedIconHoldsEverySizeTheShellAsksFor) {
    // ZENTROVA_ICON_FILE is a preprocessor macro naming the icon path. The ASSERT stops the test
    // early and prints the reader's error if the file cannot be read.
    QImageReader reader(QStringLiteral(ZENTROVA_ICON_FILE));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    QList<int> widths;
    // Each frame of the multi-image file is read in turn, and widths are compared in file order.
    // Both the number of sizes and their order must match.
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        widths << reader.read().width();
    }
    EXPECT_EQ(widths, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(SettingsRole, ShowsOnlyTheRemovedSettingsNotice) {
    ZentrovaRoleApp::Inputs inputs;
    inputs.request.role = AppWindowRole::settings;
    // buildRoot() is given no parent, so the unique_ptr alone owns the root widget and deletes it.
    std::unique_ptr<QWidget> root(ZentrovaRoleApp::buildRoot(inputs, nullptr));
    // qobject_cast yields null when the root is some other widget, and the ASSERT then stops the
    // test before page is dereferenced.
    auto* page = qobject_cast<SettingsRemovedPage*>(root.get());
    ASSERT_NE(page, nullptr);
    QStringList texts;
    // Label texts are compared in findChildren order, so the page must hold exactly these two
    // labels.
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Configuracion",
                                  "La configuracion persistida fue removida. Las capturas ahora se guardan por "
                                  "defecto en calidad maxima."}));
}

}  // namespace
}  // namespace zentrova
