#pragma once

#include <QWidget>

namespace zentrova {

// The settings role has nothing left to edit: it only says so.
class SettingsRemovedPage : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kNotice;

    explicit SettingsRemovedPage(QWidget* parent = nullptr);
};

}  // namespace zentrova
