/*
 * Tests how a window launch request moves between command-line arguments and the compact JSON line
 * a window command travels as. `fromArgs` reads `--role=`, `--image-path=` and `--open-create`
 * arguments into an `AppLaunchRequest`, and `toArgs` writes one back so the two round-trip. Each
 * role has a wire name and its own command port. `AppWindowCommand` writes its four fields as one
 * JSON line in a fixed key order, reads missing or null keys as the default command's values, and
 * throws `Failure` on a value of the wrong type.
 */
#include "core/window/AppLaunchRequest.h"
#include "core/window/AppWindowCommand.h"
#include "core/utils/Failure.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

struct ArgsCase {
    const char* name;
    QStringList args;
    // Built as role, optional image path, open-create flag; with no arguments it is floating, no
    // path, false.
    AppLaunchRequest expected;
};

// Gives each case's name in failure output instead of a byte dump of the struct.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class FromArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(FromArgs, ReadsTheCommandLine) {
    EXPECT_EQ(AppLaunchRequest::fromArgs(GetParam().args), GetParam().expected);
}

const QString kPath = QStringLiteral("/shots/a.png");

// Each named option is case-sensitive and the last occurrence wins. The role is trimmed, and an
// empty or unknown role leaves floating. An empty path becomes no path, while a non-empty one
// keeps its blanks. For the flag, a bare switch, "TRUE" and "1" mean true, but "yes" and "0" mean
// false, so a later "=yes" cancels an earlier bare switch.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, FromArgs,
    ::testing::Values(
        ArgsCase{"empty", {}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"roleTrimmed", {"--role=  viewer "}, {AppWindowRole::viewer, std::nullopt, false}},
        ArgsCase{"roleCaseSensitive", {"--role=Viewer"}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"roleEmpty", {"--role="}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"lastRoleWins", {"--role=viewer", "--role=history"}, {AppWindowRole::history, std::nullopt, false}},
        ArgsCase{"unknownRole", {"--role=editor"}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"emptyPath", {"--role=viewer", "--image-path="}, {AppWindowRole::viewer, std::nullopt, false}},
        ArgsCase{"pathKeepsBlank", {"--image-path= /a b.png"}, {AppWindowRole::floating, QStringLiteral(" /a b.png"), false}},
        ArgsCase{"lastPathWins", {"--image-path=/x.png", "--image-path=/y.png"}, {AppWindowRole::floating, QStringLiteral("/y.png"), false}},
        ArgsCase{"openCreateSwitch", {"--open-create"}, {AppWindowRole::floating, std::nullopt, true}},
        ArgsCase{"openCreateTRUE", {"--open-create=TRUE"}, {AppWindowRole::floating, std::nullopt, true}},
        ArgsCase{"openCreateOne", {"--open-create=1"}, {AppWindowRole::floating, std::nullopt, true}},
        ArgsCase{"openCreateYes", {"--open-create", "--open-create=yes"}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"openCreateZero", {"--open-create", "--open-create=0"}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"prefixesCaseSensitive", {"--ROLE=viewer", "--Open-Create"}, {AppWindowRole::floating, std::nullopt, false}},
        ArgsCase{"othersIgnored", {"-platform", "xcb", "--role=projects"}, {AppWindowRole::projects, std::nullopt, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToArgs, WritesRoleThenPathThenFlag) {
    // An empty path string writes no `--image-path` argument, and a false flag writes no
    // `--open-create` argument.
    EXPECT_EQ((AppLaunchRequest{AppWindowRole::viewer, QString(), false}.toArgs()), QStringList{"--role=viewer"});
    EXPECT_EQ((AppLaunchRequest{AppWindowRole::projects, std::nullopt, true}.toArgs()),
              (QStringList{"--role=projects", "--open-create=true"}));
    const AppLaunchRequest full{AppWindowRole::viewer, kPath, true};
    EXPECT_EQ(full.toArgs(), (QStringList{"--role=viewer", "--image-path=/shots/a.png", "--open-create=true"}));
    // Reading back what `toArgs` wrote gives the same request.
    EXPECT_EQ(AppLaunchRequest::fromArgs(full.toArgs()), full);
}

TEST(Roles, WireNamesPortsAndParsing) {
    const std::pair<AppWindowRole, const char*> roles[] = {{AppWindowRole::floating, "floating"},
                                                           {AppWindowRole::viewer, "viewer"},
                                                           {AppWindowRole::settings, "settings"},
                                                           {AppWindowRole::projects, "projects"},
                                                           {AppWindowRole::history, "history"}};
    // Ports are consecutive from 45901 in the listed role order, e.g. settings is 45903.
    int port = 45901;
    for (auto [role, name] : roles) {
        EXPECT_EQ(wireName(role), QString::fromLatin1(name));
        EXPECT_EQ(parseAppWindowRole(QString::fromLatin1(name)), role);
        EXPECT_EQ(commandPort(role), port++);
    }
    // `parseAppWindowRole` itself does not trim, so the trimming seen in `fromArgs` happens before
    // it.
    EXPECT_EQ(parseAppWindowRole(QStringLiteral(" viewer")), AppWindowRole::floating);
}

TEST(WindowCommand, DefaultCommandHasExactCompactText) {
    EXPECT_EQ(AppWindowCommand::defaultCommand().toLineJson(),
              QByteArray(R"({"requestFocus":true,"shutdown":false,"openCreateOnStart":false,"imagePath":null})"));
    EXPECT_EQ(AppWindowCommand::shutdownCommand().toLineJson(),
              QByteArray(R"({"requestFocus":false,"shutdown":true,"openCreateOnStart":false,"imagePath":null})"));
    AppWindowCommand withPath;
    // Backslashes and quotes are escaped in the JSON, while the non-ASCII letter stays as it is.
    withPath.imagePath = QStringLiteral("C:\\Shots\\ñ \"a\".png");
    EXPECT_EQ(withPath.toLineJson(),
              QByteArray(R"({"requestFocus":true,"shutdown":false,"openCreateOnStart":false,"imagePath":"C:\\Shots\\ñ \"a\".png"})"));
    EXPECT_EQ(AppWindowCommand::fromLineJson(withPath.toLineJson()), withPath);
}

TEST(WindowCommand, DecodesLinesWithDefaults) {
    const AppWindowCommand fallback = AppWindowCommand::defaultCommand();
    // An array, text that is not JSON, an empty object, and null values all decode to the default
    // command; unknown keys are ignored.
    EXPECT_EQ(AppWindowCommand::fromLineJson("[1,2]"), fallback);
    EXPECT_EQ(AppWindowCommand::fromLineJson("not json"), fallback);
    EXPECT_EQ(AppWindowCommand::fromLineJson("{}"), fallback);
    EXPECT_EQ(AppWindowCommand::fromLineJson(R"({"requestFocus":null,"imagePath":null,"extra":5})"), fallback);

    const auto onlyShutdown = AppWindowCommand::fromLineJson(R"({"shutdown":true})");
    EXPECT_TRUE(onlyShutdown.shutdown);
    // Keys left out keep the default values, so focus stays requested even when only shutdown is
    // given.
    EXPECT_TRUE(onlyShutdown.requestFocus);
    EXPECT_FALSE(onlyShutdown.imagePath.has_value());
}

TEST(WindowCommand, WrongTypesFailInsteadOfFallingBack) {
    // A present value of the wrong JSON type throws rather than falling back to the default.
    EXPECT_THROW(AppWindowCommand::fromLineJson(R"({"shutdown":"true"})"), Failure);
    EXPECT_THROW(AppWindowCommand::fromLineJson(R"({"requestFocus":1})"), Failure);
    EXPECT_THROW(AppWindowCommand::fromLineJson(R"({"imagePath":42})"), Failure);
}

TEST(WindowCommand, ActivationCarriesTheRequest) {
    const auto command = AppWindowCommand::activation({AppWindowRole::projects, kPath, true});
    EXPECT_EQ(command, (AppWindowCommand{false, true, true, kPath}));
}

}  // namespace
}  // namespace zentrova
