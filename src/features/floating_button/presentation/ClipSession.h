#pragma once

#include "core/utils/TurnQueue.h"
#include "features/capture/presentation/CaptureState.h"
#include "features/floating_button/domain/ClipNamingSequence.h"
#include "features/floating_button/presentation/ClipPointerTracker.h"
#include "features/floating_button/presentation/FloatingButtonState.h"
#include "platform/ContextMenus.h"
#include "features/step_report/domain/ClipStep.h"
#include "platform/GlobalMouse.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zentrova {

class CaptureBloc;
class ClipStepRecorder;
class FloatingButtonBloc;
class FloatingButtonBody;

// A clip session: the user draws a rectangle once, then every left click anywhere on the
// desktop, in whatever application lies under the pointer, saves a capture of that rectangle
// taken just after the click; a right click ends it. The floating window is hidden between
// captures and receives no input, so the desktop's mouse buttons are watched instead. The
// session lives in the panel's body and borrows its window for the naming and finished
// dialogs.
class ClipSession : public QObject {
    Q_OBJECT
public:
    // Looks at the mouse buttons while waiting for a click, for a capture and for a release.
    static constexpr int kClickPollMs = 6;
    static constexpr int kCapturePollMs = 14;
    static constexpr int kReleasePollMs = 12;
    static constexpr int kReleasePolls = 200;
    // After the release: the application under the pointer draws what the click changed.
    static constexpr int kAfterClickMs = 55;
    static constexpr int kCaptureDeadlineMs = 12000;
    static constexpr int kHideWaitMs = 180;
    static constexpr int kPrepareWaitMs = 140;
    // How long a report asked for at the end waits for the last steps' files.
    static constexpr int kRecordsWaitMs = 10000;

    ClipSession(FloatingButtonBody& body, FloatingButtonBloc& floating, CaptureBloc& capture,
                QObject* parent = nullptr);
    ~ClipSession() override;

    // Tests watch a mouse of their own and answer the dialogs without waiting.
    void setInputForTesting(std::unique_ptr<platform::GlobalMouse> mouse,
                            std::unique_ptr<platform::ContextMenus> menus);
    void setFinishedDialogCloseDelayForTesting(int ms) { _finishedDialogCloseDelayMs = ms; }
    // Where the pointer is, in the display's pixels (the system's pointer by default).
    void setPointerForTesting(std::function<QPointF()> pointer) { _pointer = std::move(pointer); }
    // Keeps each capture's step (where and when its click was) and, when asked, its marker.
    // Without one, steps are kept for the session's own report only.
    // The recorder must outlive the session.
    void setStepRecorder(ClipStepRecorder* recorder) { _stepRecorder = recorder; }

    // The rectangle the session captures, in the display's pixels.
    QRectF rect() const { return _rect; }
    // The steps of the running session, or of the last one once it has ended.
    const std::vector<ClipStep>& steps() const { return _steps; }

    bool isRunning() const { return _isClipSessionRunning; }

    // Runs one session to its end; nothing when one already runs.
    QCoro::Task<> _runClipSession();

Q_SIGNALS:
    // For tests and the user's eyes alike: which dialog the window shows now.
    void namingDialogShown();
    void finishedDialogShown();
    void ended();
    // The user asked for the report of the session that has just ended ("Crear informe").
    void reportRequested(std::vector<ClipStep> steps, QString projectName);

private:
    enum class PointerAction { capture, stop };
    enum class Ending { silent, withFinishedDialog };

    QCoro::Task<Ending> _runSteps();
    QCoro::Task<std::optional<PointerAction>> _waitForClipPointerAction();
    // Asks for the capture of the session's rectangle and waits for its outcome.
    QCoro::Task<std::optional<CaptureState>> _waitForClipCaptureResult(std::optional<QString> fileName);
    QCoro::Task<> _prepareForClipPointerCapture();
    QCoro::Task<bool> _hideWindowForClipSession();
    QCoro::Task<> _waitUntilMouseReleased();
    QCoro::Task<> _dismissWindowsContextMenuAfterClipStop();
    QCoro::Task<std::optional<ClipCaptureNamingDecision>> _showClipNamingDialog();
    // Returns true when the user asked for the session's report.
    QCoro::Task<bool> _showClipSessionFinishedDialog();
    // Keeps the step of a successful capture (what the click was at once, its files in turn
    // after the steps before it); a file that cannot be written is reported and the session
    // goes on.
    QCoro::Task<> _recordStep(CaptureEntity capture);

    // The floating state still asks for this session: clip mode, session active.
    bool _sessionGoesOn() const;
    // The window shows a dialog of `size`, centred on the display under the pointer.
    void _showWindowAsDialog(QSize size, bool activate);
    void _restorePanelWindow(bool show);
    bool _ownWindowUnderPointer() const;
    void _ensureInput();
    void _dropInput();

    FloatingButtonBody& _body;
    FloatingButtonBloc& _floating;
    QPointer<FloatingButtonBloc> _floatingAlive;  // the state machine may go first at shutdown
    CaptureBloc& _capture;
    std::unique_ptr<platform::GlobalMouse> _mouse;
    std::unique_ptr<platform::ContextMenus> _menus;
    std::unique_ptr<ClipPointerTracker> _tracker;

    bool _inputForTesting = false;
    bool _isClipSessionRunning = false;
    bool _endedByRightClick = false;  // the last wait for a click ended with the right button
    std::optional<ClipNamingSequence> _clipNamingSequence;
    QRectF _rect;
    std::function<QPointF()> _pointer;
    ClipStepRecorder* _stepRecorder = nullptr;
    QString _sessionId;
    bool _markClicks = false;  // the last naming answer's "mark the click"
    std::optional<ClipPointerTracker::Press> _lastPress;
    std::vector<ClipStep> _steps;
    QString _projectName;
    async::TurnQueue _records;
    int _recordsInFlight = 0;
    int _finishedDialogCloseDelayMs = 3000;
};

}  // namespace zentrova
