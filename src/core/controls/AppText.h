#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

#include "core/controls/AppTextTheme.h"

namespace zentrova {

enum class AppTextOverflow { clip, ellipsis };

struct AppTextOptions {
    std::optional<QColor> color;
    std::optional<Qt::Alignment> alignment;
    std::optional<int> maxLines;
    AppTextOverflow overflow = AppTextOverflow::clip;
    std::optional<QFont::Weight> weight;

    AppTextOptions withColor(const QColor& value) const { return with(&AppTextOptions::color, value); }
    AppTextOptions withAlignment(Qt::Alignment value) const { return with(&AppTextOptions::alignment, value); }
    AppTextOptions withMaxLines(int value, AppTextOverflow how = AppTextOverflow::ellipsis) const {
        AppTextOptions copy = with(&AppTextOptions::maxLines, value);
        copy.overflow = how;
        return copy;
    }
    AppTextOptions withWeight(QFont::Weight value) const { return with(&AppTextOptions::weight, value); }

private:
    template <typename T, typename V>
    AppTextOptions with(std::optional<T> AppTextOptions::*member, const V& value) const {
        AppTextOptions copy = *this;
        copy.*member = T(value);
        return copy;
    }
};

// A text in one of the theme's styles, wrapped at word boundaries; the colour and weight given
// are put over the style's, its size is always the style's.
class AppText : public QWidget {
    Q_OBJECT
public:
    AppText(const QString& text, TextVariant variant = TextVariant::bodyMedium, AppTextOptions options = {},
            QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    TextVariant variant() const { return _variant; }
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        qreal top;
    };
    // The lines the text takes at a width, at most maxLines of them; the last one ends in an
    // ellipsis when text was left out and the options ask for one.
    QList<Line> _layoutLines(qreal width) const;

    QString _text;
    TextVariant _variant;
    AppTextOptions _options;
};

}  // namespace zentrova
