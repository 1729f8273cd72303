#include "presentation/widgets/composer/composer_text_styler.h"

#include "presentation/widgets/composer/message_composer_model.h"

#include <QFontDatabase>
#include <QTextDocument>

namespace vintorra {

ComposerHighlighter::ComposerHighlighter(QTextDocument *document, MessageComposerModel *composer)
    : QSyntaxHighlighter(document), m_composer(composer) {}

void ComposerHighlighter::scheduleRehighlight() {
    if (m_scheduled) return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            rehighlight();
        },
        Qt::QueuedConnection);
}

void ComposerHighlighter::setStyle(const Style &style) {
    m_style = style;
    rehighlight();
}

void ComposerHighlighter::highlightBlock(const QString &text) {
    // The block state carries the run of numbered lines down the field, so a change above renumbers
    // (and draws again) the lines below it.
    int run = qMax(0, previousBlockState());
    const std::optional<ShownPrefix> shown = RichTextEditingController::shownLinePrefix(text, run);
    setCurrentBlockState(run);
    if (!m_composer || text.isEmpty()) return;
    const RichTextEditingController &c = *m_composer->controller();
    const int position = currentBlock().position();
    // Between the field's edit and the composer hearing of it the masks describe the old text; the
    // composer's change draws again right after.
    const bool current = c.text().size() == document()->characterCount() - 1;
    const QList<quint8> masks = current ? c.formats() : QList<quint8>();
    const QList<BlockDecor> decor = RichTextEditingController::lineDecorations(text);
    QList<bool> mention(text.size(), false);
    if (current)
        for (const auto &[start, end] : m_composer->mentionSpans())
            for (int i = qMax(start, position); i < qMin(end, position + int(text.size())); ++i) mention[i - position] = true;

    const auto maskAt = [&](int i) { return position + i < masks.size() ? int(masks.at(position + i)) : 0; };
    const auto formatFor = [&](int mask, BlockDecor d, bool isMention) {
        QTextCharFormat f;
        if (mask & textformat::code) {
            f.setFontFamilies(m_style.monoFamilies);
            f.setBackground(m_style.codeBackground);
        } else {
            if (mask & textformat::bold) f.setFontWeight(QFont::Bold);
            if (mask & textformat::italic) f.setFontItalic(true);
            if (mask & textformat::strikethrough) f.setFontStrikeOut(true);
        }
        switch (d) {
        case BlockDecor::none: break;
        case BlockDecor::quotePrefix:
        case BlockDecor::bulletPrefix:
        case BlockDecor::numberPrefix:
        case BlockDecor::linkSyntax: f.setForeground(m_style.muted); break;
        case BlockDecor::quoteText: f.setFontItalic(true); break;
        case BlockDecor::fence:
            f.setFontFamilies(m_style.monoFamilies);
            f.setForeground(m_style.muted);
            break;
        case BlockDecor::linkText:
            f.setForeground(m_style.link);
            f.setFontUnderline(true);
            break;
        }
        if (isMention) {
            f.setForeground(m_style.mention);
            f.setFontWeight(QFont::DemiBold);
        }
        return f;
    };
    for (int i = 0; i < text.size();) {
        int j = i + 1;
        while (j < text.size() && maskAt(j) == maskAt(i) && decor.at(j) == decor.at(i) && mention.at(j) == mention.at(i)) ++j;
        if (maskAt(i) || decor.at(i) != BlockDecor::none || mention.at(i)) setFormat(i, j - i, formatFor(maskAt(i), decor.at(i), mention.at(i)));
        i = j;
    }
    // The view draws the shown prefix (`prefixLabels`) over the typed one, which is kept but unseen.
    if (shown) {
        QTextCharFormat hidden = format(shown->position);
        hidden.setForeground(Qt::transparent);
        setFormat(shown->position, shown->length, hidden);
    }
}

ComposerTextStyler::~ComposerTextStyler() { delete m_highlighter; }

void ComposerTextStyler::setDocument(QQuickTextDocument *document) {
    if (m_document == document) return;
    m_document = document;
    rebuild();
    Q_EMIT changed();
}

void ComposerTextStyler::setComposer(MessageComposerModel *composer) {
    if (m_composer == composer) return;
    m_composer = composer;
    rebuild();
    Q_EMIT changed();
}

void ComposerTextStyler::setMutedColor(const QColor &c) {
    m_mutedColor = c;
    applyStyle();
    Q_EMIT changed();
}
void ComposerTextStyler::setLinkColor(const QColor &c) {
    m_linkColor = c;
    applyStyle();
    Q_EMIT changed();
}
void ComposerTextStyler::setCodeBackground(const QColor &c) {
    m_codeBackground = c;
    applyStyle();
    Q_EMIT changed();
}

void ComposerTextStyler::rebuild() {
    disconnect(m_formatsConnection);
    disconnect(m_textConnection);
    delete m_highlighter;
    updatePrefixLabels();
    if (!m_document || !m_composer || !m_document->textDocument()) return;
    m_textConnection =
        connect(m_composer->controller(), &RichTextEditingController::textChanged, this, &ComposerTextStyler::updatePrefixLabels);
    m_highlighter = new ComposerHighlighter(m_document->textDocument(), m_composer);
    applyStyle();
    // Formats change without the text (a toggle) and the text reaches the composer after the
    // document: either way the whole field is drawn again, once the current change has settled.
    // Drawing reports a change of the document, which the field passes on as a change of its text:
    // drawn at once, while the composer is ahead of the field (a draft or an edit being loaded),
    // that report would carry the field's old text back into the composer.
    m_formatsConnection = connect(m_composer->controller(), &RichTextEditingController::formatsChanged, m_highlighter,
                                  [h = m_highlighter] { h->scheduleRehighlight(); });
}

void ComposerTextStyler::updatePrefixLabels() {
    QVariantList labels;
    if (m_composer)
        for (const ShownPrefix &p : RichTextEditingController::shownPrefixes(m_composer->controller()->text()))
            labels.append(QVariantMap{{"position", p.position}, {"text", p.shown}});
    if (labels == m_prefixLabels) return;
    m_prefixLabels = labels;
    Q_EMIT prefixLabelsChanged();
}

void ComposerTextStyler::applyStyle() {
    if (!m_highlighter) return;
    ComposerHighlighter::Style style;
    style.muted = m_mutedColor;
    style.link = m_linkColor;
    style.codeBackground = m_codeBackground;
    // The machine's own fixed-pitch font first, where none of the named ones is installed.
    style.monoFamilies.prepend(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    m_highlighter->setStyle(style);
}

} // namespace vintorra
