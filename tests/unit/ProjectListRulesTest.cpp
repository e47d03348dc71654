/*
 * Checks the pure rules behind the project list, with no storage or widgets. Paths are normalised,
 * named and compared first; stored JSON entries are then turned into projects by fromMap, which
 * takes a palette index for the default colour and falls back field by field on bad values. The
 * list rules follow: alias building, distinct colours, exactly one default, merging entries for
 * one folder, the fixed stored key order with a round trip through toMap, and reconcile, which
 * drops entries whose folder the given check rejects.
 */
#include "features/projects/domain/ProjectListRules.h"
#include "features/projects/domain/ProjectPaths.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

namespace rules = ProjectListRules;
using Json = rules::Json;

TEST(ProjectPaths, NormalisesAndNames) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, normalised, name
        {"C:\\Shots\\", "C:/Shots", "Shots"},
        {"C:\\", "C:", "C:"},
        {"  /home/qa/Alpha//  ", "/home/qa/Alpha", "Alpha"},
        {"/", "", ""},
        {"   ", "", ""},
        {"/home/qa/ Beta ", "/home/qa/ Beta", "Beta"},
        // Space before a trailing slash: read again, the stored path must not change.
        {"/home/qa/Beta /", "/home/qa/Beta", "Beta"},
        {"C:\\QA\\Login \\ \\", "C:/QA/Login", "Login"},
    };
    // Normalising twice must equal normalising once, so a stored path reads back unchanged.
    for (auto [path, normalised, name] : cases) {
        EXPECT_EQ(ProjectPaths::normalizePath(path), normalised) << path;
        EXPECT_EQ(ProjectPaths::normalizePath(normalised), normalised) << path;
        EXPECT_EQ(ProjectPaths::nameFromPath(path), name) << path;
    }
    EXPECT_EQ(ProjectPaths::parentPath("/home/qa/Alpha"), "/home/qa");
    // A single top-level segment or a bare name has no parent and gives an empty string.
    EXPECT_EQ(ProjectPaths::parentPath("/home"), "");
    EXPECT_EQ(ProjectPaths::parentPath("C:/QA/Alpha"), "C:/QA");
    EXPECT_EQ(ProjectPaths::parentPath("Alpha"), "");
}

TEST(ProjectPaths, LetterCaseFollowsThePlatform) {
    // Trailing separators and backslashes do not make two paths differ.
    EXPECT_TRUE(ProjectPaths::samePath("/qa/A", "/qa/A/"));
    EXPECT_TRUE(ProjectPaths::samePath("C:/A", "C:\\A\\"));
    // Linux names differing only in case are different folders.
    EXPECT_FALSE(ProjectPaths::samePath("/qa/A", "/qa/a"));
}

TEST(ProjectHydration, ABareStoredFolderGetsEveryDefault) {
    // The second argument picks the palette entry used when no colour is stored; the id is the
    // normalised path lowercased with ':' and '/' each turned into '_', so "C:/Shots" gives
    // "project_c__shots".
    const auto project = rules::fromMap(Json::parse(R"({"folderPath":"C:\\Shots\\"})"), 2);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->id, "project_c__shots");
    EXPECT_EQ(project->name, "Shots");
    EXPECT_EQ(project->folderPath, "C:/Shots");
    EXPECT_EQ(project->alias, "SHO");
    EXPECT_EQ(project->color, rules::kPalette[2]);
    EXPECT_FALSE(project->isDefault);
    EXPECT_EQ(project->usageCount, 0);
    EXPECT_EQ(project->lastUsedAt, 0);
    // A blank or missing folder yields no project.
    EXPECT_FALSE(rules::fromMap(Json::parse(R"({"folderPath":"  "})"), 0));
    EXPECT_FALSE(rules::fromMap(Json::parse(R"({"name":"x"})"), 0));
}

TEST(ProjectHydration, StoredNamesAreIgnoredAndCountersParsed) {
    // The stored name is replaced by the folder's; the count is read from a string and 5.9 is
    // truncated to 5.
    const auto project = rules::fromMap(Json::parse(R"({"id":" p1 ","name":"Other","folderPath":"/qa/Beta",
        "alias":"ab","color":4278190335,"isDefault":true,"usageCount":"12","lastUsedAt":5.9})"), 0);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->id, "p1");
    EXPECT_EQ(project->name, "Beta");
    EXPECT_EQ(project->alias, "AB");
    EXPECT_EQ(project->color, 0xFF0000FFu);
    EXPECT_TRUE(project->isDefault);
    EXPECT_EQ(project->usageCount, 12);
    EXPECT_EQ(project->lastUsedAt, 5);
}

TEST(ProjectHydration, AWronglyTypedValueTakesItsDefaultAndKeepsTheProject) {
    // Each bad field falls back alone: the numeric id is replaced by the path-derived one, the
    // alias rebuilt from the name, the colour taken from palette entry 1, and the flag and count
    // reset.
    const auto project = rules::fromMap(
        Json::parse(R"({"id":7,"folderPath":"/qa/Gamma","alias":3,"color":"red","isDefault":1,"usageCount":[1]})"), 1);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->id, "project__qa_gamma");
    EXPECT_EQ(project->alias, "GAM");
    EXPECT_EQ(project->color, rules::kPalette[1]);
    EXPECT_FALSE(project->isDefault);
    EXPECT_EQ(project->usageCount, 0);
    EXPECT_FALSE(rules::fromMap(Json::parse(R"({"folderPath":42})"), 0));  // no folder, no project
    // A whole number beyond any integer is no colour either (its conversion was undefined).
    for (const char* color : {"4.28e210", "-1e19", "1e300"}) {
        // Each value is far outside 32 bits, so the colour falls back to palette entry 2.
        const auto far = rules::fromMap(Json::parse(std::string(R"({"folderPath":"/qa/G","color":)") + color + "}"), 2);
        ASSERT_TRUE(far) << color;
        EXPECT_EQ(far->color, rules::kPalette[2]) << color;
    }
}

TEST(ProjectAliases, BuiltFromTheNameOrNormalised) {
    const std::pair<const char*, const char*> built[] = {
        {"1 - QA", "1QA"}, {"%%%", "PRY"}, {"ab", "AB"}, {"Proyecto Ñandú", "PRO"}, {"", "PRY"}};
    // Only ASCII letters and digits count: "1 - QA" gives "1QA", two letters stay two, and nothing
    // usable gives "PRY".
    for (auto [name, alias] : built) EXPECT_EQ(rules::buildAlias(name), alias) << name;
    // A stored alias is trimmed and upper-cased when it has two letters; one or five letters, or
    // no alias, fall back to one built from the name.
    EXPECT_EQ(rules::normalizeAlias(QStringLiteral(" ab "), "Whatever"), "AB");
    EXPECT_EQ(rules::normalizeAlias(QStringLiteral("abcde"), "Release"), "REL");
    EXPECT_EQ(rules::normalizeAlias(QStringLiteral("x"), "Release"), "REL");
    EXPECT_EQ(rules::normalizeAlias(std::nullopt, "Release"), "REL");
}

// Builds a minimal entity whose id is "id_" plus the folder and whose name comes from the path.
ProjectEntity project(const char* folder, std::uint32_t color = 0xFF1E88E5, bool isDefault = false) {
    ProjectEntity p;
    p.id = QString("id_") + folder;
    p.folderPath = folder;
    p.name = ProjectPaths::nameFromPath(folder);
    p.color = color;
    p.isDefault = isDefault;
    return p;
}

TEST(ProjectColours, SevenProjectsOfOneColourGetThePaletteInOrderThenItsFirstAgain) {
    ProjectList list;
    for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/f", "/g"}) list.push_back(project(f));
    // All seven start in one colour: the first six are expected to get the palette in order, and
    // the seventh its first entry again.
    rules::ensureDistinctColors(list);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i].color, rules::kPalette[i]) << i;
    EXPECT_EQ(list[6].color, rules::kPalette[0]);

    ProjectList custom{project("/a", 0xFF123456), project("/b", 0xFF123456)};
    // Only the later duplicate changes; the first keeps its colour even though it is not in the
    // palette.
    rules::ensureDistinctColors(custom);
    EXPECT_EQ(custom[0].color, 0xFF123456u);  // a colour outside the palette is kept
    EXPECT_EQ(custom[1].color, rules::kPalette[0]);
}

TEST(ProjectDefaults, ExactlyOneDefault) {
    ProjectList none{project("/a"), project("/b")};
    // With none flagged the first becomes default; with two flagged only the first flagged one
    // keeps it.
    rules::normalizeDefaultFlags(none);
    EXPECT_TRUE(none[0].isDefault);
    EXPECT_FALSE(none[1].isDefault);
    ProjectList two{project("/a"), project("/b", 0, true), project("/c", 0, true)};
    rules::normalizeDefaultFlags(two);
    EXPECT_FALSE(two[0].isDefault);
    EXPECT_TRUE(two[1].isDefault);
    EXPECT_FALSE(two[2].isDefault);
}

TEST(ProjectDedupe, MergesOneFolderIntoItsFirstEntry) {
    auto first = project("/qa/A");
    first.usageCount = 2;
    first.lastUsedAt = 50;
    auto second = project("/qa/A/");
    second.folderPath = "/qa/A";
    second.id = "other";
    second.usageCount = 7;
    second.lastUsedAt = 10;
    second.isDefault = true;
    // The first two entries name the same folder after normalisation; the merge keeps the first's
    // id, the larger usage count and last-used time, and the default flag set on either.
    const ProjectList merged = rules::dedupeByPath({first, second, project("/qa/a")});
    ASSERT_EQ(merged.size(), 2u);  // /qa/a is another folder on Linux
    EXPECT_EQ(merged[0].id, "id_/qa/A");
    EXPECT_EQ(merged[0].usageCount, 7);
    EXPECT_EQ(merged[0].lastUsedAt, 50);
    EXPECT_TRUE(merged[0].isDefault);
}

TEST(ProjectStoredForm, KeysInTheirFixedOrder) {
    ProjectEntity p = project("/qa/A", 0xFF43A047, true);
    p.alias = "QA";
    p.usageCount = 3;
    p.lastUsedAt = 1700000000000;
    // The exact dump pins the key order; the colour is written as an unsigned integer.
    EXPECT_EQ(rules::toMap(p).dump(),
              R"({"id":"id_/qa/A","name":"A","folderPath":"/qa/A","alias":"QA","color":4282622023,)"
              R"("isDefault":true,"usageCount":3,"lastUsedAt":1700000000000})");
    // Reading the stored form back gives the same entity.
    EXPECT_EQ(rules::fromMap(rules::toMap(p), 0), p);
}

TEST(ProjectReconcile, DropsMissingFoldersAndSkipsNonObjects) {
    const Json stored = Json::parse(R"([{"folderPath":"/gone"}, 5, {"folderPath":"/kept","color":1}])");
    // The check passes only for "/kept", so "/gone" is dropped and the number entry is skipped as
    // not an object.
    const ProjectList list = rules::reconcile(stored, [](const QString& p) { return p == "/kept"; });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].folderPath, "/kept");
    EXPECT_EQ(list[0].color, 1u);
    // The only survivor is made the default; its stored colour 1 is kept as is.
    EXPECT_TRUE(list[0].isDefault);
}

}  // namespace
}  // namespace zentrova
