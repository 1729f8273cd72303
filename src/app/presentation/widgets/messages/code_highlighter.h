#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QSyntaxHighlighter>
#include <qqmlintegration.h>

namespace vintorra {

namespace codehighlight {

enum class TokenKind { Keyword, String, Comment, Number };

struct Token {
    int start = 0;
    int length = 0;
    TokenKind kind = TokenKind::Keyword;

    bool operator==(const Token &) const = default;
};

// What one line carries over to the next: inside nothing, a block comment or a string that spans
// lines (Python's triple quotes, JavaScript's template strings, Go's raw strings).
enum LineState : int { Plain = 0, InBlockComment = 1, InLongString = 2 };

struct LineTokens {
    QList<Token> tokens;
    int endState = Plain;
};

// Whether a code block's language word names one of the languages below (case-insensitive, with
// their usual short names: "py", "js", "ts", "sh", "c++" …).
bool knowsLanguage(const QString &language);

// The keywords, strings, comments and numbers of one line of code in `language`, given the state the
// line before ended in; nothing for a language not known. The index of a multi-line string's
// opening delimiter rides in the state's high bits, so the string closes on the same one.
LineTokens highlightLine(const QString &language, const QString &line, int startState);

} // namespace codehighlight

// Colours the code of a block whose fence names a language (`CodeHighlighter` in QML), over the
// code view's document. A language not known leaves the text as it is.
class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ quickDocument WRITE setQuickDocument NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QColor keywordColor MEMBER m_keywordColor WRITE setKeywordColor NOTIFY changed)
    Q_PROPERTY(QColor stringColor MEMBER m_stringColor WRITE setStringColor NOTIFY changed)
    Q_PROPERTY(QColor commentColor MEMBER m_commentColor WRITE setCommentColor NOTIFY changed)
    Q_PROPERTY(QColor numberColor MEMBER m_numberColor WRITE setNumberColor NOTIFY changed)

public:
    explicit CodeHighlighter(QObject *parent = nullptr);

    QQuickTextDocument *quickDocument() const { return m_quickDocument; }
    void setQuickDocument(QQuickTextDocument *document);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    void setKeywordColor(const QColor &color) { setColour(m_keywordColor, color); }
    void setStringColor(const QColor &color) { setColour(m_stringColor, color); }
    void setCommentColor(const QColor &color) { setColour(m_commentColor, color); }
    void setNumberColor(const QColor &color) { setColour(m_numberColor, color); }

signals:
    void changed();

protected:
    void highlightBlock(const QString &text) override;

private:
    void setColour(QColor &field, const QColor &color);
    void refresh();

    QPointer<QQuickTextDocument> m_quickDocument;
    QString m_language;
    QColor m_keywordColor;
    QColor m_stringColor;
    QColor m_commentColor;
    QColor m_numberColor;
};

} // namespace vintorra
