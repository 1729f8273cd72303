/*
 * Feeds the invite links tab: it combines the provider's links, the space's tags and the space's
 * own permission for links into list rows and button states, and starts the actions on them.
 * Provider signals lead to rebuild(), which refills the rows and emits changed() so that the
 * getters are read again. Actions run as coroutines that hold guarded pointers and report failures
 * through failed(). The allow switch is the one setting kept locally: it changes at once and is
 * put back when the request is refused.
 */
#include "presentation/widgets/invites/invite_links_tab_model.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"
#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/invites/invite_link_texts.h"
#include "presentation/widgets/invites/invite_tag_choices.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vintorra {

namespace {

const QString kCopied = QStringLiteral("Ссылка скопирована");

} // namespace

// Looks up the shared services; one that is not registered comes back as null, which is why the
// methods below test their pointers before use.
InviteLinksTabModel::InviteLinksTabModel(QObject *parent)
    : InviteLinksTabModel(registeredOrNull<SpaceInvitesProvider>(), registeredOrNull<SpaceTagsProvider>(),
                          registeredOrNull<SpacesProvider>(), registeredOrNull<Clock>(), registeredOrNull<SnackBarService>(),
                          parent) {}

// The names given to the row model are the keys that rebuild() fills for each link, so a new
// column has to be added in both places.
InviteLinksTabModel::InviteLinksTabModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, SpacesProvider *spaces,
                                         Clock *clock, SnackBarService *snackBar, QObject *parent)
    : QObject(parent), m_invites(invites), m_tags(tags), m_spaces(spaces), m_clock(clock), m_snackBar(snackBar),
      m_rows(new VariantRowsModel({"linkId", "label", "statusLabel", "statusRole", "requiresApproval", "usesText",
                                   "expiresText", "activityText", "unrestricted", "tags", "url", "canAct", "canCopy",
                                   "revoking"},
                                  this)) {
    if (m_invites) {
        connect(m_invites, &SpaceInvitesProvider::linksChanged, this, &InviteLinksTabModel::rebuild);
        // The rows carry a revoking flag and canAct, which depend on the provider's running work,
        // so a busy change has to rebuild them too.
        connect(m_invites, &SpaceInvitesProvider::busyChanged, this, &InviteLinksTabModel::rebuild);
    }
    if (m_tags) {
        connect(m_tags, &SpaceTagsProvider::tagsChanged, this, &InviteLinksTabModel::rebuild);
        // Permissions feed canManage() and not the rows, so the getters are refreshed without a
        // rebuild.
        connect(m_tags, &SpaceTagsProvider::permissionsChanged, this, &InviteLinksTabModel::changed);
    }
    if (m_spaces) connect(m_spaces, &SpacesProvider::spacesChanged, this, &InviteLinksTabModel::syncAllowFromSpace);
    rebuild();
}

InviteLinksTabModel::~InviteLinksTabModel() = default;

QAbstractItemModel *InviteLinksTabModel::customLinks() const { return m_rows; }

void InviteLinksTabModel::setSpaceId(const QString &spaceId) {
    if (spaceId == m_spaceId) return;
    m_spaceId = spaceId;
    // Forgetting the old space's value makes the next sync take the new one's even if the two are
    // equal. Otherwise, with both spaces at true and a local switch to false, the false would
    // carry over to the new space.
    m_spaceAllow.reset();
    syncAllowFromSpace();
    Q_EMIT spaceIdChanged();
    // Needed also when the sync finds no matching space: the rows must still follow the new id.
    rebuild();
}

// The space's own value wins whenever it changes (a service event), also over a local change.
void InviteLinksTabModel::syncAllowFromSpace() {
    if (!m_spaces) return;
    for (const Space &space : m_spaces->spaces())
        if (space.spaceId == m_spaceId) {
            // Compares with the value last seen from the space, not with m_allow. After a local
            // switch from true to false, a spaces update that still says true changes nothing
            // here, so it does not undo the switch while its request is running.
            if (m_spaceAllow != space.allowInviteLinks) {
                m_spaceAllow = space.allowInviteLinks;
                m_allow = space.allowInviteLinks;
                rebuild();
            }
            return;
        }
}

std::optional<SpaceInviteLink> InviteLinksTabModel::defaultLink() const {
    return m_invites ? m_invites->defaultLink() : std::nullopt;
}

// Covers both recreating and updating the default link, since copying during either could hand out
// a link about to change.
bool InviteLinksTabModel::busyDefault() const {
    return m_invites && (m_invites->isRecreatingDefault() || m_invites->isUpdatingDefault());
}

// The permission is read from the tags provider; without that provider the answer is no.
bool InviteLinksTabModel::canManage() const { return m_tags && m_tags->permissions().has(QStringLiteral("space:manage")); }
bool InviteLinksTabModel::switchingAllow() const { return m_invites && m_invites->isUpdatingAllowInviteLinks(); }
// This getter and the next three split loading and errors by whether links are already there. With
// an empty list, loading shows the skeleton and a failure shows loadError(); with links present,
// they stay visible under loadingOverList() or listError().
bool InviteLinksTabModel::showsSkeleton() const { return m_invites && m_invites->isLoadingLinks() && m_invites->links().isEmpty(); }
QString InviteLinksTabModel::loadError() const {
    return m_invites && !m_invites->isLoadingLinks() && m_invites->links().isEmpty() ? m_invites->linksErrorText() : QString();
}
QString InviteLinksTabModel::listError() const {
    return m_invites && !m_invites->links().isEmpty() ? m_invites->linksErrorText() : QString();
}
bool InviteLinksTabModel::loadingOverList() const { return m_invites && m_invites->isLoadingLinks() && !m_invites->links().isEmpty(); }
QString InviteLinksTabModel::actionError() const { return m_invites ? m_invites->actionErrorText() : QString(); }
QString InviteLinksTabModel::defaultUrl() const { return defaultLink() ? defaultLink()->url : QString(); }
QString InviteLinksTabModel::defaultStatusLabel() const { return defaultLink() ? invitelinks::statusLook(defaultLink()->status).label : QString(); }
QString InviteLinksTabModel::defaultStatusRole() const { return defaultLink() ? invitelinks::statusLook(defaultLink()->status).colorRole : QString(); }
bool InviteLinksTabModel::defaultActive() const { return defaultLink() && defaultLink()->isActive(); }
bool InviteLinksTabModel::defaultRequiresApproval() const { return defaultLink() && defaultLink()->requireApproval; }
QStringList InviteLinksTabModel::defaultTagIds() const { return defaultLink() ? defaultLink()->tagIds : QStringList(); }
QString InviteLinksTabModel::defaultRules() const { return defaultLink() ? invitelinks::rulesSummary(*defaultLink()) : QString(); }
bool InviteLinksTabModel::isGenerating() const { return m_invites && m_invites->isGenerating(); }
bool InviteLinksTabModel::isRecreating() const { return m_invites && m_invites->isRecreatingDefault(); }
bool InviteLinksTabModel::canCreateDefault() const { return m_allow && !isGenerating(); }

bool InviteLinksTabModel::canCopyDefault() const {
    const auto link = defaultLink();
    // Copying needs an active link with a non-blank address, and no change of that link under way.
    return m_allow && link && !link->url.trimmed().isEmpty() && link->isActive() && !busyDefault();
}

bool InviteLinksTabModel::canRecreateDefault() const {
    const auto link = defaultLink();
    // Unlike copying, this does not ask for an active link, so a disabled one can be replaced as
    // well.
    return m_allow && link && !link->url.trimmed().isEmpty() && !busyDefault();
}

bool InviteLinksTabModel::canToggleDefault() const {
    const auto link = defaultLink();
    // Only active and disabled links can be switched; a revoked, expired or exhausted one has no
    // on or off state to move between.
    return m_allow && link && (link->isActive() || link->status == QLatin1StringView("disabled")) &&
           !(m_invites && m_invites->isUpdatingDefault());
}

bool InviteLinksTabModel::canEditDefault() const {
    const auto link = defaultLink();
    return m_allow && link && link->isActive() && !(m_invites && m_invites->isUpdatingDefault());
}

int InviteLinksTabModel::activeCount() const { return m_invites ? int(m_invites->activeCustomLinks().size()) : 0; }
QVariantList InviteLinksTabModel::tagChoices() const { return inviteTagChoices(m_tags); }

int InviteLinksTabModel::archivedCount() const { return m_invites ? int(m_invites->archivedLinks().size()) : 0; }

// Switching lists sends no request: rebuild() picks the other set from the links the provider
// already holds.
void InviteLinksTabModel::setArchiveSelected(bool archive) {
    if (archive == m_archive) return;
    m_archive = archive;
    rebuild();
}

// Builds the rows afresh from the provider's current state, then replaces the whole list. Without
// a provider the list becomes empty, and changed() is still emitted.
void InviteLinksTabModel::rebuild() {
    QList<VariantRow> rows;
    // The provider may still hold the links of another space; until its current id matches, the
    // list stays empty rather than showing those.
    if (m_invites && m_invites->currentSpaceId() == m_spaceId) {
        // Read once, so that every row is judged against the same moment.
        const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
        const QList<SpaceInviteLink> links = m_archive ? m_invites->archivedLinks() : m_invites->activeCustomLinks();
        for (const SpaceInviteLink &link : links) {
            QVariantList chips;
            for (const QString &tagId : link.tagIds) {
                // Starts as the deleted chip and is replaced when the id is found among the tags,
                // so an unknown id stays visible in the row instead of vanishing.
                QVariantMap chip{{"name", QStringLiteral("Тег удалён")}, {"color", QString()}, {"deleted", true}};
                if (m_tags)
                    for (const SpaceTag &tag : m_tags->tags())
                        if (tag.id == tagId) chip = {{"name", tag.name}, {"color", tag.color}, {"deleted", false}};
                chips.append(chip);
            }
            const auto look = invitelinks::statusLook(link.status);
            const bool revoking = m_invites->isRevoking(link.id);
            rows.append({link.id,
                         {{"linkId", link.id},
                          {"label", invitelinks::linkLabel(link)},
                          {"statusLabel", look.label},
                          {"statusRole", look.colorRole},
                          {"requiresApproval", link.requireApproval},
                          {"usesText", invitelinks::usesText(link)},
                          {"expiresText", invitelinks::expiresText(link, now)},
                          {"activityText", invitelinks::activityText(link)},
                          {"unrestricted", invitelinks::isUnrestrictedDirectLink(link)},
                          {"tags", chips},
                          {"url", link.url},
                          {"canAct", link.isActive() && !revoking},
                          {"canCopy", link.isActive() && !link.url.trimmed().isEmpty()},
                          {"revoking", revoking}}});
        }
    }
    // The rows go in before the signal, so whoever reacts to changed() finds the new list.
    m_rows->setRows(rows);
    Q_EMIT changed();
}

void InviteLinksTabModel::failed(const QString &fallback) {
    if (!m_snackBar) return;
    // The provider's own error text takes precedence; the fallback is used only when that is
    // empty.
    const QString message = actionError();
    m_snackBar->show(message.isEmpty() ? fallback : message, 4000);
}

void InviteLinksTabModel::copy(const QString &url, const QString &message) {
    // A blank address leaves the clipboard untouched and shows no notice.
    if (url.trimmed().isEmpty()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
    if (m_snackBar) m_snackBar->show(message.isEmpty() ? kCopied : message, 4000);
}

// The desktop's share sheet is the clipboard with a notice.
void InviteLinksTabModel::share(const QString &url) { copy(url); }

void InviteLinksTabModel::createAndCopyDefault() {
    if (!m_invites) return;
    // As the lambda has no captures, its parameters live in the coroutine's frame for the whole
    // wait. The space id is a copy, so choosing another space meanwhile does not redirect the
    // request.
    spawn([](QPointer<InviteLinksTabModel> self, QPointer<SpaceInvitesProvider> invites, QString space) -> QCoro::Task<> {
        if (!invites) co_return;
        const std::optional<SpaceInviteLink> link = co_await invites->ensureDefaultLinkAndCopy(space);
        if (!self) co_return;
        // A link without a usable address counts as a failure, as there would be nothing to copy.
        if (link && !link->url.trimmed().isEmpty())
            self->copy(link->url);
        else
            self->failed(QStringLiteral("Не удалось создать основную ссылку"));
    }(this, m_invites, m_spaceId), "default link creation");
}

void InviteLinksTabModel::recreateDefault() {
    if (!m_invites) return;
    spawn([](QPointer<InviteLinksTabModel> self, QPointer<SpaceInvitesProvider> invites, QString space) -> QCoro::Task<> {
        if (!invites) co_return;
        // Follows the same path as createAndCopyDefault(), but with its own success notice, since
        // the user now holds a different link.
        const std::optional<SpaceInviteLink> link = co_await invites->recreateDefaultLinkAndCopy(space);
        if (!self) co_return;
        if (link && !link->url.trimmed().isEmpty())
            self->copy(link->url, QStringLiteral("Новая основная ссылка создана и скопирована"));
        else
            self->failed(QStringLiteral("Не удалось пересоздать основную ссылку"));
    }(this, m_invites, m_spaceId), "default link recreation");
}

void InviteLinksTabModel::setDefaultEnabled(bool enabled) {
    const auto link = defaultLink();
    // The link's id is needed for the request, so nothing is sent while there is no default link.
    if (!m_invites || !link) return;
    spawn([](QPointer<InviteLinksTabModel> self, QPointer<SpaceInvitesProvider> invites, QString linkId, QString space,
             bool enabled) -> QCoro::Task<> {
        if (!invites) co_return;
        const std::optional<bool> wanted = enabled;
        // Approval and tags are left unset, so the request carries a value for the switch alone.
        const std::optional<bool> sameApproval;
        const std::optional<QStringList> sameTags;
        const bool done = co_await invites->updateDefaultLinkSettings(linkId, space, wanted, sameApproval, sameTags);
        if (!self) co_return;
        // A refused change leaves the link as it was, and the switch follows the link.
        if (!done) self->failed(QStringLiteral("Не удалось обновить ссылку"));
        // Runs after success and failure alike, so that the view reads the switch's position from
        // the link again.
        self->rebuild();
    }(this, m_invites, link->id, m_spaceId, enabled), "default link switch");
}

void InviteLinksTabModel::saveDefaultRules(bool requireApproval, const QStringList &tagIds) {
    const auto link = defaultLink();
    if (!m_invites || !link) return;
    spawn([](QPointer<InviteLinksTabModel> self, QPointer<SpaceInvitesProvider> invites, QString linkId, QString space,
             bool approval, QStringList tags) -> QCoro::Task<> {
        if (!invites) co_return;
        // The mirror of setDefaultEnabled(): here the switch is left unset while approval and tags
        // are given.
        const std::optional<bool> sameEnabled;
        const std::optional<bool> chosenApproval = approval;
        // An empty list is still a set value, so clearing all tags differs from leaving them
        // unset.
        const std::optional<QStringList> chosenTags = tags;
        const bool done =
            co_await invites->updateDefaultLinkSettings(linkId, space, sameEnabled, chosenApproval, chosenTags);
        if (self && !done) self->failed(QStringLiteral("Не удалось обновить настройки"));
    }(this, m_invites, link->id, m_spaceId, requireApproval, tagIds), "default link rules");
}

// Shows the new value at once and sends the request afterwards; a refusal restores the earlier
// value. Setting the current value again does nothing, so no request is sent for it.
void InviteLinksTabModel::setAllowInviteLinks(bool allow) {
    if (!m_invites || allow == m_allow) return;
    // Must be taken before m_allow is overwritten, as it is what the coroutine goes back to.
    const bool previous = m_allow;
    m_allow = allow;
    rebuild();
    spawn([](QPointer<InviteLinksTabModel> self, QPointer<SpaceInvitesProvider> invites, QString space, bool allow,
             bool previous) -> QCoro::Task<> {
        if (!invites) co_return;
        const bool done = co_await invites->updateAllowInviteLinks(allow, space);
        // On success m_allow already holds the wanted value, and a later different value from the
        // space arrives through syncAllowFromSpace().
        if (!self || done) co_return;
        self->m_allow = previous;
        self->rebuild();
        self->failed(QStringLiteral("Не удалось обновить настройку"));
    }(this, m_invites, m_spaceId, allow, previous), "allow invite links");
}

void InviteLinksTabModel::revoke(const QString &linkId) {
    if (!m_invites) return;
    // The model itself is not passed in, because nothing of it is used after the wait: the row
    // follows through the provider signals connected in the constructor.
    spawn([](QPointer<SpaceInvitesProvider> invites, QString space, QString linkId) -> QCoro::Task<> {
        if (invites) co_await invites->revokeLink(space, linkId);
    }(m_invites, m_spaceId, linkId), "link revocation");
}

void InviteLinksTabModel::retry() {
    // No follow-up is needed here, so the provider's task is started directly; before a space is
    // chosen there is nothing to load.
    if (m_invites && !m_spaceId.isEmpty()) spawn(m_invites->loadLinks(m_spaceId), "invite links retry");
}

} // namespace vintorra
