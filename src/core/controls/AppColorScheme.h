#pragma once

#include <QColor>
#include <QRgb>

namespace zentrova {

// The one colour every other colour of the application is generated from.
inline constexpr unsigned int kSeedColor = 0xFF1E88E5;

// The application's colours, all derived from one seed: each role is a tone (CIE L*, 0 black
// to 100 white) of a palette that keeps the seed's hue, so that a text colour and the surface it
// sits on keep their contrast whatever the seed is.
struct AppColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;

    // The light scheme for a seed colour (its alpha is ignored).
    static AppColorScheme fromSeed(QRgb seed);
};

// The scheme of the application frame, generated once from the seed colour.
const AppColorScheme& appColorScheme();

// A colour's tone: its CIE L* lightness, 0 to 100.
double colorTone(const QColor& color);
// A colour's hue angle in CIE LCh(ab), degrees in [0, 360).
double colorHue(const QColor& color);
// The contrast ratio of two colours by their relative luminance, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace zentrova
