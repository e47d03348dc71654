#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zentrova {

// One capture of a clip session as a step of what the tester did: which click made it,
// where that click was and when. Kept in the session's file beside the captures, so that a
// report can be made from them later, by this or another process.
struct ClipStep {
    QString sessionId;
    int number = 0;     // 1 for the session's first capture
    QString imagePath;  // the capture
    QPoint click;       // in the capture's own pixels; may lie outside it
    QDateTime clickedAt;
    QSize imageSize;  // the capture's size when it was taken

    bool clickInside() const {
        return click.x() >= 0 && click.y() >= 0 && click.x() < imageSize.width() && click.y() < imageSize.height();
    }
    bool operator==(const ClipStep&) const = default;

    // {"step", "file", "clickX", "clickY", "clickedAt", "width", "height"}: the file by its
    // name, as the session file lies in the captures' own folder and moves with it.
    nlohmann::ordered_json toJson() const;
    // Nothing when a field is missing or of another type; keys it does not know are left alone.
    static std::optional<ClipStep> fromJson(const nlohmann::ordered_json& json, const QString& folder,
                                            const QString& sessionId);
};

}  // namespace zentrova
