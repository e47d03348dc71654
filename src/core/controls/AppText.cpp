/*
 * Lays out and paints a styled text. _layoutLines wraps the text with QTextLayout and cuts it to
 * the allowed number of lines, and heightForWidth, sizeHint and paintEvent all go through it, so
 * the measured height and the painted lines agree. The font is set at construction from the text
 * style with an optional weight, while the colour is read at paint time.
 */
#include "core/controls/AppText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

#include "core/controls/AppColorScheme.h"

namespace zentrova {

AppText::AppText(const QString& text, TextVariant variant, AppTextOptions options, QWidget* parent)
    : QWidget(parent), _text(text), _variant(variant), _options(options) {
    QFont font = appTextStyle(variant);
    // Only the weight can be overridden; the pixel size stays the style's.
    if (_options.weight) font.setWeight(*_options.weight);
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void AppText::setText(const QString& text) {
    // An unchanged text skips the geometry update and the repaint.
    if (text == _text) return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QColor AppText::color() const {
    // Without a colour in the options, the scheme's onSurface colour is used.
    return _options.color.value_or(appColorScheme().onSurface);
}

QList<AppText::Line> AppText::_layoutLines(qreal width) const {
    QList<Line> lines;
    const QFontMetricsF metrics(font());
    // A missing, zero or negative maxLines means no limit.
    const int maxLines = _options.maxLines && *_options.maxLines > 0 ? *_options.maxLines
                                                                       : std::numeric_limits<int>::max();
    // A line feed in the text starts a new line, as the caller wrote it.
    QString text = _text;
    // QTextLayout breaks at a line separator rather than a line feed; the separators are stripped
    // from each piece again below.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A width of at least 1 keeps a zero-width widget from being laid out at no width.
        line.setLineWidth(std::max<qreal>(width, 1.0));
        QString piece = text.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        // On the last allowed line, if text remains, the line takes all the rest with breaks
        // turned into spaces. With ellipsis the rest is elided to the width; with clip it is drawn
        // whole and cut by the paint clip.
        if (lines.size() + 1 == maxLines) {
            const bool more = line.textStart() + line.textLength() < text.size();
            if (more) {
                piece = text.mid(line.textStart());
                piece.replace(QChar::LineSeparator, QLatin1Char(' '));
                if (_options.overflow == AppTextOverflow::ellipsis)
                    piece = metrics.elidedText(piece, Qt::ElideRight, width);
            }
            lines.append({piece.trimmed(), top});
            break;
        }
        lines.append({piece.trimmed(), top});
        top += metrics.lineSpacing();
    }
    layout.endLayout();
    // Empty text still yields one empty line, so the height is never less than one line.
    if (lines.isEmpty()) lines.append({QString(), 0});
    return lines;
}

QSize AppText::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& paragraph : _text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // The widest paragraph unwrapped, rounded up plus one pixel, so that the hint width does not
    // itself wrap the text.
    const int width = int(std::ceil(widest)) + 1;
    return {width, heightForWidth(width)};
}

QSize AppText::minimumSizeHint() const {
    return {0, int(std::ceil(QFontMetricsF(font()).height()))};
}

int AppText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    const qsizetype count = _layoutLines(width).size();
    // Every line after the first adds one line spacing and the last adds a full line height: three
    // lines give 2 × lineSpacing + height.
    return int(std::ceil((count - 1) * metrics.lineSpacing() + metrics.height()));
}

void AppText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    const QFontMetricsF metrics(font());
    const Qt::Alignment alignment = _options.alignment.value_or(Qt::AlignLeft);
    // The text takes only the lines it was allowed; what would fall below the widget is cut.
    painter.setClipRect(rect());
    for (const Line& line : _layoutLines(width())) {
        const QRectF box(0, line.top, width(), metrics.height());
        // Single-line drawing keeps an already cut line from wrapping again. Only the horizontal
        // part of the alignment is used, and each line keeps its own top.
        painter.drawText(box, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine),
                         line.text);
    }
}

}  // namespace zentrova
