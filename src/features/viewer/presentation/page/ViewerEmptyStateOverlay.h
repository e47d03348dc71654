#pragma once

#include <QWidget>

namespace zentrova {

// Over an empty canvas: says what to do first. Every pointer event passes through it.
class ViewerEmptyStateOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ViewerEmptyStateOverlay(QWidget* parent = nullptr);
    static QString message() { return QStringLiteral("Selecciona una carpeta y abre una miniatura para editar"); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zentrova
