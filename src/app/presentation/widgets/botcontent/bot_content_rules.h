#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <qqmlintegration.h>

#include <functional>

namespace vintorra {

// The bot content rules as QML reads them (`BotContentRules`): a bot's CommonMark as the segments
// the message body view draws, and the one door through which a link of bot content opens.
class BotContentRules : public QObject {
    Q_OBJECT
    QML_SINGLETON
    QML_ELEMENT
public:
    using QObject::QObject;
    using Opener = std::function<bool(const QUrl &)>;

    // The segments of `MessageContent` ({kind: "inline" | "quote" | "code", html, emoji, code,
    // language}) in the theme's colours; every piece of the text is escaped.
    Q_INVOKABLE QVariantList segments(const QString &commonMark, const QColor &codeBackground, const QColor &inlineCode,
                                      const QColor &link, double baseFontSize) const;
    // Opens an http or https address in the system's handler; anything else is ignored (false). A
    // failure of the handler is not reported.
    Q_INVOKABLE bool openLink(const QString &address) const;

    // Where links go (the system's handler unless replaced, as tests do); returns the one it replaced.
    static Opener setOpener(Opener opener);
};

} // namespace vintorra
