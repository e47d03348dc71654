#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace zentrova {

// Appearance of an image frame.
struct ImageFrameStyle {
    std::uint32_t backgroundColor = 0xFFFFFFFF;
    double backgroundOpacity = 1.0;  // 0..1
    std::uint32_t borderColor = 0x33000000;
    double borderWidth = 1.0;  // 0..20; 0 means no border
    double padding = 0.0;      // 0..300; the value used is the frame's clampedPadding

    bool operator==(const ImageFrameStyle&) const = default;

    struct Changes {
        std::optional<std::uint32_t> backgroundColor{};
        std::optional<double> backgroundOpacity{};
        std::optional<std::uint32_t> borderColor{};
        std::optional<double> borderWidth{};
        std::optional<double> padding{};
    };
    ImageFrameStyle copyWith(const Changes& c) const;
};

// Where a frame is, how large, and how its content is shifted inside the viewport.
struct ImageFrameTransform {
    QPointF position;       // frame top-left, canvas units (a canvas position for nested frames too)
    QSizeF size;            // frame size, canvas units
    QPointF contentOffset;  // content top-left relative to the viewport's top-left

    bool operator==(const ImageFrameTransform&) const = default;

    struct Changes {
        std::optional<QPointF> position{};
        std::optional<QSizeF> size{};
        std::optional<QPointF> contentOffset{};
    };
    ImageFrameTransform copyWith(const Changes& c) const;
};

// The decoded pixels of an image: shared by every copy of its frame and by the undo
// history, never copied.
using SharedImage = std::shared_ptr<const QImage>;

// An image shown through a rectangular frame: a window onto content of fixed size.
struct ImageFrameComponent {
    QString id;
    QPointF position;  // always transform.position
    int zIndex = 0;
    QString path;
    QSizeF contentSize;
    ImageFrameStyle style;
    ImageFrameTransform transform;
    SharedImage image;  // compared by identity
    std::optional<QString> parentImageId;
    bool isLockedBase = false;

    bool operator==(const ImageFrameComponent&) const = default;

    struct Changes {
        std::optional<QString> path{};
        std::optional<ImageFrameStyle> style{};
        std::optional<ImageFrameTransform> transform{};
        std::optional<int> zIndex{};
    };
    // A new transform moves `position` along; id, content size, image, parent and the
    // base flag never change.
    ImageFrameComponent copyWith(const Changes& c) const;

    QRectF frameRect() const { return {position, transform.size}; }
    // The padding in use: never more than half the shorter side less one unit.
    double clampedPadding() const;
    // The frame shrunk by the padding, never thinner than one unit.
    QRectF contentViewportRect() const;
    // Larger content can only be shifted while it still covers the viewport; smaller
    // content only within it.
    QPointF clampContentOffset(QPointF offset) const;

    // The parent id trimmed, with an empty id meaning none.
    std::optional<QString> parentId() const;
};

}  // namespace zentrova
