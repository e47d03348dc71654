// Rich-text panels: a rounded box with its background, shadow and border, and formatted
// paragraphs read from the panel's Delta document.
#include "features/viewer/domain/ViewerCompositionHelper.h"

#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cctype>

namespace zentrova {
namespace {

using Json = nlohmann::json;

// With an end position the box spans the two corners in whichever order they were given, through
// normalizedRect; without one it starts at the position with the default panel width and height.
QRectF panelBox(const AnnotationElement& a) {
    return a.endPosition ? ViewerCompositionHelper::normalizedRect(a.position, *a.endPosition)
                         : QRectF(a.position, QSizeF(ViewerCompositionHelper::kDefaultPanelWidth,
                                                     ViewerCompositionHelper::kDefaultPanelHeight));
}

// Whether the text runs past the content box's height. Only the lines down to there are laid
// out: a panel read from a file may hold far more text than it shows.
bool overflows(QTextDocument& document, double height) {
    // Blocks come in order from top to bottom, so the first block whose bottom passes the height
    // settles the answer and the later ones are never measured; a block ending exactly at the
    // height still fits.
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).bottom() > height) return true;
    }
    return false;
}

}  // namespace

// Accepts a string of 6 or 8 hex digits, with an optional leading '#' and surrounding spaces. Six
// digits are made opaque and eight are read with their alpha first: "#FF0000" gives 0xFFFF0000,
// and "80FF0000" gives the same red at alpha 0x80. Anything else, including a value that is not a
// string, gives nullopt.
std::optional<QColor> ViewerCompositionHelper::_parseDeltaColor(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.startsWith('#')) text.remove(0, 1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    for (QChar c : text) {
        // Both tests must pass, so only ASCII hex digits get through, and the conversion below
        // always reads the whole text.
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return std::nullopt;
    }
    // Eight digits reach at most 0xFFFFFFFF, which still fits in quint32.
    const quint32 number = text.toUInt(nullptr, 16);
    return QColor::fromRgba(text.size() == 6 ? (0xFF000000u | number) : number);
}

std::optional<ViewerTextPanelAlignment> ViewerCompositionHelper::_panelAlignmentFromDeltaAttributes(
    const Json* attributes) {
    // Only an object whose "align" key holds a string is looked at; the result is whatever
    // panelAlignmentFromName makes of that name.
    if (!attributes || !attributes->is_object()) return std::nullopt;
    auto it = attributes->find("align");
    if (it == attributes->end() || !it->is_string()) return std::nullopt;
    return panelAlignmentFromName(QString::fromStdString(it->get<std::string>()));
}

// Attributes can only add to the base: a false "bold" leaves a bold base at 700. The background is
// never inherited, so it is nullopt unless this op names a readable colour. A missing or
// unreadable "color" keeps the base colour.
RichTextStyle ViewerCompositionHelper::_styleFromRichTextAttributes(const Json* attributes, const RichTextStyle& base) {
    if (!attributes || !attributes->is_object() || attributes->empty()) return base;
    RichTextStyle style = base;
    const auto flag = [&](const char* key) {
        auto it = attributes->find(key);
        return it != attributes->end() && it->is_boolean() && it->get<bool>();
    };
    if (flag("bold")) style.weight = 700;
    if (flag("italic")) style.italic = true;
    auto background = attributes->find("background");
    style.background = background != attributes->end() ? _parseDeltaColor(*background) : std::nullopt;
    auto colour = attributes->find("color");
    style.color = (colour != attributes->end() ? _parseDeltaColor(*colour) : std::nullopt).value_or(base.color);
    // A font that is not a text is ignored.
    if (auto font = attributes->find("font"); font != attributes->end() && font->is_string()) {
        style.family = QString::fromStdString(font->get<std::string>());
    }
    return style;
}

// Parsing is done with exceptions off, so malformed JSON comes back discarded instead of throwing.
// Entries of the array that are not objects are dropped.
std::vector<Json> ViewerCompositionHelper::_decodeRichTextOperations(const std::optional<QString>& deltaJson,
                                                                     const QString& plainText) {
    if (deltaJson && !deltaJson->trimmed().isEmpty()) {
        auto parsed = Json::parse(deltaJson->toStdString(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_array()) {
            // Moved, not copied: a copy of a value nested as deep as a file can make it runs
            // out of stack.
            std::vector<Json> operations;
            for (auto& op : parsed) {
                if (op.is_object()) operations.push_back(std::move(op));
            }
            return operations;
        }
    }
    // The fallback used when there is no Delta, when it is blank, when it is not valid JSON or
    // when it is not an array: the plain text becomes one insert. "Hi \n" becomes insert "Hi\n",
    // which ends exactly one paragraph.
    QString text = plainText;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return {Json{{"insert", (text + QLatin1Char('\n')).toStdString()}}};
}

// Every run starts from the panel's own style. The size is scaled but never drops below 8: a
// textSize of 20 at scale 0.3 gives 6, which becomes 8. Unlike the Delta, the base uses weight 500
// when the panel is not bold.
std::vector<RichTextParagraph> ViewerCompositionHelper::_buildRichTextParagraphs(const AnnotationElement& a,
                                                                                 double scale) {
    RichTextStyle base;
    base.color = QColor::fromRgba(a.color);
    base.size = std::max(a.textSize * scale, 8.0);
    base.weight = a.isBold ? 700 : 500;
    base.italic = a.isItalic;
    base.family = a.fontFamily;

    std::vector<RichTextParagraph> paragraphs;
    std::vector<RichTextRun> pending;
    const auto close = [&](ViewerTextPanelAlignment alignment) {
        if (pending.empty()) pending.push_back({QStringLiteral(" "), base});  // an empty line keeps its height
        paragraphs.push_back({alignment, std::move(pending)});
        pending.clear();
    };
    // In a Delta a line's alignment rides on the op holding its newline, so a paragraph takes the
    // alignment of the op that closes it.
    for (const Json& op : _decodeRichTextOperations(a.richTextDelta, a.text)) {
        auto insert = op.find("insert");
        if (insert == op.end() || !insert->is_string()) continue;
        QString text = QString::fromStdString(insert->get<std::string>());
        if (text.isEmpty()) continue;
        auto found = op.find("attributes");
        const Json* attributes = found != op.end() && found->is_object() ? &*found : nullptr;
        const auto alignment = _panelAlignmentFromDeltaAttributes(attributes).value_or(a.panelAlignment);
        // Splitting on '\n' puts a paragraph end between each pair of pieces: "a\nb" adds run "a",
        // closes the paragraph and leaves "b" pending. A lone "\n" gives two empty pieces, so it
        // closes once with nothing pending, and close inserts a space.
        const QStringList pieces = text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty()) pending.push_back({pieces[i], _styleFromRichTextAttributes(attributes, base)});
            if (i + 1 < pieces.size()) close(alignment);
        }
    }
    // Text after the last newline becomes a final paragraph with the panel's alignment, and an
    // empty op list still yields one blank paragraph.
    if (!pending.empty() || paragraphs.empty()) close(a.panelAlignment);
    return paragraphs;
}

// s is the display width over the stored width, held between 0.25 and 4, and it is 1 when the
// stored width is about zero. A panel stored 400 wide and shown 200 wide gives s = 0.5: the side
// padding is 18 × 0.5 = 9, which lies inside [8, 30], and the radius is also 9. The shadow, the
// fill and the border are drawn first, and the text after them.
void ViewerCompositionHelper::_drawRichTextPanel(QPainter& canvas, const AnnotationElement& projected,
                                                 const AnnotationElement& stored) {
    const QRectF B = panelBox(projected);
    const QRectF B0 = panelBox(stored);
    const double s = B0.width() <= 0.001 ? 1.0 : std::clamp(B.width() / B0.width(), 0.25, 4.0);
    const double left = std::clamp(18 * s, 8.0, 30.0), top = std::clamp(16 * s, 8.0, 24.0);
    const double right = std::clamp(18 * s, 8.0, 30.0), bottom = right;
    const double radius = std::clamp(18 * s, 8.0, 24.0);

    const QColor background = QColor::fromRgba(projected.backgroundColor);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(Qt::NoPen);
    // The shadow is drawn only under a background that is at least partly visible.
    if (projected.hasShadow && background.alpha() > 0) {
        canvas.setBrush(QColor(0, 0, 0, 46));  // black at 18 %, no blur
        canvas.drawRoundedRect(B.translated(0, std::clamp(10 * s, 5.0, 12.0)), radius, radius);
    }
    if (background.alpha() > 0) {
        canvas.setBrush(background);
        canvas.drawRoundedRect(B, radius, radius);
    }
    // The stored border width is scaled like the padding and capped at 8; a width of zero or less
    // draws no border.
    const double border = std::clamp(projected.panelBorderWidth * s, 0.0, 8.0);
    if (border > 0) {
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor::fromRgba(projected.panelBorderColor), border));
        canvas.drawRoundedRect(B, radius, radius);
    }
    canvas.restore();

    // The content box is the panel box minus the padding, but never smaller than 24 by 24, so in a
    // tiny panel the text can reach past the panel's edge.
    const QRectF C(B.left() + left, B.top() + top, std::max(B.width() - left - right, 24.0),
                   std::max(B.height() - top - bottom, 24.0));
    // The document is cached per thread and stays valid only until the next call on this thread,
    // so it is used straight away.
    QTextDocument& document = ViewerRichTextPanelDocuments::ofThisThread().of(projected, s, C.width());
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    // Text that overflows the box is cut by a rounded outline around it. Text that fits lies
    // wholly inside that outline, and is drawn without a clip mask, which costs more than
    // the text itself.
    if (overflows(document, C.height())) {
        QPainterPath clip;
        const double clipRadius = std::clamp(14 * s, 8.0, 18.0);
        // The clip lies 6 units outside the content box, matching the margin of context.clip
        // below.
        clip.addRoundedRect(C.adjusted(-6, -6, 6, 6), clipRadius, clipRadius);
        canvas.setClipPath(clip, Qt::IntersectClip);
    }
    canvas.translate(C.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette's text colour is the panel's colour, used for characters the document gives no
    // colour of their own.
    context.palette.setColor(QPalette::Text, QColor::fromRgba(projected.color));
    // These coordinates are relative to the content box, because the painter was moved to its
    // top-left corner above.
    context.clip = QRectF(-6, -6, C.width() + 12, C.height() + 12);  // lines below the box are not drawn
    document.documentLayout()->draw(&canvas, context);
    canvas.restore();
}

}  // namespace zentrova
