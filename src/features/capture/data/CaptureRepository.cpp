/*
 * Keeps the capture history as one stored value. decodeHistory turns the stored string into
 * records and encodeHistory does the reverse. _change runs both inside the store's update, so each
 * save or deletion edits the list as it is stored at that moment. getHistory only reads, after
 * initializing the store.
 */
#include "features/capture/data/CaptureRepository.h"

namespace zentrova {

namespace {
constexpr const char* kHistoryKey = "capture_history";
}

CaptureHistory CaptureRepository::decodeHistory(const std::optional<StorageService::Json>& stored) {
    if (!stored || !stored->is_string()) return {};
    // With exceptions turned off (the third argument), bad text gives a discarded value instead of
    // throwing.
    const auto list = StorageService::Json::parse(stored->get<std::string>(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) return {};
    CaptureHistory history;
    for (const auto& element : list) {
        auto capture = CaptureEntity::fromJson(element);
        // A single unreadable record empties the whole result, not just that entry.
        if (!capture) return {};
        history.push_back(*capture);
    }
    return history;
}

StorageService::Json CaptureRepository::encodeHistory(const CaptureHistory& history) {
    StorageService::Json list = StorageService::Json::array();
    for (const auto& capture : history) list.push_back(capture.toJson());
    // The array is dumped to text and wrapped as a JSON string, the double encoding the stored
    // form uses.
    return StorageService::Json(list.dump());
}

QCoro::Task<CaptureHistory> CaptureRepository::getHistory() {
    _storage.init();
    co_return decodeHistory(_storage.getValue(kHistoryKey));
}

void CaptureRepository::_change(const std::function<void(CaptureHistory&)>& change) {
    _storage.update(kHistoryKey, [&](const std::optional<StorageService::Json>& stored) {
        CaptureHistory history = decodeHistory(stored);
        change(history);
        return encodeHistory(history);
    });
}

QCoro::Task<> CaptureRepository::saveCapture(CaptureEntity capture) {
    _change([&](CaptureHistory& history) {
        // Newest first. With 50 records stored, the new one goes in front and the 51st, the
        // oldest, is dropped.
        history.insert(history.begin(), capture);
        if (history.size() > static_cast<size_t>(kMaxHistory)) history.resize(kMaxHistory);
    });
    co_return;
}

QCoro::Task<> CaptureRepository::deleteCapture(QString id) {
    _change([&](CaptureHistory& history) {
        // When no record has the id, the list is still written back unchanged.
        std::erase_if(history, [&](const CaptureEntity& c) { return c.id == id; });
    });
    co_return;
}

}  // namespace zentrova
