#pragma once

class QApplication;

namespace zentrova {

inline constexpr unsigned int kSeedColor = 0xFF1E88E5;

// The look every role shares: the seed colour and the "Segoe UI" family (with the
// platform's sans-serif where that font is missing).
void applyAppTheme(QApplication& app);

}  // namespace zentrova
