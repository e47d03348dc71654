/*
 * Turns a capture record into the JSON object kept in the history and back. Time stamps are stored
 * as local-time text with millisecond precision. fromJson gives nothing unless all four fields are
 * strings and the time stamp reads, and decodeHistory treats that as an unreadable history.
 */
#include "features/capture/domain/CaptureEntity.h"

#include <QRegularExpression>

namespace zentrova {

QString CaptureEntity::formatTimestamp(const QDateTime& local) {
    // The text has no zone suffix, so parseTimestamp reads it back as local time.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> CaptureEntity::parseTimestamp(const QString& text) {
    // Accepts 'T' or a space between the date and the time. Seconds are optional, and a fraction
    // of one to six digits, after '.' or ',', may follow only when seconds are present.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?$)"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is padded and cut to three digits of milliseconds: "5" becomes 500, "123456"
    // becomes 123 with the rest dropped, and no fraction gives 0. Missing seconds read as 0.
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    // The pattern checks only digit counts, so a value such as month 13 or hour 25 is refused
    // here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

nlohmann::ordered_json CaptureEntity::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["path"] = path.toStdString();
    json["timestamp"] = formatTimestamp(timestamp).toStdString();
    json["projectName"] = projectName.toStdString();
    return json;
}

std::optional<CaptureEntity> CaptureEntity::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    // Each key is confirmed present and a string first, so the get<std::string> calls below find
    // the type they expect.
    for (const char* key : {"id", "path", "timestamp", "projectName"}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
    }
    auto timestamp = parseTimestamp(QString::fromStdString(json["timestamp"].get<std::string>()));
    if (!timestamp) return std::nullopt;
    return CaptureEntity{QString::fromStdString(json["id"].get<std::string>()),
                         QString::fromStdString(json["path"].get<std::string>()), *timestamp,
                         QString::fromStdString(json["projectName"].get<std::string>())};
}

}  // namespace zentrova
