/*
 * Derives capture names from what the naming dialog holds: the single name in a decision, and a
 * sequence that counts up the first run of digits in the seed as a string, so no seed length can
 * overflow.
 */
#include "features/floating_button/domain/ClipNamingSequence.h"

namespace zentrova {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Adds one to a string of decimal digits that has no leading zeros ("0" for zero).
QString incremented(QString digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Every digit was 9 and is now 0, so a 1 goes in front: "999" becomes "1000".
    return QStringLiteral("1") + digits;
}

}  // namespace

QString ClipCaptureNamingDecision::effectiveSequenceSeed() const {
    if (!sequenceSeed.isEmpty()) return sequenceSeed;
    return usePattern ? QStringLiteral("1") : QString();
}

QString ClipCaptureNamingDecision::fileName() const {
    if (baseName.isEmpty()) return {};
    // Without the pattern only a typed seed is appended; with it, an empty seed becomes "1", so
    // the base "cafe" gives "cafe-1".
    const QString seed = usePattern ? effectiveSequenceSeed() : sequenceSeed;
    return seed.isEmpty() ? baseName : baseName + u'-' + seed;
}

ClipNamingSequence ClipNamingSequence::fromBaseAndSeed(const QString& base, const QString& seed) {
    ClipNamingSequence sequence;
    sequence._baseName = base.trimmed();
    QString s = seed.trimmed();
    if (s.isEmpty()) s = QStringLiteral("1");
    // The shortest prefix, then the first run of digits, then the rest.
    qsizetype start = 0;
    while (start < s.size() && !isAsciiDigit(s[start])) ++start;
    if (start == s.size()) {
        // A seed with no digits, such as "X", becomes the prefix "X-", so the names run base-X-2,
        // base-X-3.
        sequence._prefix = s + u'-';
        return sequence;  // counts on from 2 with one digit
    }
    qsizetype end = start;
    while (end < s.size() && isAsciiDigit(s[end])) ++end;
    const QString run = s.mid(start, end - start);
    qsizetype firstSignificant = 0;
    while (firstSignificant < run.size() - 1 && run[firstSignificant] == u'0') ++firstSignificant;
    sequence._prefix = s.left(start);
    sequence._suffix = s.mid(end);
    sequence._nextNumber = incremented(run.mid(firstSignificant));
    sequence._minDigits = static_cast<int>(run.size());
    return sequence;
}

QString ClipNamingSequence::consumeCurrentName() {
    const qsizetype padding = _minDigits - _nextNumber.size();
    // Pads back to the seed's width: the seed "01" has next "2" and minDigits 2, which gives "02";
    // the seed "99" yields "100" with no padding.
    const QString number = padding > 0 ? QString(padding, u'0') + _nextNumber : _nextNumber;
    _nextNumber = incremented(_nextNumber);
    return _baseName + u'-' + _prefix + number + _suffix;
}

}  // namespace zentrova
