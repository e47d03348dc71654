#pragma once

#include <QPalette>

#include "core/controls/AppColorScheme.h"

class QApplication;

namespace zentrova {

// The look every role shares: the colour scheme generated from the seed colour and the
// "Segoe UI" family (with the platform's sans-serif where that font is missing).
void applyAppTheme(QApplication& app);

// The toolkit palette that shows a colour scheme: plain widgets (dialogs, lists, pickers) take
// the same colours as the application's own controls.
QPalette paletteFromScheme(const AppColorScheme& scheme, QPalette base);

}  // namespace zentrova
