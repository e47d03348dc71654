// The legacy config.json of an earlier version, as the first start of the store migrates it
// into the new database; the repositories then read what was migrated. Every key of a
// readable object arrives in the store with its value.
#include "FuzzSupport.h"

#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/utils/Failure.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/settings/data/SettingsRepository.h"
#include "support/Await.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString config = fuzz::scratchPath(QStringLiteral("legacy/config.json"));
    const QByteArray text = fuzz::bytesOf(data, size);
    fuzz::writeFile(config, text);
    for (const char* suffix : {".db", ".db-wal", ".db-shm", ".db-journal"}) QFile::remove(config + suffix);

    FileSystemService files;
    StorageService storage(config);
    try {
        storage.init();
    } catch (const std::exception& e) {
        fuzz::fail(e.what());  // a bad legacy file is reported, never a store that does not open
    }

    using Json = StorageService::Json;
    const Json decoded = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    // The migration refuses files nested deeper than its limit; nothing this shallow is refused.
    const bool shallow = text.count('[') + text.count('{') <= 64;
    if (shallow && !decoded.is_discarded() && decoded.is_object() && !decoded.empty()) {
        for (const auto& [key, value] : decoded.items()) {
            const auto stored = storage.getValue(key);
            if (!stored || *stored != value) fuzz::fail("a key of the legacy file was not migrated as it was");
        }
    }

    try {
        SettingsRepository settings(storage);
        ProjectRepository projects(storage, files);
        CaptureRepository history(storage);
        (void)test::await(settings.loadSettings());
        (void)test::await(projects.getProjects());
        (void)test::await(history.getHistory());
    } catch (const Failure&) {
        // reported to the user as such
    }
    return 0;
}
