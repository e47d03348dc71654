#pragma once

#include "features/viewer/domain/AnnotationElement.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zentrova {

// What the toolbar may know and do about the rich-text panel being edited in place: the
// style of the editor's text selection and the formatting commands that act on it. The
// page builds a fresh one for every state while an editor exists; without an editor
// there is none, and the toolbar falls back to the panel's own values.
struct ViewerRichTextPanelRuntime {
    bool hasSelection = false;
    bool isBold = false;
    bool isItalic = false;
    bool isHighlighted = false;
    std::optional<ViewerTextPanelAlignment> alignment{};
    std::optional<std::uint32_t> textColor{};
    std::optional<std::uint32_t> highlightColor{};

    std::function<void()> beginEditing{};
    std::function<void(std::uint32_t)> applyColor{};
    std::function<void(std::uint32_t)> applyHighlightColor{};
    std::function<void(ViewerTextPanelAlignment)> applyAlignment{};
    std::function<void()> clearHighlight{};
    std::function<void()> toggleBold{};
    std::function<void()> toggleItalic{};
};

}  // namespace zentrova
