#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zentrova {

enum class JpgQuality { high, max };
enum class PostCaptureAction { saveAndOpenViewer, saveAndShowThumbnail, saveSilent };
enum class SavedImageFormat { jpg, png };

// The user settings record. Only jpgQuality changes behaviour (the viewer's JPEG quality);
// the other fields belong to the stored format and are carried with their defaults.
struct SettingsEntity {
    std::optional<QString> rootFolder;
    bool showFloatingButton = true;
    bool startWithWindows = false;
    std::uint32_t floatingButtonColor = 0xFF1E88E5;
    JpgQuality jpgQuality = JpgQuality::high;
    QString fileNameMask;
    PostCaptureAction postCaptureAction = PostCaptureAction::saveAndOpenViewer;
    bool copyToClipboard = true;
    QString hotkeyTraditional = QStringLiteral("Ctrl+Shift+S");
    QString hotkeyClipMode = QStringLiteral("Ctrl+Shift+C");
    QString hotkeyOpenViewer = QStringLiteral("Ctrl+Shift+V");
    bool clipLeftClickOnly = true;
    bool clipIgnoreScrollbar = true;
    bool clipIntervalEnabled = false;
    int clipIntervalSeconds = 5;
    bool showRecentStrip = true;
    bool showSavedIndicator = true;
    std::uint32_t viewerDefaultFrameBackgroundColor = 0xFFFFFFFF;
    double viewerDefaultFrameBackgroundOpacity = 1.0;
    std::uint32_t viewerDefaultFrameBorderColor = 0x33000000;
    double viewerDefaultFrameBorderWidth = 1.0;
    double viewerDefaultFramePadding = 0.0;
    double lastX = 0.0;
    double lastY = 100.0;

    bool operator==(const SettingsEntity&) const = default;

    // The JPEG quality the viewer saves with: 100 for max, 85 otherwise.
    int jpegSaveQuality() const { return jpgQuality == JpgQuality::max ? 100 : 85; }
};

JpgQuality parseJpgQuality(const std::optional<QString>& text);
PostCaptureAction parsePostCaptureAction(const std::optional<QString>& text);
QString postCaptureActionName(PostCaptureAction action);

}  // namespace zentrova
