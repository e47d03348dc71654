// The legacy config.json's text as the migration reads it, with no database in between, so
// that a long run reaches millions of inputs: what the migration would store for each key
// reads back as that key's value, and the repositories read what they find. FuzzLegacyConfig
// runs the real first start of the store.
#include "FuzzSupport.h"

#include "core/storage/StoredRowText.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/domain/ProjectListRules.h"
#include "features/settings/data/SettingsRepository.h"

using namespace zentrova;
using Json = StoredRowText::Json;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (StoredRowText::nestedDeeperThan(text, StoredRowText::kMaxNesting)) return 0;  // refused whole
    Json decoded;
    try {
        decoded = Json::parse(text);
    } catch (const Json::exception&) {
        return 0;  // reported as a failed migration
    }
    if (!decoded.is_object()) return 0;
    for (const auto& [key, value] : decoded.items()) {
        const auto stored = StoredRowText::decode(key, value.dump());
        if (!stored || *stored != value) fuzz::fail("a migrated key reads back as another value");
    }
    if (const auto it = decoded.find("settings"); it != decoded.end() && it->is_object()) {
        (void)SettingsRepository::fromMap(*it);
    }
    if (const auto it = decoded.find("projects"); it != decoded.end()) {
        (void)ProjectListRules::reconcile(*it, [](const QString&) { return true; });
    }
    if (const auto it = decoded.find("capture_history"); it != decoded.end()) {
        (void)CaptureRepository::decodeHistory(*it);
    }
    return 0;
}
