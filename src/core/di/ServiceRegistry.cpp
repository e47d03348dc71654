/*
 * Holds the process-wide registry and registers every service, repository and bloc with a factory
 * that takes its collaborators from the registry. Registration creates nothing. The first get of a
 * type runs its factory, which gets and so creates whatever it needs, and later gets return that
 * same instance. reset releases the instances in reverse registration order before forgetting the
 * entries.
 */
#include "core/di/ServiceRegistry.h"

#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/services/ShareService.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/services/VideoRecordingService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/history/presentation/HistoryBloc.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/settings/data/SettingsRepository.h"
#include "features/step_report/data/ClipStepRecorder.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/presentation/ViewerBloc.h"

namespace zentrova {

ServiceRegistry& ServiceRegistry::instance() {
    // A function-local static: one registry for the process, built on the first call.
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::reset() {
    // Instances are released from the last registered to the first before the map is cleared, so
    // destruction follows that order rather than the map's key order.
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) _entries[*it].instance.reset();
    _entries.clear();
    _order.clear();
}

void registerZentrovaServices(ServiceRegistry& registry) {
    // Registering a type twice throws logic_error, so each type may appear only once in this
    // function.
    registry.registerLazySingleton<StorageService>(
        [](ServiceRegistry&) { return std::make_shared<StorageService>(); });
    registry.registerLazySingleton<FileSystemService>(
        [](ServiceRegistry&) { return std::make_shared<FileSystemService>(); });
    registry.registerLazySingleton<NativeScreenCaptureService>(
        [](ServiceRegistry&) { return std::make_shared<NativeScreenCaptureService>(); });
    registry.registerLazySingleton<CaptureService>([](ServiceRegistry& r) {
        return std::make_shared<CaptureService>(r.get<FileSystemService>(), r.get<NativeScreenCaptureService>());
    });
    registry.registerLazySingleton<ClipboardService>(
        [](ServiceRegistry&) { return std::make_shared<ClipboardService>(); });
    registry.registerLazySingleton<ShareService>([](ServiceRegistry&) { return std::make_shared<ShareService>(); });
    registry.registerLazySingleton<VideoRecordingService>(
        [](ServiceRegistry& r) { return std::make_shared<VideoRecordingService>(r.get<FileSystemService>()); });
    registry.registerLazySingleton<ViewerDocumentPersistenceService>([](ServiceRegistry& r) {
        return std::make_shared<ViewerDocumentPersistenceService>(r.get<FileSystemService>());
    });
    registry.registerLazySingleton<ClipStepRecorder>([](ServiceRegistry& r) {
        return std::make_shared<ClipStepRecorder>(r.get<ViewerDocumentPersistenceService>());
    });
    // The interface type is the lookup key and the factory makes the concrete repository, so
    // callers ask for IProjectRepository.
    registry.registerLazySingleton<IProjectRepository>([](ServiceRegistry& r) {
        return std::make_shared<ProjectRepository>(r.get<StorageService>(), r.get<FileSystemService>());
    });
    registry.registerLazySingleton<ISettingsRepository>([](ServiceRegistry& r) {
        return std::make_shared<SettingsRepository>(r.get<StorageService>());
    });
    registry.registerLazySingleton<ProjectFolderWatchService>(
        [](ServiceRegistry&) { return std::make_shared<ProjectFolderWatchService>(); });
    registry.registerLazySingleton<ICaptureRepository>(
        [](ServiceRegistry& r) { return std::make_shared<CaptureRepository>(r.get<StorageService>()); });
    // StorageService obtained here and in the repository factories is the one shared instance.
    registry.registerLazySingleton<ProjectBloc>([](ServiceRegistry& r) {
        return std::make_shared<ProjectBloc>(r.get<IProjectRepository>(), r.get<StorageService>(),
                                             r.get<ProjectFolderWatchService>());
    });
    // FloatingButtonBloc is registered before the CaptureBloc it needs. This works because
    // factories run only on a first get, and that get must come after this function has returned.
    registry.registerLazySingleton<FloatingButtonBloc>([](ServiceRegistry& r) {
        return std::make_shared<FloatingButtonBloc>(r.get<CaptureBloc>(), r.get<ProjectBloc>(),
                                                    r.get<IProjectRepository>());
    });
    registry.registerLazySingleton<CaptureBloc>([](ServiceRegistry& r) {
        r.get<FileSystemService>();
        return std::make_shared<CaptureBloc>(r.get<ICaptureRepository>(), r.get<CaptureService>(),
                                             r.get<ClipboardService>());
    });
    registry.registerLazySingleton<VideoRecordingRuntimeService>(
        [](ServiceRegistry&) { return std::make_shared<VideoRecordingRuntimeService>(); });
    // Getting a type that was never registered throws logic_error, so every collaborator a factory
    // asks for must be registered somewhere in this function.
    registry.registerLazySingleton<ViewerBloc>([](ServiceRegistry& r) {
        return std::make_shared<ViewerBloc>(r.get<ClipboardService>(), r.get<ViewerDocumentPersistenceService>(),
                                            r.get<FileSystemService>(), r.get<ISettingsRepository>(),
                                            r.get<ShareService>());
    });
    // HistoryBloc shares the single ICaptureRepository instance with CaptureBloc.
    registry.registerLazySingleton<HistoryBloc>(
        [](ServiceRegistry& r) { return std::make_shared<HistoryBloc>(r.get<ICaptureRepository>()); });
}

}  // namespace zentrova
