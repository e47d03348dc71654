#pragma once

#include "features/floating_button/domain/ClipNamingSequence.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentrova {

class ClipDialogEntrance;

// Asks for the name of the next clip capture: a base name, the nomenclature to start from and
// whether to count on from it for the following captures. Fills the window it is put in.
class ClipCaptureNamingDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBaseNameLength = 60;
    static constexpr int kMaxSequenceLength = 20;
    // Asks whether a capture without a name may keep the default one, and answers exactly once:
    // true when the user confirmed. It may answer at once or later.
    using DefaultNameConfirmation = std::function<void(QWidget* parent, std::function<void(bool confirmed)> answer)>;

    explicit ClipCaptureNamingDialog(QWidget* parent = nullptr);

    // The "mark the click" box as the session's last answer left it (off in a new session).
    void setMarkClicks(bool mark);

    // Replaces the confirmation window, for instance to answer it without showing it.
    void setDefaultNameConfirmation(DefaultNameConfirmation confirmation);
    // The confirmation window shown by default: modal, with one button that confirms.
    static void askDefaultNameConfirmation(QWidget* parent, std::function<void(bool confirmed)> answer);

Q_SIGNALS:
    // Once: the decision, or none when the naming was cancelled.
    void finished(std::optional<ClipCaptureNamingDecision> decision);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _submitSave();
    void _submitSkip();
    void _finish(std::optional<ClipCaptureNamingDecision> decision);
    void _setErrorText(const QString& text);
    void _updatePreview();
    ClipCaptureNamingDecision _decision(bool usePattern) const;

    QLineEdit* _baseNameController;
    QLineEdit* _sequenceController;
    QCheckBox* _usePattern;
    QCheckBox* _markClicks;
    QLabel* _preview;
    QLabel* _nextNames;
    QLabel* _errorText;
    QPushButton* _cancel;
    QPushButton* _skip;
    QPushButton* _save;
    ClipDialogEntrance* _entrance;
    DefaultNameConfirmation _confirmDefaultName;
    bool _confirming = false;
    bool _shown = false;
    bool _finished = false;
};

}  // namespace zentrova
