#pragma once

#include "theme/app_colors_extension.h"
#include "theme/color_scheme.h"
#include "theme/component_colors.h"
#include "theme/image_editor_colors.h"
#include "theme/text_style.h"

#include <QColor>
#include <QObject>
#include <QStringList>

namespace vintorra {

enum class ThemeMode;

// The two visual themes of the client and the one in use. Views read every colour and text style
// from here (`Theme` in QML). `progress` runs from 0 (light) to 1 (dark); the root view animates
// it over 200 ms when the effective brightness changes, and every colour set in between is the
// linear interpolation of the two themes.
class AppTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(vintorra::ColorScheme scheme READ scheme NOTIFY changed)
    Q_PROPERTY(vintorra::ComponentColors components READ components NOTIFY changed)
    Q_PROPERTY(vintorra::AppColorsExtension appColors READ appColors NOTIFY changed)
    Q_PROPERTY(QColor hoverOverlay READ hoverOverlay NOTIFY changed)
    Q_PROPERTY(QColor selectedOverlay READ selectedOverlay NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle displayLarge READ displayLarge NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle displayMedium READ displayMedium NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle displaySmall READ displaySmall NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle bodyLarge READ bodyLarge NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle bodyMedium READ bodyMedium NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle bodySmall READ bodySmall NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle labelLarge READ labelLarge NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle labelMedium READ labelMedium NOTIFY changed)
    Q_PROPERTY(vintorra::TextStyle labelSmall READ labelSmall NOTIFY changed)
    // The system's text size, kept within 1.0 … 1.3: text styles and `sp` sizes grow with it, the
    // rest of the layout does not.
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor deepAccent READ deepAccent CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor online READ online CONSTANT)
    Q_PROPERTY(QColor mentionBadge READ mentionBadge CONSTANT)
    Q_PROPERTY(QColor unreadBadge READ unreadBadge CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor onSuccess READ onSuccess CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor messageTime READ messageTime CONSTANT)
    Q_PROPERTY(QColor menuDivider READ menuDivider CONSTANT)
    Q_PROPERTY(QColor noticeCard READ noticeCard CONSTANT)
    Q_PROPERTY(QColor highlightedCodeText READ highlightedCodeText CONSTANT)
    Q_PROPERTY(QColor highlightedCodeBackground READ highlightedCodeBackground CONSTANT)
    Q_PROPERTY(QColor codeKeyword READ codeKeyword CONSTANT)
    Q_PROPERTY(QColor codeString READ codeString CONSTANT)
    Q_PROPERTY(QColor codeComment READ codeComment CONSTANT)
    Q_PROPERTY(QColor codeNumber READ codeNumber CONSTANT)
    Q_PROPERTY(QColor mediaBackdrop READ mediaBackdrop CONSTANT)
    Q_PROPERTY(QColor onMedia READ onMedia CONSTANT)
    Q_PROPERTY(vintorra::ImageEditorColors imageEditor READ imageEditor CONSTANT)
    // The machine's own fixed-pitch family: a generic "monospace" is no family on Windows, and
    // where fontconfig has no alias for it the text fell back to a serif face.
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)

public:
    // Not default-constructible on purpose: QML takes the registry's object (presentation's
    // theme_value_types.h).
    explicit AppTheme(QObject *parent);

    // Whether a theme mode shows the dark theme, given the system's preference.
    static bool isDarkFor(ThemeMode mode, bool systemPrefersDark);
    // The typefaces, in order of preference. The designed face is not shipped; Inter Display and
    // Noto Sans carry Cyrillic, Noto Color Emoji the emoji.
    static QStringList fontFamilies();

    // The system's text size factor as a layout factor: below 1.0 (or unreadable) gives 1.0, above
    // 1.3 gives 1.3, so a small system setting never shrinks the views and a large one never breaks
    // their layout.
    static double clampTextScale(double systemFactor);

    void setThemeMode(ThemeMode mode);
    void setSystemTextScale(double systemFactor);
    double textScale() const { return m_textScale; }
    // A text size in logical pixels at the current text scale, for text outside the text styles.
    Q_INVOKABLE int sp(double logicalSize) const { return scaled(logicalSize); }
    void setSystemPrefersDark(bool prefersDark);
    bool dark() const { return m_dark; }

    double progress() const { return m_progress; }
    void setProgress(double progress);
    // Jumps to the end of a running transition (used at start, before the first frame).
    Q_INVOKABLE void settle() { setProgress(m_dark ? 1.0 : 0.0); }

    const ColorScheme &scheme() const { return m_scheme; }
    const ComponentColors &components() const { return m_components; }
    const AppColorsExtension &appColors() const { return m_appColors; }
    QColor hoverOverlay() const;
    QString monoFamily() const;
    QColor selectedOverlay() const;

    TextStyle displayLarge() const { return style(24, 700, 1.2, m_scheme.onSurface); }
    TextStyle displayMedium() const { return style(20, 700, 1.2, m_scheme.onSurface); }
    TextStyle displaySmall() const { return style(16, 600, 1.3, m_scheme.onSurface); }
    TextStyle bodyLarge() const { return style(14, 400, 1.4, m_scheme.onSurface); }
    TextStyle bodyMedium() const { return style(14, 400, 1.4, m_scheme.onSurfaceVariant); }
    TextStyle bodySmall() const { return style(12, 400, 1.3, m_appColors.mutedText); }
    TextStyle labelLarge() const { return inheritedStyle(14, 600, 1.2); }
    TextStyle labelMedium() const { return inheritedStyle(12, 600, 1.2); }
    TextStyle labelSmall() const { return style(11, 700, 1.0, QColor(Qt::white)); }

    static QColor accent() { return QColor(0x2BA9B3); }
    static QColor deepAccent() { return QColor(0x1A7F87); }
    static QColor success() { return QColor(0x57F287); }
    static QColor warning() { return QColor(0xFAA61A); }
    static QColor danger() { return QColor(0xED4245); }

    // More colours that mean the same in both themes (the neutral ones come from the sets above).
    static QColor online() { return QColor(0x43B581); }       // presence, voice activity
    static QColor mentionBadge() { return QColor(0x5865F2); } // counters with a mention in them
    static QColor unreadBadge() { return QColor(0x3AB8A0); }  // counters of unread messages only
    // Text and icons on the colours above and on other coloured fills (avatars, tag swatches).
    static QColor onAccent() { return QColor(Qt::white); }
    // The success green is light: white on it cannot be read, so its buttons take a dark green.
    static QColor onSuccess() { return QColor(0x0B3B1E); }
    static QColor grey() { return QColor(0x6D6F78); }         // quiet text that does not follow the theme
    static QColor messageTime() { return QColor(0x6B6D72); }
    static QColor menuDivider() { return QColor(0xE3E5E8); }
    static QColor noticeCard() { return QColor(0x2B2D31); }   // a titled notice's card
    // Code in a named language keeps the highlighter's light look in both themes.
    static QColor highlightedCodeText() { return QColor(0x333333); }
    static QColor highlightedCodeBackground() { return QColor(0xF8F8F8); }
    static QColor codeKeyword() { return QColor(0xD73A49); }
    static QColor codeString() { return QColor(0x032F62); }
    static QColor codeComment() { return QColor(0x6A737D); }
    static QColor codeNumber() { return QColor(0x005CC5); }
    // Pictures and video are shown on black with white controls in both themes; scrims over a
    // picture are the backdrop at an opacity.
    static QColor mediaBackdrop() { return QColor(Qt::black); }
    static QColor onMedia() { return QColor(Qt::white); }
    static ImageEditorColors imageEditor() { return {}; }

signals:
    void changed();
    // The effective brightness changed; the root view starts the transition.
    void darkChanged();

private:
    int scaled(double logicalSize) const;
    TextStyle style(int size, int weight, double height, QColor color) const {
        return TextStyle{scaled(size), weight, height, std::move(color), true};
    }
    TextStyle inheritedStyle(int size, int weight, double height) const {
        return TextStyle{scaled(size), weight, height, {}, false};
    }
    void updateDark();
    void recompute();

    ThemeMode m_mode;
    bool m_systemPrefersDark = false;
    bool m_dark = false;
    double m_progress = 0.0;
    double m_textScale = 1.0;
    ColorScheme m_scheme;
    ComponentColors m_components;
    AppColorsExtension m_appColors;
};

} // namespace vintorra
