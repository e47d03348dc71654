/*
 * Maps each text style to a pixel size and weight, and applies them to the application's font so
 * that its family is kept.
 */
#include "core/controls/AppTextTheme.h"

#include <QApplication>

namespace zentrova {

namespace {

struct TextStyle {
    int pixelSize;
    QFont::Weight weight;
};

TextStyle styleOf(TextVariant variant) {
    switch (variant) {
    case TextVariant::titleLarge: return {22, QFont::Normal};
    case TextVariant::titleMedium: return {16, QFont::Medium};
    case TextVariant::titleSmall: return {14, QFont::Medium};
    case TextVariant::bodyLarge: return {16, QFont::Normal};
    case TextVariant::bodyMedium: return {14, QFont::Normal};
    case TextVariant::bodySmall: return {12, QFont::Normal};
    case TextVariant::labelSmall: return {11, QFont::Medium};
    }
    // Reached only for a value outside the enum, and gives the bodyMedium style.
    return {14, QFont::Normal};
}

}  // namespace

QFont appTextStyle(TextVariant variant) {
    const TextStyle style = styleOf(variant);
    // Starting from the application font keeps its family and other settings; only the size and
    // weight change.
    QFont font = QApplication::font();
    font.setPixelSize(style.pixelSize);
    font.setWeight(style.weight);
    return font;
}

}  // namespace zentrova
