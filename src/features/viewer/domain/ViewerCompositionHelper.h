#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QPointF>
#include <QRectF>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <QColor>

#include <nlohmann/json.hpp>

class QPainter;

namespace zentrova {

// A piece of a rich-text panel's paragraph and how it looks.
struct RichTextStyle {
    QColor color;
    double size = 20;
    int weight = 500;
    bool italic = false;
    double lineHeight = 1.35;  // times the size
    QString family;
    std::optional<QColor> background;
    bool operator==(const RichTextStyle&) const = default;
};
struct RichTextRun {
    QString text;
    RichTextStyle style;
    bool operator==(const RichTextRun&) const = default;
};
struct RichTextParagraph {
    ViewerTextPanelAlignment alignment = ViewerTextPanelAlignment::left;
    std::vector<RichTextRun> runs;
    bool operator==(const RichTextParagraph&) const = default;
};

// Display geometry of frames and annotations at a display zoom s (clamped into 0.1..10).
// Top-level frames keep their stored top-left and grow about it; nested frames are laid
// out inside their parent's displayed content viewport. Annotations stored in an image's
// space follow that image. Pure functions over the document values.
class ViewerCompositionHelper {
public:
    using Elements = std::vector<CanvasElement>;

    static double clampZoom(double s);

    static QRectF imageFrameRect(const ImageFrameComponent& image, const Elements* elements, double s);
    static QRectF imageContentViewportRect(const ImageFrameComponent& image, const Elements* elements, double s);
    static QRectF imageDrawRect(const ImageFrameComponent& image, const Elements* elements, double s);

    static QPointF imageFramePointToCanvas(const ImageFrameComponent& image, QPointF q, const Elements* elements,
                                           double s);
    static QPointF canvasPointToImageFrame(const ImageFrameComponent& image, QPointF d, const Elements* elements,
                                           double imageZoom = 1);
    static QPointF imageContentPointToCanvas(const ImageFrameComponent& image, QPointF q, const Elements* elements,
                                             double imageZoom = 1);
    static QPointF canvasPointToImageContent(const ImageFrameComponent& image, QPointF d,
                                             const Elements* elements = nullptr, double imageZoom = 1);

    static QPointF logicalFrameTopLeftFromDisplayTopLeft(QPointF d, const Elements& elements,
                                                         const std::optional<QString>& parentId, double s);
    static QRectF logicalFrameRectFromDisplayRect(const QRectF& r, const Elements& elements,
                                                  const std::optional<QString>& parentId, double s);

    static const ImageFrameComponent* findImage(const Elements& elements, const QString& id);
    static const ImageFrameComponent* findAttachedImage(const Elements& elements, const AnnotationElement& a);

    // A copy in workspace space with display coordinates.
    static AnnotationElement projectAnnotation(const Elements& elements, const AnnotationElement& a, double s);
    // Display bounds for hit testing, selection and export.
    static QRectF annotationBounds(const AnnotationElement& a, const Elements* elements = nullptr,
                                   double imageZoom = 1);
    static QRectF richTextPanelRect(const AnnotationElement& a, const Elements* elements, double s);
    static QRectF elementBounds(const CanvasElement& element, const Elements& elements, double s);

    static QRectF normalizedRect(QPointF a, QPointF b);
    // The smallest rectangle holding every point (zero-sized for one point); empty for none.
    static QRectF pointsBounds(const std::vector<QPointF>& points);

    static constexpr double kDefaultPanelWidth = 360;
    static constexpr double kDefaultPanelHeight = 220;

    // Paints a frame in canvas units: on screen (dark workspace, the zoom given, one element
    // possibly left out while it is edited in place) or for export (the frame's background,
    // zoom 1, every element).
    static void paintFrame(QPainter& canvas, const FramePtr& frame, double contentZoom = 1.0, bool forExport = false,
                           const std::optional<QString>& hiddenElementId = std::nullopt);

    // The subset of the Delta format that panels render: inserts of text with bold, italic,
    // colour, background, font and the alignment carried by each line's newline.
    static std::vector<RichTextParagraph> _buildRichTextParagraphs(const AnnotationElement& a, double scale);
    static std::vector<nlohmann::json> _decodeRichTextOperations(const std::optional<QString>& deltaJson,
                                                                 const QString& plainText);
    static RichTextStyle _styleFromRichTextAttributes(const nlohmann::json* attributes, const RichTextStyle& base);
    static std::optional<QColor> _parseDeltaColor(const nlohmann::json& value);
    static std::optional<ViewerTextPanelAlignment> _panelAlignmentFromDeltaAttributes(const nlohmann::json* attributes);

    // Side of a mask's mosaic cell in canvas units, and the lines a text or a bubble shows
    // (line breaks kept, never more than its painter draws).
    static constexpr double kMaskCell = 10;
    static constexpr int kTextMaxLines = 6;
    static constexpr int kBubbleMaxLines = 4;
    static constexpr double kTextLineStep = 1.2;  // the height of every further line, times the text size
    static QStringList textLines(const QString& text, int maxLines);

private:
    // Paints what lies beneath a mask into the given canvas.
    using PaintBeneath = std::function<void(QPainter&)>;

    // The first `count` elements of `ordered`, back to front. Masks paint their mosaic only
    // when `withMasks` is set: the layer a mask samples leaves earlier masks out.
    static void _paintElements(QPainter& canvas, const FramePtr& frame, const std::vector<CanvasElement>& ordered,
                               std::size_t count, double zoom, bool forExport, const QString* hiddenId,
                               bool withMasks);
    static void _drawImage(QPainter& canvas, const Elements& elements, const ImageFrameComponent& image,
                           bool forExport, double zoom);
    // `projected` is `annotation` in display coordinates; a mask without `beneath` paints nothing.
    static void _drawAnnotation(QPainter& canvas, const AnnotationElement& projected,
                                const AnnotationElement& annotation, double zoom = 1,
                                const PaintBeneath* beneath = nullptr);
    static void _drawText(QPainter& canvas, const AnnotationElement& a);
    static void _drawCommentBubble(QPainter& canvas, const AnnotationElement& a);
    static void _drawPixelateMask(QPainter& canvas, const QRectF& rect, std::uint32_t colour, double opacity,
                                  double zoom, const PaintBeneath& beneath);
    static void _drawStepMarker(QPainter& canvas, const AnnotationElement& a);
    static void _drawRichTextPanel(QPainter& canvas, const AnnotationElement& projected,
                                   const AnnotationElement& stored);

    // The parent a frame is laid out in; none for a top-level frame and for a frame whose
    // parent chain comes back to itself (a damaged document), which is laid out top-level.
    static const ImageFrameComponent* layoutParent(const ImageFrameComponent& image, const Elements* elements);
};

// Keeping image frames inside their bounds (stored coordinates).
class ImageFrameComponentService {
public:
    static constexpr double kMinimumFrameSide = 8;

    // At least 8 by 8 and, shown at zoom s, no larger than the bounds. Bounds smaller than
    // 8 x s give the size that fills them (the frame never leaves its bounds).
    static QSizeF clampSizeToFrame(const QRectF& bounds, QSizeF size, double s);
    static QPointF clampPositionToFrame(const QRectF& bounds, QPointF position, QSizeF size, double displayScale = 1);
    static double clampPaddingToFrame(QSizeF frameSize, double padding);
    static QSizeF fitImageInsideFrame(QSizeF imageSize, QSizeF frameSize, double fraction);

    static ImageFrameComponent move(const ImageFrameComponent& image, const QRectF& bounds, QPointF position, double s);
    static ImageFrameComponent resize(const ImageFrameComponent& image, const QRectF& bounds, QPointF position,
                                      QSizeF size, double s);
    static ImageFrameComponent moveContent(const ImageFrameComponent& image, QPointF offset);
    static ImageFrameComponent constrainToCanvas(const ImageFrameComponent& image, const QRectF& bounds,
                                                 double displayScale = 1);
};

}  // namespace zentrova
