#pragma once

#include "features/video/presentation/VideoTargetChoice.h"
#include "platform/Displays.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace zentrova {

class VideoTargetOptionTile;

// The floating window stretched over the whole desktop to ask what to record: the desktop
// dimmed, and a card over the anchor display with the choices. A right click anywhere, or
// "Cancelar", cancels.
class VideoTargetSelectionSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinCardWidth = 320;
    static constexpr double kMaxCardWidth = 460;

    explicit VideoTargetSelectionSurface(QWidget* parent = nullptr);

    // Starts a new choice. `anchor` is the usable area of the anchor display, relative to this
    // widget's top-left.
    void setOptions(const std::vector<platform::DisplayInfo>& displays, const QRectF& anchor);

    // Where the card goes for an anchor and the card's height.
    static QRectF cardRect(const QRectF& anchor, double cardHeight);
    // The tile's words for a display: "W x H · Próximamente", in the display's own pixels.
    static QString displaySubtitle(const platform::DisplayInfo& display);

    QRect cardGeometry() const;
    const QList<VideoTargetOptionTile*>& tiles() const { return _tiles; }
    QPushButton* cancelButton() const { return _cancel; }

Q_SIGNALS:
    // Once for every setOptions: the choice, or none when cancelled.
    void chosen(std::optional<VideoTargetChoice> choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _finish(std::optional<VideoTargetChoice> choice);
    void _placeCard();

    QWidget* _card;
    QVBoxLayout* _tileColumn;
    QPushButton* _cancel;
    QList<VideoTargetOptionTile*> _tiles;
    QRectF _anchor;
    bool _finished = true;
};

}  // namespace zentrova
