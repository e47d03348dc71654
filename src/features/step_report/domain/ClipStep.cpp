#include "features/step_report/domain/ClipStep.h"

#include "features/capture/domain/CaptureEntity.h"

#include <QFileInfo>

#include <cstdint>

namespace zentrova {

nlohmann::ordered_json ClipStep::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["step"] = number;
    json["file"] = QFileInfo(imagePath).fileName().toStdString();
    json["clickX"] = click.x();
    json["clickY"] = click.y();
    json["clickedAt"] = CaptureEntity::formatTimestamp(clickedAt).toStdString();
    json["width"] = imageSize.width();
    json["height"] = imageSize.height();
    return json;
}

std::optional<ClipStep> ClipStep::fromJson(const nlohmann::ordered_json& json, const QString& folder,
                                           const QString& sessionId) {
    if (!json.is_object()) return std::nullopt;
    const auto whole = [&json](const char* key) -> std::optional<int> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) return std::nullopt;
        // Pixels and step numbers of any real capture fit far inside this; an unsigned value
        // is read as one, so that 2^63 and above cannot turn negative on the way.
        constexpr std::int64_t kLimit = 1'000'000'000;
        if (it->is_number_unsigned()) {
            const auto value = it->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(kLimit)) return std::nullopt;
            return static_cast<int>(value);
        }
        const auto value = it->get<std::int64_t>();
        if (value < -kLimit || value > kLimit) return std::nullopt;
        return static_cast<int>(value);
    };
    const auto text = [&json](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto step = whole("step"), x = whole("clickX"), y = whole("clickY");
    const auto width = whole("width"), height = whole("height");
    const auto file = text("file"), when = text("clickedAt");
    if (!step || *step < 1 || !x || !y || !file || !when) return std::nullopt;
    // Only a plain name in the session's own folder: a stored "../x" names no capture of it.
    if (file->isEmpty() || file->contains(QLatin1Char('/')) || file->contains(QLatin1Char('\\')) ||
        *file == QLatin1String(".") || *file == QLatin1String("..")) {
        return std::nullopt;
    }
    const auto clickedAt = CaptureEntity::parseTimestamp(*when);
    if (!clickedAt) return std::nullopt;
    // The size came later than the click: without it the click is known, not whether it fell inside.
    const QSize size = width && height && *width > 0 && *height > 0 ? QSize(*width, *height) : QSize();
    // Joined as text: QDir::filePath would take a name starting with ':' for a path of the
    // program's own resources and return it as it is, outside the folder.
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + *file : folder + QLatin1Char('/') + *file;
    return ClipStep{sessionId, *step, path, QPoint(*x, *y), *clickedAt, size};
}

}  // namespace zentrova
