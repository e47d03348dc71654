#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace zentrova {

enum class _RecentStripProjectAction { replace, remove };

// One project folder of the strip: a click shows its captures; "⋯" or a right click offers
// to change or remove the folder.
class RecentStripProjectSlotControl : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> select, replace, remove;
    };
    RecentStripProjectSlotControl(std::optional<ProjectEntity> project, bool active, Actions actions,
                                  QWidget* parent = nullptr);

    static QString displayName(const ProjectEntity& project);
    bool isActive() const { return _active; }
    const std::optional<ProjectEntity>& project() const { return _project; }
    // The options menu, built when it is opened.
    QMenu* buildMenu();
    void runMenuAction(_RecentStripProjectAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _openMenuAt(QPoint globalPosition);
    void _updateOptionsVisibility();

    std::optional<ProjectEntity> _project;
    bool _active;
    Actions _actions;
    bool _hovered = false;
    QToolButton* _options = nullptr;
    QGraphicsOpacityEffect* _optionsOpacity = nullptr;
    QPropertyAnimation* _optionsFade = nullptr;
};

}  // namespace zentrova
