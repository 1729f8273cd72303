#pragma once

#include <QColor>
#include <QObject>

namespace vintorra {

// One text style of the theme. Sizes in logical pixels, weight on the 100-900 scale, line height
// as a multiple of the size. `hasColor` false means the text takes the colour of its context
// (a button's foreground, for example).
struct TextStyle {
    Q_GADGET
    Q_PROPERTY(int pixelSize MEMBER pixelSize)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(double lineHeight MEMBER lineHeight)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool hasColor MEMBER hasColor)
public:
    int pixelSize = 14;
    int weight = 400;
    double lineHeight = 1.4;
    QColor color;
    bool hasColor = true;

    bool operator==(const TextStyle &other) const = default;
};

} // namespace vintorra
