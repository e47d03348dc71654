/*
 * Turns the generated colour scheme into the toolkit's palette and installs it together with the
 * name and font. paletteFromScheme fills a copy of the given palette role by role. applyAppTheme
 * passes in the application's current palette, so any role not set here keeps its value.
 */
#include "main/AppTheme.h"

#include <QApplication>
#include <QFont>

namespace zentrova {

QPalette paletteFromScheme(const AppColorScheme& scheme, QPalette base) {
    // Active and Inactive get the same colours, so a window looks the same focused or not;
    // Disabled keeps base's colours except for the two roles set below.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        base.setColor(group, QPalette::Window, scheme.surface);
        base.setColor(group, QPalette::WindowText, scheme.onSurface);
        base.setColor(group, QPalette::Base, scheme.surface);
        base.setColor(group, QPalette::AlternateBase, scheme.surfaceVariant);
        base.setColor(group, QPalette::Text, scheme.onSurface);
        base.setColor(group, QPalette::PlaceholderText, scheme.onSurfaceVariant);
        base.setColor(group, QPalette::Button, scheme.surface);
        base.setColor(group, QPalette::ButtonText, scheme.primary);
        base.setColor(group, QPalette::Highlight, scheme.primary);
        base.setColor(group, QPalette::HighlightedText, scheme.onPrimary);
        base.setColor(group, QPalette::Link, scheme.primary);
        // Tooltips invert the scheme: onSurface behind, surface for the text.
        base.setColor(group, QPalette::ToolTipBase, scheme.onSurface);
        base.setColor(group, QPalette::ToolTipText, scheme.surface);
    }
    // Disabled controls keep the toolkit's greyed look, on the scheme's surface.
    base.setColor(QPalette::Disabled, QPalette::Window, scheme.surface);
    base.setColor(QPalette::Disabled, QPalette::Base, scheme.surface);
    return base;
}

void applyAppTheme(QApplication& app) {
    app.setApplicationName(QStringLiteral("Zentrova"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
    app.setPalette(paletteFromScheme(appColorScheme(), app.palette()));
}

}  // namespace zentrova
