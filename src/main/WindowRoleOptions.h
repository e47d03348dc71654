#pragma once

#include "core/window/AppWindowRole.h"

#include <QSize>
#include <QString>

namespace zentrova {

class RoleWindow;

namespace WindowRoleOptions {

QString title(AppWindowRole role);

inline constexpr QSize kFloatingSize{596, 96};
inline constexpr QSize kDefaultSize{1200, 780};
inline constexpr QSize kMinimumSize{900, 640};
inline constexpr QSize kMaximumSize{4000, 4000};

// The icon shipped beside the executable.
QString iconPath();

// Shapes the window for its role and shows it: the floating panel frameless, on top, out
// of the task bar and without taking the focus; every other role a normal window,
// centred on the display under the mouse (the viewer maximised) and focused.
void configure(RoleWindow& window, AppWindowRole role);

}  // namespace WindowRoleOptions
}  // namespace zentrova
