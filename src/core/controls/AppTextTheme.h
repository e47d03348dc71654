#pragma once

#include <QFont>

namespace zentrova {

// The text styles of the application's theme, largest first.
enum class TextVariant { titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelSmall };

// The theme's font for a text style: the application's family at the style's size (in device
// independent pixels, so that it scales with the display like every other measure) and weight.
QFont appTextStyle(TextVariant variant);

}  // namespace zentrova
