/*
 * The editor's state machine takes its input as the plain value structs defined here, gathered
 * into the ViewerEvent variant at the end. Each struct gets field-by-field equality from a local
 * macro, which is undefined again once the last struct is declared. Events that change properties
 * or styles carry optional fields, so one event holds only what changed. Started and Finished
 * pairs mark the start and end of a gesture: the comment on the property-gesture pair says how its
 * changes group into one undo step.
 */
#pragma once

#include "features/viewer/domain/AnnotationElement.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace zentrova {

// The events of the editor's state machine, each compared by its fields.
#define ZENTROVA_EVENT_EQUALITY(Name) bool operator==(const Name&) const = default

// Colours are ARGB words, the form the painter reads, so the default background 0xFFFFFFFF is
// opaque white. The default border is black with partial alpha, one unit wide, and there is no
// padding.
struct ViewerStarted {
    QString imagePath;
    std::uint32_t frameBackgroundColor = 0xFFFFFFFF;
    double frameBackgroundOpacity = 1.0;
    std::uint32_t frameBorderColor = 0x33000000;
    double frameBorderWidth = 1.0;
    double framePadding = 0.0;
    ZENTROVA_EVENT_EQUALITY(ViewerStarted);
};
struct ViewerToolChanged {
    AnnotationType tool = AnnotationType::selection;
    ZENTROVA_EVENT_EQUALITY(ViewerToolChanged);
};
struct ViewerStepMarkerResetRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerStepMarkerResetRequested);
};
// Every field starts empty, so a control sends only the properties it touched. Equality compares
// whether each field is set as well as its value: two events that set different fields are never
// equal, even when the values match.
struct ViewerPropertiesChanged {
    std::optional<std::uint32_t> color{};
    std::optional<double> strokeWidth{};
    std::optional<double> textSize{};
    std::optional<double> opacity{};
    std::optional<QString> fontFamily{};
    std::optional<bool> isBold{};
    std::optional<bool> isItalic{};
    std::optional<bool> hasShadow{};
    std::optional<std::uint32_t> panelBackgroundColor{};
    std::optional<std::uint32_t> panelBorderColor{};
    std::optional<double> panelBorderWidth{};
    std::optional<std::uint32_t> highlightColor{};
    std::optional<ViewerTextPanelAlignment> panelAlignment{};
    ZENTROVA_EVENT_EQUALITY(ViewerPropertiesChanged);
};
// Unlike the events around it, this carries a size, not a point.
struct ViewerCanvasResized {
    QSizeF size;
    ZENTROVA_EVENT_EQUALITY(ViewerCanvasResized);
};
struct ViewerZoomChanged {
    double zoom = 1.0;
    ZENTROVA_EVENT_EQUALITY(ViewerZoomChanged);
};
// Only this event of the drawing gesture documents its coordinate space. Updated carries a bare
// point, and Finished carries nothing, so it ends whatever gesture is in progress.
struct ViewerAnnotationStarted {
    QPointF point;  // display coordinates
    ZENTROVA_EVENT_EQUALITY(ViewerAnnotationStarted);
};
struct ViewerAnnotationUpdated {
    QPointF point;
    ZENTROVA_EVENT_EQUALITY(ViewerAnnotationUpdated);
};
struct ViewerAnnotationFinished {
    ZENTROVA_EVENT_EQUALITY(ViewerAnnotationFinished);
};
// The text is stored as given, line breaks included. The painter starts a new line at each break
// and cuts the text after its line limit.
struct ViewerTextAdded {
    QPointF point;
    QString text;
    ZENTROVA_EVENT_EQUALITY(ViewerTextAdded);
};
struct ViewerRichTextPanelAdded {
    QPointF point;
    ZENTROVA_EVENT_EQUALITY(ViewerRichTextPanelAdded);
};
// dropPoint is optional and empty unless it is set explicitly. The frame style fields repeat the
// defaults of ViewerStarted, so an added picture gets the same frame as the first one.
struct ViewerImageAdded {
    QString imagePath;
    std::optional<QPointF> dropPoint{};
    std::uint32_t frameBackgroundColor = 0xFFFFFFFF;
    double frameBackgroundOpacity = 1.0;
    std::uint32_t frameBorderColor = 0x33000000;
    double frameBorderWidth = 1.0;
    double framePadding = 0.0;
    ZENTROVA_EVENT_EQUALITY(ViewerImageAdded);
};
// elementId is optional here. The move, resize, delete and z-order events hold a plain QString
// instead, which must name the element they act on.
struct ViewerElementSelected {
    std::optional<QString> elementId;
    ZENTROVA_EVENT_EQUALITY(ViewerElementSelected);
};
struct ViewerElementMoved {
    QString elementId;
    QPointF position;
    ZENTROVA_EVENT_EQUALITY(ViewerElementMoved);
};
// Both the new size and the new position are sent together, so resizing from a top or left edge
// can move the element's corner in the same event.
struct ViewerElementResized {
    QString elementId;
    QSizeF size;
    QPointF position;
    ZENTROVA_EVENT_EQUALITY(ViewerElementResized);
};
struct ViewerElementDeleted {
    QString elementId;
    ZENTROVA_EVENT_EQUALITY(ViewerElementDeleted);
};
// bringForward defaults to true, so a default-constructed event moves the element up.
struct ViewerElementZOrderChanged {
    QString elementId;
    bool bringForward = true;
    ZENTROVA_EVENT_EQUALITY(ViewerElementZOrderChanged);
};
struct ViewerSelectedElementTextUpdated {
    QString text;
    ZENTROVA_EVENT_EQUALITY(ViewerSelectedElementTextUpdated);
};
// Both the plain text and the delta JSON are sent, and equality compares both of them and the undo
// flag.
struct ViewerSelectedElementRichTextUpdated {
    QString plainText;
    QString deltaJson;
    // The change opens a step of its own for undo: a formatting command, or the first
    // keystroke of a run of typing. The rest of the run joins that step.
    bool startsUndoStep = false;
    ZENTROVA_EVENT_EQUALITY(ViewerSelectedElementRichTextUpdated);
};
// This event follows the same pattern as ViewerPropertiesChanged. Only the fields that are set
// describe a change to the selected frame's style.
struct ViewerSelectedFrameStyleChanged {
    std::optional<std::uint32_t> backgroundColor{};
    std::optional<double> backgroundOpacity{};
    std::optional<std::uint32_t> borderColor{};
    std::optional<double> borderWidth{};
    std::optional<double> padding{};
    ZENTROVA_EVENT_EQUALITY(ViewerSelectedFrameStyleChanged);
};
// This event takes no fields. It marks only the moment a gesture starts, and
// ViewerInteractionFinished marks its end.
struct ViewerInteractionStarted {
    ZENTROVA_EVENT_EQUALITY(ViewerInteractionStarted);
};
struct ViewerInteractionFinished {
    ZENTROVA_EVENT_EQUALITY(ViewerInteractionFinished);
};
// A toolbar control held down (a slider): the property changes it sends are one step to
// undo, recorded when it is let go, or earlier when another change to the history (an undo,
// a redo, a new mark, a drag on the canvas, another document) comes first.
struct ViewerPropertyGestureStarted {
    ZENTROVA_EVENT_EQUALITY(ViewerPropertyGestureStarted);
};
struct ViewerPropertyGestureFinished {
    ZENTROVA_EVENT_EQUALITY(ViewerPropertyGestureFinished);
};
struct ViewerUndoRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerUndoRequested);
};
struct ViewerRedoRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerRedoRequested);
};
struct ViewerRecentCapturesRequested {
    QString folderPath;
    ZENTROVA_EVENT_EQUALITY(ViewerRecentCapturesRequested);
};
struct ViewerRecentCapturesCleared {
    ZENTROVA_EVENT_EQUALITY(ViewerRecentCapturesCleared);
};
// Export, copy, share and auto-save carry no data: whatever they need comes from the state the
// machine holds when they arrive.
struct ViewerExportRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerExportRequested);
};
struct ViewerCopyRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerCopyRequested);
};
struct ViewerShareRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerShareRequested);
};
struct ViewerAutoSaveRequested {
    ZENTROVA_EVENT_EQUALITY(ViewerAutoSaveRequested);
};

#undef ZENTROVA_EVENT_EQUALITY

using ViewerEvent =
    std::variant<ViewerStarted, ViewerToolChanged, ViewerStepMarkerResetRequested, ViewerPropertiesChanged,
                 ViewerCanvasResized, ViewerZoomChanged, ViewerAnnotationStarted, ViewerAnnotationUpdated,
                 ViewerAnnotationFinished, ViewerTextAdded, ViewerRichTextPanelAdded, ViewerImageAdded,
                 ViewerElementSelected, ViewerElementMoved, ViewerElementResized, ViewerElementDeleted,
                 ViewerElementZOrderChanged, ViewerSelectedElementTextUpdated, ViewerSelectedElementRichTextUpdated,
                 ViewerSelectedFrameStyleChanged, ViewerInteractionStarted, ViewerInteractionFinished,
                 ViewerPropertyGestureStarted, ViewerPropertyGestureFinished, ViewerUndoRequested, ViewerRedoRequested, ViewerRecentCapturesRequested, ViewerRecentCapturesCleared,
                 ViewerExportRequested, ViewerCopyRequested, ViewerShareRequested, ViewerAutoSaveRequested>;

}  // namespace zentrova
