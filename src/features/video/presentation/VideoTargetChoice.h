#pragma once

#include "platform/Displays.h"

#include <QString>

#include <optional>

namespace zentrova {

enum class VideoTargetChoiceKind { region, display };

// What the user picked on the target choice: a drawn area (no display) or a display.
struct VideoTargetChoice {
    std::optional<platform::DisplayInfo> display{};
    VideoTargetChoiceKind kind = VideoTargetChoiceKind::region;
    QString label;
    bool operator==(const VideoTargetChoice&) const = default;

    static VideoTargetChoice region() { return {std::nullopt, VideoTargetChoiceKind::region, QStringLiteral("Área personalizada")}; }
};

}  // namespace zentrova
