#include "core/di/ServiceRegistry.h"

#include "core/storage/StorageService.h"
#include "features/settings/data/SettingsRepository.h"

namespace zentrova {

ServiceRegistry& ServiceRegistry::instance() {
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::reset() {
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) _entries[*it].instance.reset();
    _entries.clear();
    _order.clear();
}

void registerZentrovaServices(ServiceRegistry& registry) {
    registry.registerLazySingleton<StorageService>(
        [](ServiceRegistry&) { return std::make_shared<StorageService>(); });
    registry.registerLazySingleton<ISettingsRepository>([](ServiceRegistry& r) {
        return std::make_shared<SettingsRepository>(r.get<StorageService>());
    });
}

}  // namespace zentrova
