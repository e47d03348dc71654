/*
 * Builds a window-modal dialog with a fixed heading followed by the failure text in a read-only
 * plain-text view, where it can be selected and copied. Its single default OK button accepts the
 * dialog.
 */
#include "features/video/presentation/VideoStartFailureDialog.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zentrova {

VideoStartFailureDialog::VideoStartFailureDialog(const QString& failureText, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("videoStartFailureDialog"));
    setWindowTitle(QStringLiteral("Fallo al iniciar captura"));
    setWindowModality(Qt::WindowModal);
    resize(460, 260);

    auto* layout = new QVBoxLayout(this);
    _detail = new QPlainTextEdit(this);
    _detail->setObjectName(QStringLiteral("videoStartFailureDetail"));
    _detail->setReadOnly(true);
    // The failure text is appended as plain text, so any markup in it is shown as written.
    _detail->setPlainText(QStringLiteral("No se pudo iniciar la grabación de video.\n\nDetalle:\n") + failureText);
    layout->addWidget(_detail, 1);

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    _ok = new QPushButton(QStringLiteral("OK"), this);
    _ok->setObjectName(QStringLiteral("videoStartFailureOk"));
    _ok->setDefault(true);
    row->addWidget(_ok);
    layout->addLayout(row);
    connect(_ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zentrova
