#pragma once

#include "core/storage/StorageService.h"
#include "features/settings/domain/ISettingsRepository.h"

namespace zentrova {

class SettingsRepository : public ISettingsRepository {
public:
    explicit SettingsRepository(StorageService& storage) : _storage(storage) {}

    QCoro::Task<SettingsEntity> loadSettings() override;

    // A value of the wrong JSON type takes its field's default and writes a diagnostic
    // line, so one bad value never keeps the rest from loading.
    static SettingsEntity fromMap(const StorageService::Json& map);

private:
    StorageService& _storage;
};

}  // namespace zentrova
