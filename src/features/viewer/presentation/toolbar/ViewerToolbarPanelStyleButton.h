#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;

namespace zentrova {

class ViewerColorPicker;
class ViewerRecentColors;
class ViewerToolbarColorSwatch;

// What the panel style controls show and what they do with a change.
struct ViewerPanelStyleValues {
    std::uint32_t backgroundColor = 0;
    std::uint32_t borderColor = 0;
    double borderWidth = 0;
    std::vector<std::uint32_t> backgroundPalette{};
    std::vector<std::uint32_t> borderPalette{};
    ViewerRecentColors* recent = nullptr;
    std::function<void(std::uint32_t)> onBackgroundChanged{};
    std::function<void(std::uint32_t)> onBorderChanged{};
    std::function<void(double)> onBorderWidthChanged{};
    // True while the width slider is held, false at its release.
    std::function<void(bool)> onDragging{};
    // See ViewerToolbarColorField::Setup::targetCheck.
    std::function<std::function<bool()>()> targetCheck{};
};

// The panel style menu: background, border colour and border width of a rich-text panel.
// It keeps its own copy of the three values, so each change shows at once while it stays
// open, whatever the toolbar behind it does.
class ViewerToolbarPanelStyleMenu : public QFrame {
    Q_OBJECT
public:
    ViewerToolbarPanelStyleMenu(ViewerPanelStyleValues values, ViewerColorPicker& picker, QPointer<QWidget> owner,
                                QWidget* parent);

    std::uint32_t backgroundColor() const { return _values.backgroundColor; }
    std::uint32_t borderColor() const { return _values.borderColor; }
    double borderWidth() const { return _values.borderWidth; }

private:
    void _setBackground(std::uint32_t argb);
    void _setBorder(std::uint32_t argb);

    ViewerPanelStyleValues _values;
    ViewerColorPicker& _picker;
    QPointer<QWidget> _owner;
    std::vector<ViewerToolbarColorSwatch*> _backgroundSwatches;
    std::vector<ViewerToolbarColorSwatch*> _borderSwatches;
};

// "Panel": shows the panel's background ringed in its border colour and the border width;
// opens the panel style menu.
class ViewerToolbarPanelStyleButton : public QAbstractButton {
    Q_OBJECT
public:
    // `owner` outlives the button and parents the menu (see ViewerToolbarColorField).
    ViewerToolbarPanelStyleButton(ViewerPanelStyleValues values, ViewerColorPicker& picker, QWidget* owner,
                                  QWidget* parent = nullptr);
    ViewerToolbarPanelStyleMenu* menu() const { return _menu; }
    void openMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _widthText() const;

    ViewerPanelStyleValues _values;
    ViewerColorPicker& _picker;
    QPointer<QWidget> _owner;
    QPointer<ViewerToolbarPanelStyleMenu> _menu;
};

}  // namespace zentrova
