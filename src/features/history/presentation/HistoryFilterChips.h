#pragma once

#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPushButton;

namespace zentrova {

// The row of filter chips above the grid, 60 units high and scrolling sideways: "Todos",
// then one chip per project of the captures shown, in order of first appearance. Choosing a
// chip asks for its filter; unchoosing a project's chip asks for none; unchoosing "Todos"
// asks for nothing.
class HistoryFilterChips : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    using Choose = std::function<void(std::optional<QString>)>;
    HistoryFilterChips(const QStringList& projects, const std::optional<QString>& filter, Choose choose,
                       QWidget* parent = nullptr);

    // The chips, "Todos" first.
    QList<QPushButton*> chips() const { return _chips; }

private:
    QPushButton* _addChip(const QString& label, bool selected);

    Choose _choose;
    QList<QPushButton*> _chips;
};

}  // namespace zentrova
