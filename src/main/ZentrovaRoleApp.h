#pragma once

#include "core/utils/EventChannel.h"
#include "core/window/AppLaunchRequest.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace zentrova {

// Chooses the root screen of a role from its launch request.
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
