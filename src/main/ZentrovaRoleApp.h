#pragma once

#include "core/utils/EventChannel.h"
#include "core/window/AppLaunchRequest.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace zentrova {

// Chooses the root screen of a role. Roles whose screens are not built yet show an empty
// surface under their window title.
class ZentrovaRoleApp {
public:
    struct Inputs {
        AppLaunchRequest request;
        EventChannel<NoPayload>* openCreateChannel = nullptr;
        std::optional<QString> currentImagePath;
        EventChannel<QString>* imagePathChannel = nullptr;
    };

    static QWidget* buildRoot(const Inputs& inputs, QWidget* parent);
};

}  // namespace zentrova
