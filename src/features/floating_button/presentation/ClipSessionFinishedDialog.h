#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;

namespace zentrova {

class ClipDialogEntrance;

// Tells that a clip session has ended, and goes away by itself a few seconds after it appeared.
// Fills the window it is put in.
class ClipSessionFinishedDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 3000;

    explicit ClipSessionFinishedDialog(QWidget* parent = nullptr);

    // How long after it appears the dialog closes by itself.
    void setAutoCloseDelay(int milliseconds);
    // "Crear informe" is offered only when the session made captures.
    void setReportAvailable(bool available);

Q_SIGNALS:
    // Once: by "OK", "Crear informe" or the delay.
    void closed();
    // Just before `closed`, when "Crear informe" closed the dialog.
    void reportRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;


private:
    void _close();

    QPushButton* _ok;
    QPushButton* _report;
    ClipDialogEntrance* _entrance;
    QTimer _autoClose;
    bool _shown = false;
    bool _closed = false;
};

}  // namespace zentrova
