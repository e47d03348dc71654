#pragma once

#include "features/settings/domain/SettingsEntity.h"

#include <qcoro/qcorotask.h>

namespace zentrova {

class ISettingsRepository {
public:
    virtual ~ISettingsRepository() = default;
    // Reads the settings as they are now in the shared store, each missing or unreadable
    // value replaced by its default.
    virtual QCoro::Task<SettingsEntity> loadSettings() = 0;
};

}  // namespace zentrova
