#include "main/ZentrovaRoleApp.h"

#include "core/di/ServiceRegistry.h"
#include "core/navigation/ShellPage.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/settings/presentation/SettingsRemovedPage.h"

namespace zentrova {

QWidget* ZentrovaRoleApp::buildRoot(const Inputs& inputs, QWidget* parent) {
    switch (inputs.request.role) {
    case AppWindowRole::settings: return new SettingsRemovedPage(parent);
    case AppWindowRole::floating: {
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.get<ProjectBloc>().add(ProjectsLoaded{});
        auto& floating = registry.get<FloatingButtonBloc>();
        floating.add(FloatingButtonStarted{});
        floating.add(FloatingButtonSettingsUpdated{true, 0xFF1E88E5, QPointF(0, 100)});
        return new ShellPage(floating, registry.get<CaptureBloc>(), parent);
    }
    case AppWindowRole::viewer:
    case AppWindowRole::projects:
    case AppWindowRole::history: break;
    }
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyRoot"));
    return empty;
}

}  // namespace zentrova
