/*
 * Builds a labelled text field: an AppText caption above a QLineEdit in a zero-margin column. The
 * edit's textChanged signal is forwarded to the caller's callback through invokeControlCallback,
 * so an exception thrown in the callback does not leave the slot.
 */
#include "core/controls/AppTextField.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "core/controls/ControlCallback.h"

namespace zentrova {

AppTextField::AppTextField(const QString& label, const QString& hint, std::function<void(const QString&)> onChanged,
                           QWidget* parent)
    : QWidget(parent), _onChanged(std::move(onChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _label = new AppText(label, TextVariant::bodySmall, AppTextOptions{}.withColor(appColorScheme().onSurfaceVariant), this);
    _edit = new QLineEdit(this);
    _edit->setPlaceholderText(hint);
    // The label also names the edit to screen readers.
    _edit->setAccessibleName(label);
    _edit->setFont(appTextStyle(TextVariant::bodyLarge));
    _edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 8px 12px;"
                                        " background: transparent; color: %1; }")
                             .arg(appColorScheme().onSurface.name()));
    layout->addWidget(_label);
    layout->addWidget(_edit);
    // Focus given to the field passes on to the edit.
    setFocusProxy(_edit);
    // Every change, the caller's own included, so that whatever mirrors the text never falls behind it.
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        invokeControlCallback(_onChanged, "AppTextField", text);
    });
}

QString AppTextField::text() const {
    return _edit->text();
}

void AppTextField::setText(const QString& text) {
    // This goes through QLineEdit::setText, so textChanged fires and the callback runs whenever
    // the text actually changes.
    _edit->setText(text);
}

QString AppTextField::label() const {
    return _label->text();
}

}  // namespace zentrova
