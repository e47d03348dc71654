#pragma once

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QPlainTextEdit;

namespace zentrova {

// Asks for a short text: one field of up to four lines, "Cancelar" and "Aplicar". Enter
// applies; Shift+Enter starts a new line.
class ViewerTextDialog : public QDialog {
    Q_OBJECT
public:
    ViewerTextDialog(QWidget* parent, const QString& initialValue, const QString& title);

    QString text() const;

    static QCoro::Task<std::optional<QString>> prompt(QWidget* context, QString initialValue = {},
                                                      QString title = QStringLiteral("Agregar texto"));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* _field;
};

}  // namespace zentrova
