#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace zentrova {

// Builds one section of the editor page and keeps a failure in it from taking the rest of
// the page down: the section shows "Error en <id>" with a button to build it again.
class ViewerSectionBoundary : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    ViewerSectionBoundary(QString sectionId, Builder builder, std::optional<double> fallbackHeight,
                          QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    const std::optional<QString>& failure() const { return _failure; }
    void retry();

private:
    void _build();
    QWidget* _buildFallback();

    QString _sectionId;
    Builder _builder;
    std::optional<double> _fallbackHeight;
    std::optional<QString> _failure;
    QWidget* _content = nullptr;
    QStackedLayout* _layout;
};

}  // namespace zentrova
