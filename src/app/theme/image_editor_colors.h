#pragma once

#include <QColor>
#include <QObject>

namespace vintorra {

// The picture editor's own colours: it is dark in both themes, so the picture stands out and the
// chosen ink reads the same whatever the theme. Views read them as `Theme.imageEditor`.
struct ImageEditorColors {
    Q_GADGET
    Q_PROPERTY(QColor page MEMBER page)
    Q_PROPERTY(QColor bar MEMBER bar)
    Q_PROPERTY(QColor toolBar MEMBER toolBar)
    Q_PROPERTY(QColor toolHover MEMBER toolHover)
    Q_PROPERTY(QColor field MEMBER field)
    Q_PROPERTY(QColor ink MEMBER ink)
    Q_PROPERTY(QColor toolLabel MEMBER toolLabel)
    Q_PROPERTY(QColor caption MEMBER caption)
    Q_PROPERTY(QColor hint MEMBER hint)
    Q_PROPERTY(QColor swatchBorder MEMBER swatchBorder)
public:
    QColor page{0x121417U};         // behind the picture
    QColor bar{0x202327U};          // the top bar and the tool options
    QColor toolBar{0x181A1DU};      // the row of the four tools
    QColor toolHover{0x2E3238U};    // a tool under the pointer
    QColor field{0x2A2D32U};        // the text tool's input
    QColor ink{0xE6E8EBU};          // titles and icons on the bars
    QColor toolLabel{0xC9CDD2U};    // a tool's name
    QColor caption{0x9AA0A6U};      // captions of the options
    QColor hint{0x80868BU};         // placeholder text
    QColor swatchBorder{0x5F6368U}; // the ring of a colour swatch not chosen

    bool operator==(const ImageEditorColors &other) const = default;
};

} // namespace vintorra
