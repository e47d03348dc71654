/*
 * Tests how SettingsRepository turns the stored "settings" JSON value into a SettingsEntity. A
 * missing or non-object value gives every default, and enumeration strings must match exactly. A
 * field of the wrong type takes its own default while the rest still load. Each load reads storage
 * again, so a write through another StorageService is seen.
 */
#include "core/storage/StorageService.h"
#include "features/settings/data/SettingsRepository.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Json = StorageService::Json;

// Members are built in the order declared, so storage exists before the repository that is given
// it.
class SettingsRepositoryTest : public ::testing::Test {
protected:
    SettingsEntity load() { return test::await(repository.loadSettings()); }
    // Writes straight to storage, past the repository, so tests can plant malformed values.
    void store(const char* json) { storage.setValue("settings", Json::parse(json)); }

    test::ScopedUserFolders folders;
    StorageService storage;
    SettingsRepository repository{storage};
};

TEST_F(SettingsRepositoryTest, MissingOrNonObjectSettingsGiveEveryDefault) {
    const SettingsEntity defaults = load();
    EXPECT_EQ(defaults, SettingsEntity{});
    EXPECT_EQ(defaults.jpgQuality, JpgQuality::high);
    // The default high quality saves JPEGs at 85.
    EXPECT_EQ(defaults.jpegSaveQuality(), 85);
    EXPECT_EQ(defaults.floatingButtonColor, 0xFF1E88E5u);
    EXPECT_EQ(defaults.viewerDefaultFrameBorderColor, 0x33000000u);
    EXPECT_EQ(defaults.hotkeyClipMode, QStringLiteral("Ctrl+Shift+C"));
    EXPECT_EQ(defaults.clipIntervalSeconds, 5);
    EXPECT_EQ(defaults.lastY, 100.0);
    EXPECT_FALSE(defaults.rootFolder.has_value());
    // An array is not an object, so every field takes its default.
    store("[1,2]");
    EXPECT_EQ(load(), SettingsEntity{});
}

TEST_F(SettingsRepositoryTest, ReadsStoredValues) {
    // 4294901760 is 0xFFFF0000. The null hotkey is not a string, so it keeps the default
    // Ctrl+Shift+S.
    store(R"({"rootFolder":"/shots","showFloatingButton":false,"floatingButtonColor":4294901760,
              "jpgQuality":"max","postCaptureAction":"saveSilent","clipIntervalSeconds":9,
              "viewerDefaultFramePadding":4,"lastX":12.5,"hotkeyTraditional":null})");
    const SettingsEntity s = load();
    EXPECT_EQ(s.rootFolder, QStringLiteral("/shots"));
    EXPECT_FALSE(s.showFloatingButton);
    EXPECT_EQ(s.floatingButtonColor, 0xFFFF0000u);
    EXPECT_EQ(s.jpgQuality, JpgQuality::max);
    EXPECT_EQ(s.jpegSaveQuality(), 100);
    EXPECT_EQ(s.postCaptureAction, PostCaptureAction::saveSilent);
    EXPECT_EQ(s.clipIntervalSeconds, 9);
    EXPECT_DOUBLE_EQ(s.viewerDefaultFramePadding, 4.0);
    EXPECT_DOUBLE_EQ(s.lastX, 12.5);
    EXPECT_EQ(s.hotkeyTraditional, QStringLiteral("Ctrl+Shift+S"));
}

TEST_F(SettingsRepositoryTest, EnumerationsMatchExactly) {
    // "MAX" differs in case and 7 is not a string, so both fall back to high.
    const std::pair<const char*, JpgQuality> qualities[] = {
        {R"({"jpgQuality":"max"})", JpgQuality::max}, {R"({"jpgQuality":"MAX"})", JpgQuality::high},
        {R"({"jpgQuality":"high"})", JpgQuality::high}, {R"({"jpgQuality":7})", JpgQuality::high}};
    for (auto [json, expected] : qualities) {
        store(json);
        EXPECT_EQ(load().jpgQuality, expected) << json;
    }
    const std::pair<const char*, PostCaptureAction> actions[] = {
        {R"({"postCaptureAction":"saveSilent"})", PostCaptureAction::saveSilent},
        {R"({"postCaptureAction":"saveAndShowThumbnail"})", PostCaptureAction::saveAndShowThumbnail},
        {R"({"postCaptureAction":"silent"})", PostCaptureAction::saveAndOpenViewer}};
    for (auto [json, expected] : actions) {
        store(json);
        EXPECT_EQ(load().postCaptureAction, expected) << json;
    }
}

TEST_F(SettingsRepositoryTest, AWronglyTypedValueTakesItsDefaultAndTheRestStillLoads) {
    // Each wrong-typed value is a string where a bool or number is expected, a number where text
    // is expected, or 1.5 where an integer colour is expected. copyToClipboard is well typed and
    // must still be read.
    store(R"({"showFloatingButton":"no","clipIntervalSeconds":"5s","lastX":"far","fileNameMask":3,
              "floatingButtonColor":1.5,"copyToClipboard":false})");
    const SettingsEntity s = load();
    EXPECT_TRUE(s.showFloatingButton);
    EXPECT_EQ(s.clipIntervalSeconds, 5);
    EXPECT_DOUBLE_EQ(s.lastX, 0.0);
    EXPECT_EQ(s.fileNameMask, QString());
    EXPECT_EQ(s.floatingButtonColor, 0xFF1E88E5u);
    EXPECT_FALSE(s.copyToClipboard);
}

TEST_F(SettingsRepositoryTest, SeesAWriteMadeByAnotherProcess) {
    EXPECT_EQ(load().jpgQuality, JpgQuality::high);
    StorageService other;  // stands for a sibling process on the same file
    other.setValue("settings", Json::parse(R"({"jpgQuality":"max"})"));
    // The same repository sees the new value, so loadSettings does not keep an earlier result.
    EXPECT_EQ(load().jpgQuality, JpgQuality::max);
}

}  // namespace
}  // namespace zentrova
