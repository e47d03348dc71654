#pragma once

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zentrova {

// Declared order is the index dispatching code uses.
enum class AnnotationType {
    arrow,
    rectangle,
    circle,
    highlighter,
    pencil,
    text,
    richTextPanel,
    commentBubble,
    blur,
    stepMarker,
    eraser,     // tool only, never stored
    selection,  // tool only, never stored
};

// How position, endPosition and points are stored.
enum class AnnotationCoordinateSpace { workspace, imageFrame, imageContent };

enum class ViewerTextPanelAlignment { left, center, right, justify };

// One drawn mark. id and type never change.
struct AnnotationElement {
    static constexpr std::uint32_t kDefaultPanelBackground = 0xF6FFFFFF;
    static constexpr std::uint32_t kDefaultPanelBorder = 0x61E53935;

    QString id;
    QPointF position;
    int zIndex = 0;
    AnnotationType type = AnnotationType::arrow;
    std::uint32_t color = 0xFFE53935;
    double strokeWidth = 4.0;
    std::optional<QPointF> endPosition;
    std::vector<QPointF> points;
    QString text;
    std::optional<QString> richTextDelta;
    double textSize = 24.0;
    double opacity = 1.0;
    QString fontFamily = QStringLiteral("Segoe UI");
    bool isBold = false;
    bool isItalic = false;
    bool hasShadow = false;
    std::uint32_t backgroundColor = kDefaultPanelBackground;
    std::uint32_t panelBorderColor = kDefaultPanelBorder;
    double panelBorderWidth = 1.2;
    ViewerTextPanelAlignment panelAlignment = ViewerTextPanelAlignment::justify;
    std::optional<QString> attachedImageId;
    AnnotationCoordinateSpace coordinateSpace = AnnotationCoordinateSpace::workspace;

    bool operator==(const AnnotationElement&) const = default;

    struct Changes {
        std::optional<QString> attachedImageId{};
        std::optional<std::uint32_t> backgroundColor{};
        bool clearEndPosition = false;  // wins over endPosition
        std::optional<std::uint32_t> color{};
        std::optional<AnnotationCoordinateSpace> coordinateSpace{};
        std::optional<QPointF> endPosition{};
        std::optional<QString> fontFamily{};
        std::optional<bool> hasShadow{};
        std::optional<bool> isBold{};
        std::optional<bool> isItalic{};
        std::optional<double> opacity{};
        std::optional<ViewerTextPanelAlignment> panelAlignment{};
        std::optional<std::uint32_t> panelBorderColor{};
        std::optional<double> panelBorderWidth{};
        std::optional<std::vector<QPointF>> points{};
        std::optional<QPointF> position{};
        std::optional<QString> richTextDelta{};
        std::optional<double> strokeWidth{};
        std::optional<QString> text{};
        std::optional<double> textSize{};
        std::optional<int> zIndex{};
    };
    // An attachment cannot be removed this way: an absent attachedImageId keeps the old one.
    AnnotationElement copyWith(const Changes& c) const;

    // The attached image id trimmed, with an empty id meaning none.
    std::optional<QString> attachedId() const;

    // The document a new rich-text panel starts with: one insert of a line feed.
    static QString emptyRichTextDelta();
};

// Value names as stored in documents ("stepMarker", "imageContent", "justify").
QString enumName(AnnotationType value);
QString enumName(AnnotationCoordinateSpace value);
QString enumName(ViewerTextPanelAlignment value);
std::optional<AnnotationType> annotationTypeFromName(const QString& name);
std::optional<AnnotationCoordinateSpace> coordinateSpaceFromName(const QString& name);
std::optional<ViewerTextPanelAlignment> panelAlignmentFromName(const QString& name);

}  // namespace zentrova
