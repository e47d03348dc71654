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

// Shapes the window for its role: the floating panel frameless, on top, out of the task
// bar and unable to take the focus or be closed by its frame; every other role a normal
// resizable window.
void configure(RoleWindow& window, AppWindowRole role);

// Shows the configured window: the floating panel without activating it; the viewer
// maximised and focused; every other role centred on the display under the mouse and
// focused. Kept apart from configure so that the first frame already holds the screen.
void present(RoleWindow& window, AppWindowRole role);

}  // namespace WindowRoleOptions
}  // namespace zentrova
