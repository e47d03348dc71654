/*
 * Converts between sRGB and CIE Lab/LCh to build the application's colour scheme from one seed
 * colour. fromSeed reads the seed's hue and chroma through toLab, makes tonal palettes of that hue
 * with fixed chromas, and asks each palette for fixed tones. fromTone turns each tone back into an
 * sRGB colour, lowering the chroma by bisection until the colour fits the screen's gamut.
 * appColorScheme builds the scheme from kSeedColor once and returns that same object afterwards,
 * while colorTone, colorHue and contrastRatio expose the same conversions for measuring colours.
 */
#include "core/controls/AppColorScheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zentrova {

namespace {

// A CIE L*a*b* colour: l is lightness from 0 to 100, and a and b are the opponent axes, whose
// angle is the hue and whose length is the chroma.
struct Lab {
    double l;
    double a;
    double b;
};

// D65 white, sRGB primaries.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

// The inverse sRGB transfer function for a channel in [0, 1]: linear up to 0.04045, a 2.4 power
// curve above it.
double toLinear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The sRGB transfer function, undoing toLinear.
double fromLinear(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// The CIE Lab companding function. e and k are the CIE epsilon and kappa, and below e a linear
// segment replaces the cube root so the slope stays finite near black.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// Undoes labF: the cube when it lies above e, otherwise the inverse of the linear segment.
double labFInverse(double f) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

// Relative luminance of the linearised channels with Rec. 709 weights, from 0 for black to 1 for
// white.
double luminance(const QColor& color) {
    return 0.2126 * toLinear(color.redF()) + 0.7152 * toLinear(color.greenF()) + 0.0722 * toLinear(color.blueF());
}

// sRGB to XYZ by the sRGB matrix, then to Lab against the D65 white. Alpha is never read.
Lab toLab(const QColor& color) {
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The linear sRGB channels of an LCh colour; outside [0, 1] when the colour is out of gamut.
void lchToLinear(double tone, double chroma, double hueDegrees, double out[3]) {
    const double h = hueDegrees * std::numbers::pi / 180.0;
    const double fy = (tone + 16.0) / 116.0;
    const double fx = fy + chroma * std::cos(h) / 500.0;
    const double fz = fy - chroma * std::sin(h) / 200.0;
    const double x = labFInverse(fx) * kWhiteX;
    const double y = labFInverse(fy) * kWhiteY;
    const double z = labFInverse(fz) * kWhiteZ;
    // XYZ back to linear sRGB by the inverse matrix, with no clamping, so inGamut can judge the
    // raw result.
    out[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    out[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    out[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
}

bool inGamut(const double linear[3]) {
    // The slack lets rounding just past 0 or 1 count as inside; fromTone clamps such values
    // afterwards.
    constexpr double slack = 1e-9;
    return std::all_of(linear, linear + 3, [](double c) { return c >= -slack && c <= 1.0 + slack; });
}

// The colour of the given tone and hue with the chroma asked for, or with the most chroma the
// screen can show at that tone: a tone is kept exact, since the contrasts rest on it.
QColor fromTone(double tone, double chroma, double hueDegrees) {
    double linear[3];
    lchToLinear(tone, chroma, hueDegrees, linear);
    // Out of gamut, the chroma is bisected between 0 (a grey of that tone) and the chroma asked
    // for. low only ever takes a chroma found in gamut and high one found outside, so 40 halvings
    // leave a gap of chroma / 2^40.
    if (!inGamut(linear)) {
        double low = 0.0;
        double high = chroma;
        for (int step = 0; step < 40; ++step) {
            const double middle = (low + high) / 2.0;
            lchToLinear(tone, middle, hueDegrees, linear);
            (inGamut(linear) ? low : high) = middle;
        }
        lchToLinear(tone, low, hueDegrees, linear);
    }
    // Clamping before and after encoding keeps the slack and rounding from giving channels outside
    // [0, 1].
    auto channel = [](double c) { return std::clamp(fromLinear(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(linear[0])), float(channel(linear[1])), float(channel(linear[2])));
}

// One hue and one chroma; each tone asked of it becomes a colour through fromTone.
struct TonalPalette {
    double hue;
    double chroma;
    QColor tone(double t) const { return fromTone(t, chroma, hue); }
};

}  // namespace

double colorTone(const QColor& color) {
    return toLab(color).l;
}

double colorHue(const QColor& color) {
    const Lab lab = toLab(color);
    // atan2 gives (-180, 180], and negative angles are moved up by 360. A grey has a = b = 0, so
    // its hue comes out as 0.
    const double degrees = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance over the smaller, each plus 0.05: white on black gives 1.05 / 0.05 =
    // 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

AppColorScheme AppColorScheme::fromSeed(QRgb seed) {
    // Only red, green and blue are read, so the seed's alpha plays no part.
    const QColor seedColor = QColor::fromRgb(qRed(seed), qGreen(seed), qBlue(seed));
    const Lab lab = toLab(seedColor);
    const double hue = colorHue(seedColor);
    const double seedChroma = std::hypot(lab.a, lab.b);
    // A dull seed still gives a primary colour that reads as a colour; the other palettes are
    // quieter versions of the same hue, the tertiary one turned a sixth of the circle.
    const TonalPalette primary{hue, std::max(seedChroma, 48.0)};
    const TonalPalette secondary{hue, 16.0};
    // fmod keeps the turned hue in [0, 360): a hue of 330 becomes 30.
    const TonalPalette tertiary{std::fmod(hue + 60.0, 360.0), 24.0};
    const TonalPalette neutral{hue, 4.0};
    const TonalPalette neutralVariant{hue, 8.0};
    // The error palette takes the hue of a fixed red instead of the seed's, so it is the same for
    // any seed.
    const TonalPalette error{colorHue(QColor(0xB3, 0x26, 0x1E)), 84.0};

    AppColorScheme scheme;
    // Each accent role takes tone 40 and its on-colour tone 100; containers take 90 with tone 10
    // on them, so text always sits far from its background in L*.
    scheme.primary = primary.tone(40);
    scheme.onPrimary = primary.tone(100);
    scheme.primaryContainer = primary.tone(90);
    scheme.onPrimaryContainer = primary.tone(10);
    scheme.secondary = secondary.tone(40);
    scheme.onSecondary = secondary.tone(100);
    scheme.secondaryContainer = secondary.tone(90);
    scheme.onSecondaryContainer = secondary.tone(10);
    scheme.tertiary = tertiary.tone(40);
    scheme.onTertiary = tertiary.tone(100);
    scheme.error = error.tone(40);
    scheme.onError = error.tone(100);
    // Surface roles come from the low-chroma palettes: near-white surfaces with tone-10 text, and
    // mid tones for outlines.
    scheme.surface = neutral.tone(99);
    scheme.onSurface = neutral.tone(10);
    scheme.surfaceVariant = neutralVariant.tone(90);
    scheme.onSurfaceVariant = neutralVariant.tone(30);
    scheme.outline = neutralVariant.tone(50);
    scheme.outlineVariant = neutralVariant.tone(80);
    return scheme;
}

const AppColorScheme& appColorScheme() {
    // A function-local static: the scheme is built on the first call, and every later call returns
    // the same object.
    static const AppColorScheme scheme = AppColorScheme::fromSeed(kSeedColor);
    return scheme;
}

}  // namespace zentrova
