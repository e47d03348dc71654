#pragma once

#include <QWidget>

namespace zentrova {

// The one top-level window of a role process.
class RoleWindow : public QWidget {
    Q_OBJECT
public:
    explicit RoleWindow(QWidget* parent = nullptr);

    // While set, a close request from the window frame is reported through closeRequested
    // instead of closing the window.
    void setClosePrevented(bool prevented) { _closePrevented = prevented; }
    bool closePrevented() const { return _closePrevented; }

    // Shows the window and asks the window manager to give it the keyboard focus.
    void showAndFocus();

    // Puts the role's screen into the window, replacing any earlier one.
    void setContent(QWidget* content);

Q_SIGNALS:
    void closeRequested();
    // The window accepted a close and is gone from the screen.
    void closed();
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _closePrevented = false;
    bool _painted = false;
};

}  // namespace zentrova
