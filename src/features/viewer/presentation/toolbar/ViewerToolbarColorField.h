#pragma once

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zentrova {

class ViewerColorPicker;
class ViewerRecentColors;

// A round colour sample in a colour menu; the current colour wears a light-blue ring.
class ViewerToolbarColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ViewerToolbarColorSwatch(std::uint32_t argb, bool current, QWidget* parent = nullptr);
    std::uint32_t argb() const { return _argb; }
    bool isCurrent() const { return _current; }
    void setCurrent(bool current);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t _argb;
    bool _current;
};

// The menu under a colour field: the current colour, the palette, an optional clear entry
// and "Personalizar". It closes itself on any choice.
class ViewerToolbarColorMenuPanel : public QFrame {
    Q_OBJECT
public:
    ViewerToolbarColorMenuPanel(std::uint32_t current, const std::vector<std::uint32_t>& palette,
                                const std::optional<QString>& clearLabel, QWidget* parent);

Q_SIGNALS:
    void colorChosen(std::uint32_t argb);
    void customRequested();
    void clearRequested();
};

// The outlined button with the field's icon, followed by a dot of the current colour.
class ViewerToolbarColorDropdown : public QAbstractButton {
    Q_OBJECT
public:
    ViewerToolbarColorDropdown(ViewerIcon icon, std::uint32_t value, const QString& tooltip,
                               QWidget* parent = nullptr);
    std::uint32_t value() const { return _value; }
    QSize sizeHint() const override { return {36 + 6 + 14, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewerIcon _icon;
    std::uint32_t _value;
};

// A labelled colour choice: palette swatches in a menu, or any colour through the advanced
// picker, whose answers are remembered in the field's recent list.
class ViewerToolbarColorField : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        std::optional<QString> label{};
        ViewerIcon icon = ViewerIcon::palette;
        std::uint32_t value = 0;
        std::vector<std::uint32_t> palette{};
        QString tooltip{};
        ViewerRecentColors* recent = nullptr;
        std::function<void(std::uint32_t)> onChanged{};
        std::optional<QString> menuTitle{};
        std::optional<QString> clearLabel{};
        std::function<void()> onClear{};
        // Asked as the advanced picker opens, for the test its answer must still pass when it
        // comes back (the same element selected); without it the answer always applies.
        std::function<std::function<bool()>()> targetCheck{};
    };

    // `owner` outlives this field (the field is rebuilt with every state): it parents the
    // menu, and the picker's answer is applied only while it is still on screen.
    ViewerToolbarColorField(Setup setup, ViewerColorPicker& picker, QWidget* owner, QWidget* parent = nullptr);

    ViewerToolbarColorDropdown* dropdown() const { return _dropdown; }
    // The menu that is open now, if any.
    ViewerToolbarColorMenuPanel* menu() const { return _menu; }
    void openMenu();

    // The advanced picker for any colour control: start at `start`, remember the answer in
    // `recent`, then hand it on. Nothing happens when `owner` is gone or hidden by then, or
    // when `stillApplies` (if given) answers false: the picker waits for the user while the
    // editor goes on, and a colour is for what was selected when it was asked for.
    static QCoro::Task<> pickCustom(ViewerColorPicker& picker, QPointer<QWidget> owner, std::uint32_t start,
                                    QString heading, ViewerRecentColors* recent,
                                    std::function<void(std::uint32_t)> onChanged,
                                    std::function<bool()> stillApplies = {});

private:
    Setup _setup;
    ViewerColorPicker& _picker;
    QPointer<QWidget> _owner;
    ViewerToolbarColorDropdown* _dropdown;
    QPointer<ViewerToolbarColorMenuPanel> _menu;
};

}  // namespace zentrova
