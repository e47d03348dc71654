/*
 * Builds the root widget of a role's window from its launch inputs, taking each feature's bloc
 * from the ServiceRegistry singleton. The floating, viewer and projects roles first queue
 * ProjectsLoaded on the project bloc, so their pages start with projects being loaded. Each page
 * is created with `parent`, and a role value outside the enum yields an empty widget instead of
 * null.
 */
#include "main/ZentrovaRoleApp.h"

#include "core/di/ServiceRegistry.h"
#include "core/navigation/AppRouter.h"
#include "core/navigation/ShellPage.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/services/VideoRecordingService.h"
#include "core/utils/Detached.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/PanelChoiceMirror.h"
#include "features/history/presentation/HistoryBloc.h"
#include "features/history/presentation/HistoryPage.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/projects/presentation/page/ProjectFolderPicker.h"
#include "features/projects/presentation/page/ProjectListPage.h"
#include "features/settings/presentation/SettingsRemovedPage.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/page/ViewerWindowHost.h"
#include "platform/FolderOpener.h"

namespace zentrova {

QWidget* ZentrovaRoleApp::buildRoot(const Inputs& inputs, QWidget* parent) {
    switch (inputs.request.role) {
    // This role builds no bloc and touches no service.
    case AppWindowRole::settings: return new SettingsRemovedPage(parent);
    case AppWindowRole::floating: {
        ServiceRegistry& registry = ServiceRegistry::instance();
        // The floating panel starts its bloc and then gets fixed settings written here, not read
        // from any store.
        registry.get<ProjectBloc>().add(ProjectsLoaded{});
        auto& floating = registry.get<FloatingButtonBloc>();
        floating.add(FloatingButtonStarted{});
        floating.add(FloatingButtonSettingsUpdated{true, 0xFF1E88E5, QPointF(0, 100)});
        auto* shell = new ShellPage(floating, registry.get<CaptureBloc>(),
                                    &registry.get<VideoRecordingRuntimeService>(),
                                    &registry.get<VideoRecordingService>(), parent);
        // Not kept here: it is created with the shell passed as its parent.
        new PanelChoiceMirror(floating, shell);
        return shell;
    }
    case AppWindowRole::viewer: {
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto& projects = registry.get<ProjectBloc>();
        projects.add(ProjectsLoaded{});
        // currentImagePath may be empty and imagePathChannel null; both are passed through
        // unchanged.
        return new ViewerWindowHost(registry.get<ViewerBloc>(), projects, inputs.currentImagePath,
                                    inputs.imagePathChannel, std::make_unique<SystemViewerDialogs>(), parent);
    }
    case AppWindowRole::projects: {
        auto& projects = ServiceRegistry::instance().get<ProjectBloc>();
        projects.add(ProjectsLoaded{});
        return new ProjectListPage(projects, inputs.request.openCreate, inputs.openCreateChannel,
                                   std::make_unique<SystemProjectFolderPicker>(), platform::createFolderOpener(),
                                   parent);
    }
    case AppWindowRole::history:
        // Opening an entry starts the viewer through AppRouter, detached, so the history page
        // never waits on it; the label names the task in diagnostics.
        return new HistoryPage(
            ServiceRegistry::instance().get<HistoryBloc>(),
            [](const QString& path) { runDetached(AppRouter::openViewer(path), "AppRouter.openViewer"); }, parent);
    }
    // Reached only for a role value outside the enum; the object name marks this fallback.
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyRoot"));
    return empty;
}

}  // namespace zentrova
