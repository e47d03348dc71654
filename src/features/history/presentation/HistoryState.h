#pragma once

#include "features/capture/domain/ICaptureRepository.h"

#include <QString>

#include <optional>
#include <variant>

namespace zentrova {

struct HistoryInitial {
    bool operator==(const HistoryInitial&) const = default;
};
struct HistoryLoading {
    bool operator==(const HistoryLoading&) const = default;
};
// The records shown, newest first. Only paths travel in the state: the screen decodes the
// thumbnails itself, off the interface thread, keyed by path, so a filter or a deletion
// publishes a new list without decoding anything again.
struct HistoryLoadSuccess {
    CaptureHistory captures;
    std::optional<QString> projectFilter;

    HistoryLoadSuccess copyWith(std::optional<CaptureHistory> captures = std::nullopt,
                                std::optional<QString> projectFilter = std::nullopt,
                                bool clearProjectFilter = false) const {
        return {captures ? std::move(*captures) : this->captures,
                clearProjectFilter ? std::nullopt : (projectFilter ? projectFilter : this->projectFilter)};
    }
    bool operator==(const HistoryLoadSuccess&) const = default;
};
struct HistoryError {
    QString message;  // the handler's prefix and the failure's text
    bool operator==(const HistoryError&) const = default;
};

using HistoryState = std::variant<HistoryInitial, HistoryLoading, HistoryLoadSuccess, HistoryError>;

}  // namespace zentrova
