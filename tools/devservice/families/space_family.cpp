// Spaces: the list, creation and settings, members page by page, tags and permissions, and the
// activity counts of every space; the frames a change pushes go to every member who is connected.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/store_answer.h"

namespace vintorra::devservice {

namespace {

class SpaceFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_store = &service.stores().create<SpaceStore>(service.accounts(), service.clock());
        // A larger largest space for trying the members page at scale (`--seed-members`).
        if (const int count = qEnvironmentVariableIntValue("VINTORRA_DEVSERVICE_SEED_MEMBERS"); count > 0)
            m_store->setLargeSpaceSize(count);
        // A space's picture is a confirmed upload of type "space_avatar" that its uploader reserved for
        // that very space; the service serves one size for all three variants.
        m_store->setPictureLookup([&service](const QString &userId, const QString &spaceId,
                                             const QString &fileId) -> std::optional<QJsonObject> {
            const StoredFile *file = service.files().file(fileId);
            if (!file || !file->confirmed || file->ownerId != userId || file->spaceId != spaceId ||
                file->fileType != QLatin1String("space_avatar"))
                return std::nullopt;
            const QString url = service.httpUrl(QStringLiteral("/avatars/") + file->id).toString();
            return QJsonObject{{"large", url}, {"medium", url}, {"small", url}};
        });
        using Op = std::function<SpaceOutcome(SpaceStore &, const QString &, const QJsonObject &)>;
        const std::pair<const char *, Op> requests[] = {
            {"space.list", [](SpaceStore &s, const QString &c, const QJsonObject &) { return s.list(c); }},
            {"space.create", [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.create(c, p); }},
            {"space.update", [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.update(c, p); }},
            {"space.members", [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.members(c, p); }},
            {"space.tags.list", [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.tags(c, p); }},
            {"space.tags.assignments",
             [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.assignments(c, p); }},
            {"space.permissions.catalog",
             [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.catalog(c, p); }},
            {"space.tag.manage", [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.manageTag(c, p); }},
            {"user.space_tags",
             [](SpaceStore &s, const QString &c, const QJsonObject &p) { return s.userSpaceTags(c, p); }},
            {"space.activity_summary",
             [](SpaceStore &s, const QString &c, const QJsonObject &) { return s.activitySummary(c); }},
        };
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type),
                                  [this, op](const ServiceRequest &r, const Caller &c) { answer(r, c, op); });
    }

private:
    void answer(const ServiceRequest &request, const Caller &caller,
                const std::function<SpaceOutcome(SpaceStore &, const QString &, const QJsonObject &)> &op) {
        seedFor(caller.user);
        answerWith(*m_service, request, [&] { return op(*m_store, caller.user.id, request.payload()); });
    }

    // The spaces are the demo user's, with the second demo account a plain member, whichever of the
    // two asks first.
    void seedFor(const DevUser &user) {
        if (m_seeded) return;
        if (user.email.compare(kDemoEmail, Qt::CaseInsensitive) != 0 &&
            user.email.compare(kSecondDemoEmail, Qt::CaseInsensitive) != 0)
            return;
        const DevUser *demo = m_service->accounts().userByEmail(kDemoEmail);
        if (!demo) return;
        m_seeded = true;
        const DevUser *second = m_service->accounts().userByEmail(kSecondDemoEmail);
        m_store->seedDemo(demo->id, second ? QStringList{second->id} : QStringList{});
        m_service->say(QStringLiteral("Seeded the demo spaces for %1").arg(demo->email));
    }

    DevService *m_service = nullptr;
    SpaceStore *m_store = nullptr;
    bool m_seeded = false;
};

} // namespace

std::unique_ptr<ServiceFamily> makeSpaceFamily() { return std::make_unique<SpaceFamily>(); }

} // namespace vintorra::devservice
