#pragma once

#include <QString>

namespace zentrova {

// What the naming dialog gives for the next clip capture. The fields are kept as the user
// typed them (trimmed); the values below derive the names from them.
struct ClipCaptureNamingDecision {
    QString baseName;
    QString sequenceSeed;
    bool usePattern = false;
    // Each capture's editable document gets a numbered marker over the click that made it.
    bool markClicks = false;

    // The seed the counting starts from: an empty one counts from "1" when the pattern is on.
    QString effectiveSequenceSeed() const;
    // The name of the capture this decision was made for; empty keeps the default name.
    QString fileName() const;

    bool operator==(const ClipCaptureNamingDecision&) const = default;
};

// Names the captures after the first one by counting up the first run of digits in the seed
// ("01" gives 02, 03, ...; "a1b2" gives a2b2, a3b2, ...); a seed without digits gets a
// counter of its own ("X" gives, ...).
//
// Only the ASCII digits 0-9 count: a number in another script (say "١٢") is kept as text,
// like any seed without digits. The number is kept as a string of decimal digits, so a seed
// of any length counts on exactly and never wraps.
class ClipNamingSequence {
public:
    static ClipNamingSequence fromBaseAndSeed(const QString& base, const QString& seed);

    // The next name, then moves the counter on by one.
    QString consumeCurrentName();

    const QString& baseName() const { return _baseName; }
    const QString& prefix() const { return _prefix; }
    const QString& suffix() const { return _suffix; }
    // The number of the next name in decimal, without leading zeros.
    const QString& nextNumber() const { return _nextNumber; }
    int minDigits() const { return _minDigits; }

private:
    QString _baseName;
    QString _prefix;
    QString _suffix;
    QString _nextNumber = QStringLiteral("2");
    int _minDigits = 1;
};

}  // namespace zentrova
