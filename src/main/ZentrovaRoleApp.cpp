#include "main/ZentrovaRoleApp.h"

#include "features/settings/presentation/SettingsRemovedPage.h"

namespace zentrova {

QWidget* ZentrovaRoleApp::buildRoot(const Inputs& inputs, QWidget* parent) {
    switch (inputs.request.role) {
    case AppWindowRole::settings: return new SettingsRemovedPage(parent);
    case AppWindowRole::floating:
    case AppWindowRole::viewer:
    case AppWindowRole::projects:
    case AppWindowRole::history: break;
    }
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyRoot"));
    return empty;
}

}  // namespace zentrova
