/*
 * Backs the form that creates an invite link: the setters store choices and typed texts, and
 * create() turns them into one request to the invites provider. All properties share the changed()
 * signal, so each edit makes the view read derived values again. The request runs as a coroutine
 * and ends either in an error text or in a generated link, which is copied at once.
 */
#include "presentation/widgets/invites/invite_link_form_model.h"

#include "core/utils/task.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"
#include "presentation/widgets/invites/invite_link_texts.h"
#include "presentation/widgets/invites/invite_tag_choices.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

qint64 InviteLinkFormValues::lifetime() const {
    // The typed text counts only while customTtl is set: "90" gives 90 minutes, while "abc" or an
    // empty text gives -1, which isValid() refuses.
    return customTtl ? invitelinks::wholeNumberOr(customTtlText) : ttlMinutes;
}

// With the limit off the text is not parsed, so a leftover "abc" in the hidden field cannot block
// creation.
qint64 InviteLinkFormValues::useLimit() const { return limitUses ? invitelinks::wholeNumberOr(limitText) : 0; }

InviteLinkFormModel::InviteLinkFormModel(QObject *parent)
    : InviteLinkFormModel(registeredOrNull<SpaceInvitesProvider>(), registeredOrNull<SpaceTagsProvider>(),
                          registeredOrNull<SnackBarService>(), parent) {}

InviteLinkFormModel::InviteLinkFormModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, SnackBarService *snackBar,
                                         QObject *parent)
    : QObject(parent), m_invites(invites), m_tags(tags), m_snackBar(snackBar) {
    if (m_invites) connect(m_invites, &SpaceInvitesProvider::busyChanged, this, &InviteLinkFormModel::changed);
    if (m_tags) connect(m_tags, &SpaceTagsProvider::tagsChanged, this, &InviteLinkFormModel::changed);
}

QVariantList InviteLinkFormModel::tagChoices() const { return inviteTagChoices(m_tags); }

bool InviteLinkFormModel::busy() const { return m_creating || (m_invites && m_invites->isGenerating()); }

void InviteLinkFormModel::setCustomTtlText(const QString &text) {
    m_values.customTtlText = text;
    Q_EMIT changed();
}

void InviteLinkFormModel::setLimitUses(bool on) {
    m_values.limitUses = on;
    Q_EMIT changed();
}

void InviteLinkFormModel::setLimitText(const QString &text) {
    m_values.limitText = text;
    Q_EMIT changed();
}

void InviteLinkFormModel::chooseTtl(int minutes) {
    m_values.ttlMinutes = minutes;
    // Only the flag is dropped; customTtlText stays, so chooseCustomTtl() brings the typed value
    // back.
    m_values.customTtl = false;
    Q_EMIT changed();
}

void InviteLinkFormModel::chooseCustomTtl() {
    m_values.customTtl = true;
    Q_EMIT changed();
}

void InviteLinkFormModel::setTagChosen(const QString &tagId, bool chosen) {
    // The contains check keeps each id in the list once, even when the same choice is reported
    // twice.
    if (chosen && !m_tagIds.contains(tagId)) m_tagIds.append(tagId);
    if (!chosen) m_tagIds.removeAll(tagId);
    Q_EMIT changed();
}

void InviteLinkFormModel::create() {
    if (m_creating || !m_invites) return;
    if (!m_values.isValid()) {
        m_error = QStringLiteral("Проверьте срок действия и лимит");
        Q_EMIT changed();
        return;
    }
    // Set before the coroutine starts, so a second call stops at the guard above while the first
    // still waits.
    m_creating = true;
    m_error.clear();
    m_generated.reset();
    Q_EMIT changed();
    const QString label = m_label.trimmed();
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda. Later edits of the
    // form therefore don't alter a running request.
    spawn([](QPointer<InviteLinkFormModel> self, QPointer<SpaceInvitesProvider> invites, QString space, QString label,
             qint64 ttl, qint64 uses, bool approval, QStringList tags) -> QCoro::Task<> {
        if (!invites) co_return;
        std::optional<QString> chosenLabel;
        if (!label.isEmpty()) chosenLabel = label;
        const bool done = co_await invites->generateLink(space, chosenLabel, ttl, uses, approval, tags);
        // The form may be destroyed during the wait, so both pointers are checked again before
        // use.
        if (!self || !invites) co_return;
        self->m_creating = false;
        if (!done) {
            const QString message = invites->actionErrorText();
            self->m_error = message.isEmpty() ? QStringLiteral("Не удалось создать ссылку") : message;
            Q_EMIT self->changed();
            co_return;
        }
        // The link must be taken over before the provider's copy is cleared.
        self->m_generated = invites->lastGeneratedLink();
        invites->clearGeneratedLink();
        if (self->m_generated && !self->m_generated->url.isEmpty()) self->copyGenerated();
        Q_EMIT self->changed();
    }(this, m_invites, m_spaceId, label, m_values.lifetime(), m_values.useLimit(), m_requireApproval, m_tagIds),
          "invite link creation");
}

void InviteLinkFormModel::copyGenerated() {
    if (!m_generated || m_generated->url.isEmpty()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_generated->url);
    if (m_snackBar) m_snackBar->show(QStringLiteral("Ссылка скопирована"), 4000);
}

} // namespace vintorra
