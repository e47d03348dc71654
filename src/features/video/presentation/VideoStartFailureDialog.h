#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace zentrova {

// Tells that a recording could not start, with the failure's text to read or copy.
class VideoStartFailureDialog : public QDialog {
    Q_OBJECT
public:
    VideoStartFailureDialog(const QString& failureText, QWidget* parent = nullptr);

    QPlainTextEdit* detail() const { return _detail; }
    QPushButton* okButton() const { return _ok; }

private:
    QPlainTextEdit* _detail;
    QPushButton* _ok;
};

}  // namespace zentrova
