#pragma once

#include "presentation/widgets/composer/message_composer_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>

namespace vintorra {


// Draws the composer's formats in its text field: each character's bold, italic, strikethrough and
// code, the muted block syntax (quote and list prefixes, fences, link syntax), link texts and the
// recorded mentions. It only lays formats over the document, never touching its text, so an input
// method's composition (which Qt keeps apart from the text) goes on undisturbed.
class ComposerHighlighter : public QSyntaxHighlighter {
public:
    struct Style {
        QColor muted{0x80, 0x80, 0x80};
        QColor link{0x17, 0x74, 0x7C};
        QColor mention{0x2B, 0xA9, 0xB3};
        QColor codeBackground{0, 0, 0, 20};
        QStringList monoFamilies{QStringLiteral("SF Mono"), QStringLiteral("Consolas"), QStringLiteral("Courier New"),
                                 QStringLiteral("monospace")};
    };

    ComposerHighlighter(QTextDocument *document, MessageComposerModel *composer);
    void setStyle(const Style &style);
    // Draws the whole field again on a later turn of the event loop (once for many requests).
    void scheduleRehighlight();

protected:
    void highlightBlock(const QString &text) override;

private:
    QPointer<MessageComposerModel> m_composer;
    Style m_style;
    bool m_scheduled = false;
};

// The view's handle: give it the field's document and the composer.
class ComposerTextStyler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(vintorra::MessageComposerModel *composer READ composer WRITE setComposer NOTIFY changed)
    Q_PROPERTY(QColor mutedColor MEMBER m_mutedColor WRITE setMutedColor NOTIFY changed)
    Q_PROPERTY(QColor linkColor MEMBER m_linkColor WRITE setLinkColor NOTIFY changed)
    Q_PROPERTY(QColor codeBackground MEMBER m_codeBackground WRITE setCodeBackground NOTIFY changed)
    // The list prefixes drawn other than typed ("•" for "-", numbers in order), each {position,
    // text}: the view draws them over the field at the offset's place, the typed ones are unseen.
    Q_PROPERTY(QVariantList prefixLabels READ prefixLabels NOTIFY prefixLabelsChanged)
public:
    using QObject::QObject;
    ~ComposerTextStyler() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    MessageComposerModel *composer() const { return m_composer; }
    void setComposer(MessageComposerModel *composer);
    void setMutedColor(const QColor &c);
    void setLinkColor(const QColor &c);
    void setCodeBackground(const QColor &c);
    QVariantList prefixLabels() const { return m_prefixLabels; }

Q_SIGNALS:
    void changed();
    void prefixLabelsChanged();

private:
    void rebuild();
    void applyStyle();
    void updatePrefixLabels();

    QPointer<QQuickTextDocument> m_document;
    QPointer<MessageComposerModel> m_composer;
    QPointer<ComposerHighlighter> m_highlighter;
    QMetaObject::Connection m_formatsConnection;
    QMetaObject::Connection m_textConnection;
    QVariantList m_prefixLabels;
    QColor m_mutedColor{0x80, 0x80, 0x80};
    QColor m_linkColor{0x17, 0x74, 0x7C};
    QColor m_codeBackground{0, 0, 0, 20};
};

} // namespace vintorra
