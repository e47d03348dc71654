#pragma once

#include "features/viewer/presentation/toolbar/ViewerColorPicker.h"

#include <QDialog>

class QColorDialog;
class QLineEdit;

namespace zentrova {

// The advanced colour choice: a heading, a colour wheel under "Rueda" with an entry for a
// written colour (#RRGGBB or #AARRGGBB), the field's recent colours under "Recientes",
// "Cancelar" and "Aplicar". Enter in the entry applies.
class ViewerColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    ViewerColorPickerDialog(QWidget* parent, std::uint32_t initial, const QString& heading,
                            const std::vector<std::uint32_t>& recent);

    std::uint32_t currentColor() const;
    void setCurrentColor(std::uint32_t argb);

private:
    QColorDialog* _wheel;
    QLineEdit* _entry;
};

// Opens the dialog window-modal without blocking the event loop.
class SystemViewerColorPicker : public ViewerColorPicker {
public:
    QCoro::Task<std::uint32_t> pick(QWidget* parent, std::uint32_t initial, QString heading,
                                    std::vector<std::uint32_t> recent) override;
};

}  // namespace zentrova
