/*
 * Holds everything the viewer shows and edits as one value: the frame, the zoom, the active tool
 * and its style defaults, whole-frame undo and redo stacks, activity flags, recent files, the
 * selection, the autosave path and an error message. States are compared whole. Each update copies
 * the current state through copyWith, which overwrites only what a Changes value names or clears.
 */
#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace zentrova {

// The editor's published state. Frames compare by identity, so two states holding equal
// but distinct frames differ.
struct ViewerState {
    // Each default-constructed state creates its own frame, so two default states are not equal to
    // each other.
    FramePtr frame = FrameState::create({1920, 1080}, {}, 0xFF111111);
    double canvasZoom = 1.0;
    AnnotationType activeTool = AnnotationType::selection;
    int activeStepMarkerNext = 1;
    std::uint32_t activeColor = 0xFFE53935;
    double activeStrokeWidth = 4.0;
    double activeTextSize = 20.0;
    double activeOpacity = 0.28;
    QString activeFontFamily = QStringLiteral("Segoe UI");
    bool activeTextBold = false;
    bool activeTextItalic = false;
    bool activeTextShadow = false;
    std::uint32_t activeTextPanelBackgroundColor = 0xF6FFFFFF;
    std::uint32_t activeTextPanelBorderColor = 0x61E53935;
    double activeTextPanelBorderWidth = 1.2;
    std::uint32_t activeTextHighlightColor = 0xFFFFF59D;
    ViewerTextPanelAlignment activeTextPanelAlignment = ViewerTextPanelAlignment::justify;
    // The history keeps whole frames, one per step, not the individual edits.
    std::vector<FramePtr> undoStack;
    std::vector<FramePtr> redoStack;
    bool isDrawing = false;
    bool isLoading = false;
    bool isAutoSaving = false;
    QStringList recentCaptures;
    // These three are left empty or emptied only through their clear flags in Changes; giving
    // nullopt as a value leaves them as they were.
    std::optional<QString> recentProjectPath;
    std::optional<QString> selectedElementId;
    std::optional<QString> autoSavePath;
    bool recoveredSession = false;
    std::optional<QString> errorMessage;

    bool operator==(const ViewerState&) const = default;

    // Omitted values keep theirs; a clear flag wins over a value given in the same call.
    struct Changes {
        std::optional<FramePtr> frame{};
        std::optional<double> canvasZoom{};
        std::optional<AnnotationType> activeTool{};
        std::optional<int> activeStepMarkerNext{};
        std::optional<std::uint32_t> activeColor{};
        std::optional<double> activeStrokeWidth{};
        std::optional<double> activeTextSize{};
        std::optional<double> activeOpacity{};
        std::optional<QString> activeFontFamily{};
        std::optional<bool> activeTextBold{};
        std::optional<bool> activeTextItalic{};
        std::optional<bool> activeTextShadow{};
        std::optional<std::uint32_t> activeTextPanelBackgroundColor{};
        std::optional<std::uint32_t> activeTextPanelBorderColor{};
        std::optional<double> activeTextPanelBorderWidth{};
        std::optional<std::uint32_t> activeTextHighlightColor{};
        std::optional<ViewerTextPanelAlignment> activeTextPanelAlignment{};
        // A given stack replaces the whole stack; nothing is pushed onto it.
        std::optional<std::vector<FramePtr>> undoStack{};
        std::optional<std::vector<FramePtr>> redoStack{};
        std::optional<bool> isDrawing{};
        std::optional<bool> isLoading{};
        std::optional<bool> isAutoSaving{};
        std::optional<QStringList> recentCaptures{};
        std::optional<QString> recentProjectPath{};
        std::optional<QString> selectedElementId{};
        std::optional<QString> autoSavePath{};
        std::optional<bool> recoveredSession{};
        std::optional<QString> errorMessage{};
        // Each flag empties its field, or sets recoveredSession to false, whatever value is given
        // alongside it.
        bool clearAutoSavePath = false;
        bool clearErrorMessage = false;
        bool clearRecentProjectPath = false;
        bool clearRecoveredSession = false;
        bool clearSelectedElement = false;
    };
    ViewerState copyWith(const Changes& c) const;
};

}  // namespace zentrova
