/*
 * Implements the annotation's field-by-field copy, its trimmed attachment lookup, the empty
 * rich-text delta, and the conversion between the three enums and their stored names. enumName
 * maps a value to a string by its declared position in a name table. The FromName lookups go back
 * by trying each value of a fixed list through enumName, so both directions rest on the same
 * tables.
 */
#include "features/viewer/domain/AnnotationElement.h"

#include <nlohmann/json.hpp>

#include <array>

namespace zentrova {

// Each field set in `c` replaces the copy's value and every unset one keeps it. id and type are
// not in Changes, so they always carry over.
AnnotationElement AnnotationElement::copyWith(const Changes& c) const {
    AnnotationElement next = *this;
    if (c.attachedImageId) next.attachedImageId = *c.attachedImageId;
    if (c.backgroundColor) next.backgroundColor = *c.backgroundColor;
    if (c.color) next.color = *c.color;
    if (c.coordinateSpace) next.coordinateSpace = *c.coordinateSpace;
    // Tested before endPosition, so a Changes that both clears and sets an end position leaves
    // none.
    if (c.clearEndPosition) {
        next.endPosition.reset();
    } else if (c.endPosition) {
        next.endPosition = *c.endPosition;
    }
    if (c.fontFamily) next.fontFamily = *c.fontFamily;
    if (c.hasShadow) next.hasShadow = *c.hasShadow;
    if (c.isBold) next.isBold = *c.isBold;
    if (c.isItalic) next.isItalic = *c.isItalic;
    if (c.opacity) next.opacity = *c.opacity;
    if (c.panelAlignment) next.panelAlignment = *c.panelAlignment;
    if (c.panelBorderColor) next.panelBorderColor = *c.panelBorderColor;
    if (c.panelBorderWidth) next.panelBorderWidth = *c.panelBorderWidth;
    if (c.points) next.points = *c.points;
    if (c.position) next.position = *c.position;
    if (c.richTextDelta) next.richTextDelta = *c.richTextDelta;
    if (c.strokeWidth) next.strokeWidth = *c.strokeWidth;
    if (c.text) next.text = *c.text;
    if (c.textSize) next.textSize = *c.textSize;
    if (c.zIndex) next.zIndex = *c.zIndex;
    return next;
}

std::optional<QString> AnnotationElement::attachedId() const {
    if (!attachedImageId) return std::nullopt;
    // A whitespace-only id counts as no attachment, like an empty one. A real id is returned
    // without its surrounding spaces.
    const QString trimmed = attachedImageId->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString AnnotationElement::emptyRichTextDelta() {
    // ordered_json serialises the one object as insert with a line feed inside a one-element
    // array; the line feed is escaped in the dumped text.
    nlohmann::ordered_json delta = nlohmann::ordered_json::array();
    delta.push_back({{"insert", "\n"}});
    return QString::fromStdString(delta.dump());
}

namespace {

// Linear search that compares each candidate's stored name with `name`. The match is
// case-sensitive, and an unknown name gives nullopt rather than a default.
template <typename E, size_t N>
std::optional<E> fromName(const QString& name, const std::array<E, N>& values) {
    for (E value : values) {
        if (enumName(value) == name) return value;
    }
    return std::nullopt;
}

// The eraser and selection tools are listed too, so their names parse like the stored types.
constexpr std::array kTypes = {AnnotationType::arrow,        AnnotationType::rectangle, AnnotationType::circle,
                               AnnotationType::highlighter,  AnnotationType::pencil,    AnnotationType::text,
                               AnnotationType::richTextPanel, AnnotationType::commentBubble, AnnotationType::blur,
                               AnnotationType::stepMarker,   AnnotationType::eraser,    AnnotationType::selection};
constexpr std::array kSpaces = {AnnotationCoordinateSpace::workspace, AnnotationCoordinateSpace::imageFrame,
                                AnnotationCoordinateSpace::imageContent};
constexpr std::array kAlignments = {ViewerTextPanelAlignment::left, ViewerTextPanelAlignment::center,
                                    ViewerTextPanelAlignment::right, ViewerTextPanelAlignment::justify};

}  // namespace

// The name is picked by the value's declared position, so this table has to follow the enum's
// order.
QString enumName(AnnotationType value) {
    static const char* names[] = {"arrow", "rectangle", "circle", "highlighter", "pencil",     "text",
                                  "richTextPanel", "commentBubble", "blur", "stepMarker", "eraser", "selection"};
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

QString enumName(AnnotationCoordinateSpace value) {
    static const char* names[] = {"workspace", "imageFrame", "imageContent"};
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

QString enumName(ViewerTextPanelAlignment value) {
    static const char* names[] = {"left", "center", "right", "justify"};
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

// Round trip: annotationTypeFromName(enumName(t)) gives back t for every value listed in kTypes.
std::optional<AnnotationType> annotationTypeFromName(const QString& name) { return fromName(name, kTypes); }
std::optional<AnnotationCoordinateSpace> coordinateSpaceFromName(const QString& name) {
    return fromName(name, kSpaces);
}
std::optional<ViewerTextPanelAlignment> panelAlignmentFromName(const QString& name) {
    return fromName(name, kAlignments);
}

}  // namespace zentrova
