#pragma once

#include "features/capture/domain/CaptureWindow.h"
#include "features/floating_button/presentation/FloatingButtonState.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace zentrova {

class CaptureBloc;
class CaptureThumbnailOverlay;
class DockImpactLayer;
class FloatingButtonBloc;
class FloatingButtonBody;
class VideoRecordingRuntimeService;
class VideoRecordingService;

// The floating role's screen, and the keeper of its window: docked at a display edge with
// only a strip showing, slid out while the pointer is over it, docked again after a drag,
// kept above other windows, and a short light at the edge when it settles. It steps aside
// while a clip session, a region selection or a video overlay owns the window.
class ShellPage : public QWidget, public CaptureWindow {
    Q_OBJECT
public:
    static constexpr int kCollapseDelayMs = 120;
    static constexpr int kPointerWatchIntervalMs = 60;
    static constexpr int kPointerWatchTicks = 150;  // 9 s
    static constexpr int kImpactDurationMs = 2000;

    ShellPage(FloatingButtonBloc& floating, CaptureBloc& capture, QWidget* parent = nullptr);
    // With the recorder and its runtime the panel records the screen; the window is then the
    // recording's while one runs.
    ShellPage(FloatingButtonBloc& floating, CaptureBloc& capture, VideoRecordingRuntimeService* videoRuntime,
              VideoRecordingService* recorder, QWidget* parent = nullptr);

    FloatingButtonBody* body() const { return _body; }
    ~ShellPage() override;

    bool isHoverExpanded() const { return _isHoverExpanded; }
    std::optional<FloatingDockEdge> impactEdge() const { return _impactEdge; }

    // The capture flow hides and shows the window around a grab.
    bool isVisible() override;
    void hide() override;
    void show() override;
    bool shownOnScreen() override;
    qint64 msSinceHidden() override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _handleWindowDragStarted();
    void _handleWindowDragged(QPoint topLeft);
    void _applyWindowGeometry(const FloatingButtonState& state);
    void _syncDockingWithCurrentDisplay();
    void _finalizeWindowDrag();
    void _setHoverExpanded(bool value);
    void _setHoverExpandedNow(bool value);
    void _collapseHoverExpansion();
    void _scheduleTopmostRefresh();
    void _ensureFloatingWindowPriority();
    void _triggerDockImpact(FloatingDockEdge edge);
    void _clearImpactVisual();
    bool _pointerOverWindow() const;
    void _watchPointerAfterDrop();
    static bool _shouldReduceMotion();
    // A clip session, a region selection, a video overlay or a recording owns the window.
    bool _windowHandedOver() const;
    // A recording runs, or the window is its HUD.
    bool _recordingOwnsWindow() const;
    QWidget* _window() const { return window(); }

    FloatingButtonBloc& _floating;
    CaptureBloc& _capture;
    QPointer<VideoRecordingRuntimeService> _videoRuntime;
    FloatingButtonBody* _body = nullptr;
    DockImpactLayer* _impactLayer = nullptr;
    CaptureThumbnailOverlay* _thumbnail = nullptr;  // a window of its own
    FloatingButtonState _lastState;
    bool _lastCapturing = false;
    QElapsedTimer _hiddenSince;  // valid while the window is hidden

    bool _isHoverExpanded = false;
    bool _isDragging = false;
    QTimer _hoverCollapseTimer;
    // After a drop the window system may not report the pointer's first way back onto the
    // moved window; for a while the shell looks for itself.
    QTimer _pointerWatch;
    int _pointerWatchTicks = 0;
    int _topmostRefreshGeneration = 0;
    QVariantAnimation _impactController;
    std::optional<FloatingDockEdge> _impactEdge;
};

}  // namespace zentrova
