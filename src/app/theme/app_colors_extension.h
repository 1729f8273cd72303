#pragma once

#include <QColor>
#include <QObject>

namespace vintorra {

// The application's own colour roles beside the standard colour scheme: code, quotes, links,
// muted text and subtle backgrounds. One set per theme; views read it as `Theme.appColors`.
struct AppColorsExtension {
    Q_GADGET
    Q_PROPERTY(QColor inlineCodeBackground MEMBER inlineCodeBackground)
    Q_PROPERTY(QColor codeBlockBackground MEMBER codeBlockBackground)
    Q_PROPERTY(QColor inlineCodeText MEMBER inlineCodeText)
    Q_PROPERTY(QColor blockquoteBorder MEMBER blockquoteBorder)
    Q_PROPERTY(QColor blockquoteBackground MEMBER blockquoteBackground)
    Q_PROPERTY(QColor linkText MEMBER linkText)
    Q_PROPERTY(QColor accentBackground MEMBER accentBackground)
    Q_PROPERTY(QColor mutedText MEMBER mutedText)
    Q_PROPERTY(QColor secondaryBackground MEMBER secondaryBackground)
    Q_PROPERTY(QColor inactiveFill MEMBER inactiveFill)
public:
    QColor inlineCodeBackground;
    QColor codeBlockBackground;
    QColor inlineCodeText;
    QColor blockquoteBorder;
    QColor blockquoteBackground;
    QColor linkText;
    QColor accentBackground;
    QColor mutedText;
    QColor secondaryBackground;
    QColor inactiveFill;

    static AppColorsExtension light();
    static AppColorsExtension dark();

    // Every role interpolated linearly per channel; t = 0 gives this set, t = 1 gives `other`.
    AppColorsExtension lerp(const AppColorsExtension &other, double t) const;

    bool operator==(const AppColorsExtension &other) const = default;
};

} // namespace vintorra
