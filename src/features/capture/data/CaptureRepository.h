#pragma once

#include "core/storage/StorageService.h"
#include "features/capture/domain/ICaptureRepository.h"

namespace zentrova {

// The history under "capture_history": a JSON string holding the JSON text of the array
// of records (encoded twice, as stored files and peers expect). Changes go through the
// store's read-modify-write, so a capture recorded by one process and a deletion made by
// another at the same moment are both kept.
class CaptureRepository : public ICaptureRepository {
public:
    explicit CaptureRepository(StorageService& storage) : _storage(storage) {}

    QCoro::Task<CaptureHistory> getHistory() override;
    QCoro::Task<> saveCapture(CaptureEntity capture) override;
    QCoro::Task<> deleteCapture(QString id) override;

    // An unreadable history (not text, not JSON, a bad record) reads as empty.
    static CaptureHistory decodeHistory(const std::optional<StorageService::Json>& stored);
    static StorageService::Json encodeHistory(const CaptureHistory& history);

private:
    void _change(const std::function<void(CaptureHistory&)>& change);

    StorageService& _storage;
};

}  // namespace zentrova
