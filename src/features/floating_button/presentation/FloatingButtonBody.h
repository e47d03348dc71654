#pragma once

#include "features/floating_button/presentation/FloatingButtonState.h"
#include "features/floating_button/presentation/RegionSelectionSurface.h"
#include "features/floating_button/presentation/VirtualDesktopOverlayMetrics.h"
#include "features/video/presentation/VideoTargetChoice.h"

#include <QPoint>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>
#include <vector>

class QBoxLayout;

namespace zentrova {

class CaptureBloc;
class ClipSession;
class FloatingButtonBloc;
class PanelButton;
class VideoCountdownSurface;
class VideoRecordingFlow;
class VideoRecordingHud;
class VideoRecordingRuntimeService;
class VideoRecordingService;
class VideoTargetSelectionSurface;

// What a region request gives: the area in physical desktop pixels, or why there is none.
struct RegionCaptureSelection {
    std::optional<QRectF> rect{};
    bool cancelled = false;
    bool windowWasHidden = false;  // the request hid the window before giving the area
    QPointF overlayOrigin{};
    QSizeF overlaySize{};
    // For a recording: the drawn area in desktop coordinates, and the usable area of the
    // display that holds it.
    std::optional<QRectF> logicalRect{};
    std::optional<QRectF> anchor{};
};

// What the floating window shows: a dark rounded panel with the viewer button, three quick
// project slots, the capture button, the four capture modes and the power button, in a row
// when docked at the top and in a column at the sides. Pressing and dragging anywhere on it
// moves the window; the shell docks it when the drag ends.
class FloatingButtonBody : public QWidget {
    Q_OBJECT
public:
    FloatingButtonBody(FloatingButtonBloc& floating, QWidget* parent = nullptr);
    // With the capture machine, the capture button in clip mode runs clip sessions; with the
    // recorder and its runtime, the video mode records the screen.
    FloatingButtonBody(FloatingButtonBloc& floating, CaptureBloc* capture, QWidget* parent = nullptr);
    FloatingButtonBody(FloatingButtonBloc& floating, CaptureBloc* capture, VideoRecordingRuntimeService* videoRuntime,
                       VideoRecordingService* recorder, QWidget* parent = nullptr);
    ~FloatingButtonBody() override;

    void setState(const FloatingButtonState& state);

    // The three slots as shown: each id's project, or empty.
    static std::array<std::optional<ProjectEntity>, 3> _resolveQuickProjectSlots(const FloatingButtonState& state);
    static QString _buildSlotLabel(const std::optional<ProjectEntity>& project);
    static QString _folderNameFromPath(const QString& path);

    // Lets the user draw a rectangle on the whole desktop: the window becomes the overlay
    // for the time of the request and gets its panel geometry back afterwards. For a
    // recording the window stays the overlay (the countdown takes it over) and the area
    // comes with the display that holds it.
    enum class RegionRequestFor { capture, video };
    QCoro::Task<std::optional<RegionCaptureSelection>> _requestRegionCaptureRect(
        FloatingButtonState state, RegionRequestFor purpose = RegionRequestFor::capture);
    VirtualDesktopOverlayMetrics _resolveVirtualDesktopOverlayMetrics() const;

    // The clip session, when this body has the capture machine to run one.
    ClipSession* clipSession() const { return _clipSession; }
    // A clip dialog owns the window: the shell leaves its size and place alone meanwhile.
    bool showsClipNamingTransition() const { return _showClipNamingTransition; }
    // The recording flow, when this body has the recorder to run one.
    VideoRecordingFlow* videoFlow() const { return _videoFlow; }
    bool isVideoFlowBusy() const { return _isVideoFlowBusy; }
    // The "MM:SS" of the recording HUD.
    static QString _formatDuration(qint64 ms);
    // Chooses the capture mode; nothing while a recording runs or starts.
    void _handleModeTap(FloatingCaptureMode mode);
    // Ends a pending target choice; later calls change nothing.
    void _completeVideoTargetSelection(std::optional<VideoTargetChoice> choice);

Q_SIGNALS:
    void dragStarted();
    // The window's wanted top-left, in desktop coordinates.
    void dragMoved(QPoint topLeft);
    void dragFinished();
    void regionSelectionCompleted();
    void videoTargetSelectionCompleted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layOut();
    void _refresh();
    QCoro::Task<> _handleCaptureTap();
    QCoro::Task<> _handleSystemCloseTap();
    QCoro::Task<bool> _pickFolderForSlot(int slotIndex);
    std::optional<QString> _pickDirectoryPathModal();
    QCoro::Task<std::optional<FloatingButtonState>> _ensureEffectiveCaptureState();
    void _completeRegionSelection(const RegionSelectionResult& result);
    void _restorePanelGeometry(const FloatingButtonState& state);
    // A plain dark surface fills the window while it hosts a clip dialog, so that the panel
    // never shows in the resized window.
    void _setShowClipNamingTransition(bool shown);
    void _showPanelButtons();
    // Shows what the window is at this moment: the target choice, the area overlay, the
    // countdown, the panel (or the clip dialogs' backdrop) or the recording HUD.
    void _refreshSurfaces();
    bool _showsPanel() const;
    friend class ClipSession;
    friend class VideoRecordingFlow;

    bool _beginPress(QPoint global);
    bool _continuePress(QPoint global);
    bool _endPress();

    FloatingButtonBloc& _floating;
    FloatingButtonState _state;
    QBoxLayout* _layout = nullptr;
    PanelButton* _viewer = nullptr;
    std::array<PanelButton*, 3> _slots{};
    PanelButton* _capture = nullptr;
    std::array<PanelButton*, 4> _modes{};
    PanelButton* _power = nullptr;
    RegionSelectionSurface* _regionSurface = nullptr;
    bool _regionPending = false;  // a request waits for the overlay
    std::optional<RegionSelectionResult> _regionResult;

    ClipSession* _clipSession = nullptr;
    VideoRecordingRuntimeService* _videoRuntime = nullptr;
    VideoRecordingFlow* _videoFlow = nullptr;
    VideoTargetSelectionSurface* _videoTargetSurface = nullptr;
    VideoCountdownSurface* _countdownSurface = nullptr;
    VideoRecordingHud* _hud = nullptr;
    bool _videoTargetPending = false;  // a flow waits for the target choice
    std::optional<std::optional<VideoTargetChoice>> _videoTargetResult;
    std::vector<platform::DisplayInfo> _videoTargetOptions;
    std::optional<QRectF> _videoTargetAnchorRect;
    std::optional<int> _videoCountdownSeconds;
    std::optional<QString> _videoCountdownLabel;
    bool _isVideoFlowBusy = false;
    bool _showClipNamingTransition = false;
    bool _isPickingFolder = false;
    bool _isClosingSystem = false;
    std::optional<QPoint> _grabOffset;  // pointer position within the window when a press began
    bool _dragging = false;
};

}  // namespace zentrova
