/*
 * Converts the stored text of the JPEG quality and the post-capture action to their enums, and the
 * action back to text. Text that is absent or not recognised gives the same defaults as
 * SettingsEntity.
 */
#include "features/settings/domain/SettingsEntity.h"

#include <array>

namespace zentrova {

JpgQuality parseJpgQuality(const std::optional<QString>& text) {
    // Only the exact, case-sensitive text "max" gives max. Absent text or any other text gives
    // high.
    return text && *text == QLatin1String("max") ? JpgQuality::max : JpgQuality::high;
}

QString postCaptureActionName(PostCaptureAction action) {
    switch (action) {
    case PostCaptureAction::saveAndOpenViewer: return QStringLiteral("saveAndOpenViewer");
    case PostCaptureAction::saveAndShowThumbnail: return QStringLiteral("saveAndShowThumbnail");
    case PostCaptureAction::saveSilent: return QStringLiteral("saveSilent");
    }
    // Reached only for a value outside the three enumerators. The empty name it returns matches
    // nothing when parsed back.
    return {};
}

// Matches by comparing the text with postCaptureActionName of each action, so the names are
// spelled in one place only. For example, "saveSilent" gives saveSilent, but "SaveSilent" gives
// saveAndOpenViewer.
PostCaptureAction parsePostCaptureAction(const std::optional<QString>& text) {
    constexpr std::array actions = {PostCaptureAction::saveAndOpenViewer, PostCaptureAction::saveAndShowThumbnail,
                                    PostCaptureAction::saveSilent};
    if (text) {
        for (auto action : actions) {
            if (postCaptureActionName(action) == *text) return action;
        }
    }
    return PostCaptureAction::saveAndOpenViewer;
}

}  // namespace zentrova
