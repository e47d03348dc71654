#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

class QWidget;

namespace zentrova {

// The advanced colour choice behind "Personalizar". It always answers a colour: the one
// confirmed, or the starting colour when the user cancels. Behind an interface so that the
// toolbar can be driven without a modal window.
class ViewerColorPicker {
public:
    virtual ~ViewerColorPicker() = default;
    virtual QCoro::Task<std::uint32_t> pick(QWidget* parent, std::uint32_t initial, QString heading,
                                            std::vector<std::uint32_t> recent) = 0;
};

}  // namespace zentrova
