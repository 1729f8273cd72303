#pragma once

#include <QColor>
#include <QObject>

namespace vintorra {

// Colours of the shared components (page, app bar, cards, buttons, inputs, toggles, menus) and of
// the few views that need a neutral colour of their own in each theme.
struct ComponentColors {
    Q_GADGET
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground)
    Q_PROPERTY(QColor cardColor MEMBER cardColor)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder)
    Q_PROPERTY(QColor filledButtonBackground MEMBER filledButtonBackground)
    Q_PROPERTY(QColor filledButtonForeground MEMBER filledButtonForeground)
    Q_PROPERTY(QColor textButtonForeground MEMBER textButtonForeground)
    Q_PROPERTY(QColor inputFill MEMBER inputFill)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder)
    Q_PROPERTY(QColor inputFocusedBorder MEMBER inputFocusedBorder)
    Q_PROPERTY(QColor inputErrorBorder MEMBER inputErrorBorder)
    Q_PROPERTY(QColor inputHint MEMBER inputHint)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor checkboxFill MEMBER checkboxFill)
    Q_PROPERTY(QColor switchThumb MEMBER switchThumb)
    Q_PROPERTY(QColor switchTrack MEMBER switchTrack)
    Q_PROPERTY(QColor icon MEMBER icon)
    Q_PROPERTY(QColor popupMenuBackground MEMBER popupMenuBackground)
    Q_PROPERTY(QColor dialogBackground MEMBER dialogBackground)
    Q_PROPERTY(QColor bottomSheetBackground MEMBER bottomSheetBackground)
    Q_PROPERTY(QColor hairline MEMBER hairline)
    Q_PROPERTY(QColor menuPanelBackground MEMBER menuPanelBackground)
    Q_PROPERTY(QColor hoverToolbarBorder MEMBER hoverToolbarBorder)
    Q_PROPERTY(QColor mediaTileBorder MEMBER mediaTileBorder)
    Q_PROPERTY(QColor pickerShadow MEMBER pickerShadow)
    Q_PROPERTY(QColor threadPanelBackground MEMBER threadPanelBackground)
    Q_PROPERTY(QColor threadRootTint MEMBER threadRootTint)
    Q_PROPERTY(QColor dateSeparatorText MEMBER dateSeparatorText)
public:
    QColor pageBackground;
    QColor appBarBackground;
    QColor appBarForeground;
    QColor cardColor;
    QColor cardBorder;
    QColor filledButtonBackground;
    QColor filledButtonForeground;
    QColor textButtonForeground;
    QColor inputFill;
    QColor inputBorder;
    QColor inputFocusedBorder;
    QColor inputErrorBorder;
    QColor inputHint;
    QColor divider;
    QColor checkboxFill;
    QColor switchThumb;
    QColor switchTrack;
    QColor icon;
    QColor popupMenuBackground;
    QColor dialogBackground;
    QColor bottomSheetBackground;
    // Lines and panels of particular views, translucent where what lies beneath shows through.
    QColor hairline;              // 1-pixel separators: menu border, date and thread separators
    QColor menuPanelBackground;   // the message menu
    QColor hoverToolbarBorder;    // the message hover toolbar
    QColor mediaTileBorder;       // the edge of a picture in the timeline
    QColor pickerShadow;          // the slash-command picker's drop shadow
    QColor threadPanelBackground; // the thread side panel
    QColor threadRootTint;        // the thread's root message
    QColor dateSeparatorText;

    static ComponentColors light();
    static ComponentColors dark();
    ComponentColors lerp(const ComponentColors &other, double t) const;

    bool operator==(const ComponentColors &other) const = default;
};

} // namespace vintorra
