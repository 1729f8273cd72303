#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

class QQuickItem;
class QQuickTextDocument;

namespace vintorra {

// The body's text rules as QML reads them (`MessageTextRules`), over a body view's document.
class MessageTextRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Draws the emoji of a body's text view (a TextEdit) over their places (`EmojiLayer`); the view
    // asks each time its text is set.
    Q_INVOKABLE void showEmoji(QQuickItem *view, const QStringList &emoji) const;
    // The view's text between two positions as plain text, its emoji places as the emoji they show
    // (`messagerichtext::plainText`).
    Q_INVOKABLE QString selection(QQuickTextDocument *document, int start, int end) const;
    // The same put on the clipboard, for the copy key: the view's own copy would give the places'
    // invisible characters instead of the emoji. Nothing when the range is empty.
    Q_INVOKABLE void copySelection(QQuickTextDocument *document, int start, int end) const;
};

} // namespace vintorra
