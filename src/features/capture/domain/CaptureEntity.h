#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zentrova {

// One history record.
struct CaptureEntity {
    QString id;  // version-4 UUID, 36 characters
    QString path;
    QDateTime timestamp;  // local time
    QString projectName;

    bool operator==(const CaptureEntity&) const = default;

    // "2026-12-16T08:30:00.123" (microseconds only when not zero; Qt keeps milliseconds).
    static QString formatTimestamp(const QDateTime& local);
    // ISO 8601 local date and time with an optional fraction of up to six digits.
    static std::optional<QDateTime> parseTimestamp(const QString& text);

    nlohmann::ordered_json toJson() const;
    // Nothing when a field is missing or the time stamp cannot be read.
    static std::optional<CaptureEntity> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace zentrova
