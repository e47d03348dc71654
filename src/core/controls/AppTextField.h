#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace zentrova {

class AppText;

// A labelled single-line text field with an outlined border. The caller keeps the text in the
// field itself (lineEdit()); the change callback hears every edit the user makes.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    AppTextField(const QString& label, const QString& hint = {},
                 std::function<void(const QString&)> onChanged = {}, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);
    QString label() const;

private:
    AppText* _label;
    QLineEdit* _edit;
    std::function<void(const QString&)> _onChanged;
};

}  // namespace zentrova
