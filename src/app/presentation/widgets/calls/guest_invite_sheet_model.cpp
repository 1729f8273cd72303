/*
 * Backs the guest invite sheet by turning the provider's links into list rows and the form's
 * settings into a link request. Each provider change rebuilds the rows and then emits changed(),
 * so bindings read rows and provider state from the same moment. create() stores the new link in
 * m_created, which the copy calls use when they get an empty token, until createAnother() clears
 * it. The room id has to be set before open(), which loads nothing without one.
 */
#include "presentation/widgets/calls/guest_invite_sheet_model.h"

#include "core/utils/task.h"
#include "presentation/providers/calls/guest_invite_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"
#include "presentation/widgets/calls/guest_sheet_texts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

// Looks the services up in the registry; any of them may be null, and the methods check for that
// before use.
GuestInviteSheetModel::GuestInviteSheetModel(QObject *parent)
    : GuestInviteSheetModel(registeredOrNull<GuestInviteProvider>(), registeredOrNull<SpacesProvider>(),
                            registeredOrNull<SnackBarService>(), parent) {}

// The names given to m_rows are the same five keys that rebuildRows() fills for each link, so a
// new role has to be added in both places.
GuestInviteSheetModel::GuestInviteSheetModel(GuestInviteProvider *invites, SpacesProvider *spaces,
                                             SnackBarService *notices, QObject *parent)
    : QObject(parent),
      m_invites(invites),
      m_spaces(spaces),
      m_notices(notices),
      m_rows({"inviteToken", "text", "statusKind", "active", "revoking"}) {
    if (invites) {
        // The rows are rebuilt before changed() goes out, because linkCount is read from m_rows
        // and would otherwise give the old number.
        connect(invites, &GuestInviteProvider::changed, this, [this] {
            rebuildRows();
            Q_EMIT changed();
        });
    }
    // The provider may already hold links, and its signal only tells of later changes, so the
    // first rows are built here.
    rebuildRows();
}

// Only stores the id; the links are fetched by open(), with the id held at that moment. As in the
// other setters, an equal value returns early, so a two-way binding doesn't keep signalling.
void GuestInviteSheetModel::setRoomId(const QString &roomId) {
    if (m_roomId == roomId) return;
    m_roomId = roomId;
    Q_EMIT changed();
}

void GuestInviteSheetModel::setTtlMinutes(int minutes) {
    if (m_ttlMinutes == minutes) return;
    m_ttlMinutes = minutes;
    Q_EMIT changed();
}

void GuestInviteSheetModel::setMaxUses(int uses) {
    if (m_maxUses == uses) return;
    m_maxUses = uses;
    Q_EMIT changed();
}

void GuestInviteSheetModel::setLabel(const QString &label) {
    if (m_label == label) return;
    m_label = label;
    Q_EMIT changed();
}

QString GuestInviteSheetModel::summary() const { return guestInviteSettingsSummary(m_ttlMinutes, m_maxUses); }

QString GuestInviteSheetModel::createButtonText() const {
    // Goes by whether the provider holds links of any status, so a list of revoked links alone
    // also gives "Создать ещё одну".
    return m_invites && !m_invites->links().isEmpty() ? QStringLiteral("Создать ещё одну") : QStringLiteral("Создать ссылку");
}

bool GuestInviteSheetModel::isLoading() const { return m_invites && m_invites->isLoading(); }
bool GuestInviteSheetModel::isGenerating() const { return m_invites && m_invites->isGenerating(); }
QString GuestInviteSheetModel::error() const { return m_invites ? m_invites->errorText() : QString(); }

QString GuestInviteSheetModel::linksHeader() const {
    return QStringLiteral("Созданные ссылки (") + QString::number(m_invites ? m_invites->links().size() : 0) +
           QLatin1Char(')');
}

void GuestInviteSheetModel::rebuildRows() {
    QList<VariantRow> active;
    QList<VariantRow> others;
    if (m_invites) {
        // One pass splits the links in two groups, each keeping the provider's order. The split
        // goes by isActive(), while statusKind comes from the status string, where a value other
        // than "active" or "revoked" becomes "other".
        for (const GuestInviteLinkEntity &link : m_invites->links()) {
            QString kind = QStringLiteral("other");
            if (link.status == QLatin1String("active")) kind = QStringLiteral("active");
            else if (link.status == QLatin1String("revoked")) kind = QStringLiteral("revoked");
            VariantRow row{link.inviteToken,
                           {{"inviteToken", link.inviteToken},
                            {"text", guestLinkRowText(link)},
                            {"statusKind", kind},
                            {"active", link.isActive()},
                            {"revoking", m_invites->revokingTokens().contains(link.inviteToken)}}};
            (link.isActive() ? active : others).append(row);
        }
    }
    // The whole list is replaced, active links first: with links A revoked, B active, C active the
    // rows are B, C, A.
    m_rows.setRows(active + others);
}

std::optional<GuestInviteLinkEntity> GuestInviteSheetModel::linkOf(const QString &inviteToken) const {
    // An empty token stands for the link just created, which is nullopt while the form is shown;
    // other tokens are searched among the provider's current links.
    if (inviteToken.isEmpty()) return m_created;
    if (m_invites)
        for (const GuestInviteLinkEntity &link : m_invites->links())
            if (link.inviteToken == inviteToken) return link;
    return std::nullopt;
}

void GuestInviteSheetModel::open() {
    if (m_invites && !m_roomId.isEmpty()) spawn(m_invites->loadLinks(m_roomId), "guest invite links load");
}

void GuestInviteSheetModel::create() {
    // A second press while a link is being generated is dropped, so one request runs at a time and
    // the count comparison below stays meaningful.
    if (!m_invites || m_invites->isGenerating()) return;
    const QString trimmed = m_label.trimmed();
    // A label of blanks only is sent as no label at all; "  Demo " is sent as "Demo".
    const std::optional<QString> label = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // The lambda captures nothing and takes its values as parameters, since those are copied into
    // the coroutine's frame while captures would die with the temporary lambda. The settings are
    // thus fixed at the press, and later edits to the form don't reach this request.
    spawn(
        [](QPointer<GuestInviteSheetModel> self, QPointer<GuestInviteProvider> invites, QString roomId, bool audio,
           bool chat, bool screen, bool video, std::optional<QString> label, qint64 uses, qint64 ttl) -> QCoro::Task<> {
            // The number of links before the request is kept to tell afterwards whether one was
            // added.
            const qsizetype before = invites->links().size();
            co_await invites->generateLink(roomId, audio, chat, screen, video, label, uses, ttl);
            // The sheet or the provider may have been destroyed during the wait; the QPointers are
            // then null and nothing more may be touched.
            if (!self || !invites) co_return;
            // Success needs both no error and a longer list: with 2 links before, 3 after goes on,
            // while 2 after leaves the form and its label as they were.
            if (invites->error() || invites->links().size() <= before) co_return;
            // Takes the first entry as the new link, so this depends on the provider putting new
            // links at the front.
            self->m_created = invites->links().first();
            self->m_label.clear();
            Q_EMIT self->labelCleared();
            Q_EMIT self->changed();
        }(this, m_invites, m_roomId, m_canAudio, m_canChat, m_canScreenShare, m_canVideo, label, m_maxUses, m_ttlMinutes),
        "guest invite creation");
}

void GuestInviteSheetModel::createAnother() {
    // Only the created link is dropped; lifetime, uses and permissions stay for the next one.
    m_created.reset();
    Q_EMIT changed();
}

void GuestInviteSheetModel::toClipboard(const QString &text, const QString &notice) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    if (m_notices) m_notices->show(notice, copyNoticeMs);
}

void GuestInviteSheetModel::copyInvitation(const QString &inviteToken) {
    const std::optional<GuestInviteLinkEntity> link = linkOf(inviteToken);
    if (!link) return;
    std::optional<QString> space;
    // Without a selected space the name stays unset, and the invitation text leaves its space line
    // out.
    if (m_spaces && m_spaces->selectedSpace()) space = m_spaces->selectedSpace()->name;
    toClipboard(guestInvitationText(*link, space), QStringLiteral("Приглашение скопировано"));
}

void GuestInviteSheetModel::copyLink(const QString &inviteToken) {
    // A token that matches no link copies nothing and shows no notice.
    if (const std::optional<GuestInviteLinkEntity> link = linkOf(inviteToken))
        toClipboard(link->joinUrl, QStringLiteral("Ссылка скопирована"));
}

void GuestInviteSheetModel::revoke(const QString &inviteToken) {
    // The token goes to the provider as it is; unlike in the copy calls, an empty one doesn't
    // stand for the created link.
    if (m_invites) spawn(m_invites->revokeLink(inviteToken), "guest invite revoke");
}

} // namespace vintorra
