#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace zentrova {

// Loads the whole history again and clears the filter (first frame, refresh, retry).
struct HistoryStarted {
    bool operator==(const HistoryStarted&) const = default;
};
// Nothing shows every project's captures.
struct HistoryFilterChanged {
    std::optional<QString> projectFilter;
    bool operator==(const HistoryFilterChanged&) const = default;
};
// Drops the record of the capture at `path` from the history; the image file stays.
struct HistoryItemDeleted {
    QString path;
    bool operator==(const HistoryItemDeleted&) const = default;
};

using HistoryEvent = std::variant<HistoryStarted, HistoryFilterChanged, HistoryItemDeleted>;

}  // namespace zentrova
