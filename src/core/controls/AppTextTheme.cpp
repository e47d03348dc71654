#include "core/controls/AppTextTheme.h"

#include <QApplication>

namespace zentrova {

namespace {

struct TextStyleSpec {
    int pixelSize;
    QFont::Weight weight;
};

TextStyleSpec specOf(TextVariant variant) {
    switch (variant) {
    case TextVariant::titleLarge: return {22, QFont::Normal};
    case TextVariant::titleMedium: return {16, QFont::Medium};
    case TextVariant::titleSmall: return {14, QFont::Medium};
    case TextVariant::bodyLarge: return {16, QFont::Normal};
    case TextVariant::bodyMedium: return {14, QFont::Normal};
    case TextVariant::bodySmall: return {12, QFont::Normal};
    case TextVariant::labelSmall: return {11, QFont::Medium};
    }
    return {14, QFont::Normal};
}

}  // namespace

QFont appTextStyle(TextVariant variant) {
    const TextStyleSpec spec = specOf(variant);
    QFont font = QApplication::font();
    font.setPixelSize(spec.pixelSize);
    font.setWeight(spec.weight);
    return font;
}

}  // namespace zentrova
