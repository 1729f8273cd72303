/*
 * Fills a SpaceStore from a single random generator, so the same seed and sizes give the same
 * people, user names and tag holders, while the dates follow the store's clock. The people are
 * made first and put into m_people; the spaces then cut ranges out of that list, so somebody can
 * belong to several. A space gets its members before its tags, because tags are handed out by
 * walking the members. Listeners are told last, when the whole set is stored. The draws form one
 * sequence: adding or removing one changes everything drawn after it.
 */
#include "families/space_store.h"

#include "core/utils/clock.h"

#include <algorithm>
#include <random>

// The demo data: a handful of spaces of very different sizes around the demo user, so the selector,
// its badges and member paging have something to show.

namespace vintorra::devservice {

namespace {

// The two spellings have different uses: `ru` is the UTF-8 text shown as a person's name, `latin`
// builds the user name and is read as Latin-1, so it must stay ASCII.
struct Name {
    const char *ru;
    const char *latin;
};

const Name kMaleFirst[] = {{"Александр", "alexander"}, {"Дмитрий", "dmitry"}, {"Максим", "maxim"}, {"Сергей", "sergey"},
                           {"Андрей", "andrey"},       {"Алексей", "alexey"}, {"Артём", "artem"},  {"Илья", "ilya"},
                           {"Кирилл", "kirill"},       {"Михаил", "mikhail"}, {"Никита", "nikita"}, {"Иван", "ivan"},
                           {"Егор", "egor"},           {"Роман", "roman"},    {"Павел", "pavel"},  {"Тимур", "timur"}};
const Name kFemaleFirst[] = {{"Анна", "anna"},       {"Мария", "maria"},       {"Елена", "elena"},   {"Ольга", "olga"},
                             {"Наталья", "natalia"}, {"Екатерина", "ekaterina"}, {"Татьяна", "tatiana"}, {"Ирина", "irina"},
                             {"Светлана", "svetlana"}, {"Юлия", "yulia"},      {"Дарья", "daria"},   {"Алина", "alina"},
                             {"Полина", "polina"},   {"Ксения", "ksenia"},     {"Виктория", "victoria"}, {"Вера", "vera"}};
// Male forms; the female form adds "а".
const Name kLast[] = {{"Иванов", "ivanov"},     {"Смирнов", "smirnov"},   {"Кузнецов", "kuznetsov"}, {"Попов", "popov"},
                      {"Васильев", "vasiliev"}, {"Петров", "petrov"},     {"Соколов", "sokolov"},    {"Михайлов", "mikhailov"},
                      {"Новиков", "novikov"},   {"Фёдоров", "fedorov"},   {"Морозов", "morozov"},    {"Волков", "volkov"},
                      {"Алексеев", "alekseev"}, {"Лебедев", "lebedev"},   {"Семёнов", "semenov"},    {"Егоров", "egorov"},
                      {"Павлов", "pavlov"},     {"Козлов", "kozlov"},     {"Степанов", "stepanov"},  {"Николаев", "nikolaev"},
                      {"Орлов", "orlov"},       {"Андреев", "andreev"},   {"Макаров", "makarov"},    {"Никитин", "nikitin"},
                      {"Захаров", "zakharov"},  {"Зайцев", "zaitsev"},    {"Соловьёв", "soloviev"},  {"Борисов", "borisov"}};
// Drawn with equal chance per entry, so the repeated one weighs more: Moscow stands here three
// times and falls to about 3 people in 10.
const char *const kZones[] = {"Europe/Moscow",    "Europe/Moscow",    "Europe/Moscow",  "Europe/Kaliningrad", "Europe/Samara",
                              "Asia/Yekaterinburg", "Asia/Novosibirsk", "Asia/Vladivostok", "Europe/Berlin",  "Asia/Almaty"};

// A custom tag that is created anew, with its own id, in the spaces it is given to.
struct SeedTag {
    const char *name;
    const char *color;
    const char *icon;
    QStringList permissions;
    int percent;  // share of ordinary members who carry it
};

// The range must lie within the people generated, and ranges may overlap: 0 to 239 and 230 to 349
// share ten people. The demo user is added on top of `size`.
struct SeedSpace {
    const char *name;
    const char *slug;
    const char *description;
    int firstPerson;  // members are people [firstPerson, firstPerson + size)
    int size;
    const char *userRole;  // the demo user's role
    SpaceActivity activity;
    int admins;
};

} // namespace

// Run this once per store: a second call would add the same spaces again under new ids. `userId`
// becomes owner, admin or plain member depending on the space; the companions join each one as
// plain members.
void SpaceStore::seedDemo(const QString &userId, const QStringList &companions, quint32 seed) {
    std::mt19937 random(seed);
    // The remainder is 0 to 99, so chance(8) holds for 0 to 7, which is 8 in 100. It uses up one
    // draw whatever the answer.
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const QDateTime now = m_clock.now();

    // The crowd: people without accounts here, shared between spaces where the ranges overlap.
    // The largest space holds people [20, 20 + its size); the others fit in the first 1420.
    const int kPeople = std::max(1420, 20 + m_largeSpaceSize);
    // A person's position here is what SeedSpace::firstPerson counts: position 0 is
    // "seed-user-0001". The number is padded to at least four digits and simply grows longer past
    // 9999.
    QStringList people;
    QSet<QString> usernames;
    for (int i = 0; i < kPeople; ++i) {
        SpacePerson person;
        person.userId = QStringLiteral("seed-user-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const bool female = random() % 2;
        const Name &first = female ? kFemaleFirst[random() % std::size(kFemaleFirst)] : kMaleFirst[random() % std::size(kMaleFirst)];
        const Name &last = kLast[random() % std::size(kLast)];
        QString base = QString::fromLatin1(first.latin) + u'.' + QString::fromLatin1(last.latin);
        QString username = base;
        // A name drawn again gets a number from 2 upwards: ivan.petrov, ivan.petrov2,
        // ivan.petrov3. The Latin surname keeps its male form for women too, so only the displayed
        // surname gains the ending.
        for (int n = 2; usernames.contains(username); ++n) username = base + QString::number(n);
        usernames.insert(username);
        person.username = username;
        // Some people never filled in their name and are known by their user name only.
        if (!chance(8)) {
            person.firstName = QString::fromUtf8(first.ru);
            person.lastName = QString::fromUtf8(last.ru) + (female ? QStringLiteral("а") : QString());
        }
        person.timezone = QString::fromLatin1(kZones[random() % std::size(kZones)]);
        m_people.insert(person.userId, person);
        people.append(person.userId);
    }
    for (const auto &[id, display] : {std::pair{"seed-bot-ci", "CI Bot"}, std::pair{"seed-bot-release", "Release Bot"}}) {
        SpacePerson bot;
        bot.userId = QString::fromLatin1(id);
        // Cuts off the five characters of "seed-", which turns "seed-bot-ci" into the user name
        // "bot-ci".
        bot.username = QString::fromLatin1(id).mid(5);
        bot.displayName = QString::fromLatin1(display);
        bot.memberType = QStringLiteral("bot");
        m_people.insert(bot.userId, bot);
    }

    const QList<SeedTag> customTags = {
        {"Модераторы", "#3498DB", "shield",
         {"space:rename_chat", "space:delete_chat", "space:pin_thread", "space:manage_chat_access", "voice:moderate"}, 6},
        {"Ведущие эфиров", "#9B59B6", "megaphone", {"voice:moderate", "voice:manage_soundboard"}, 5},
        {"Команда", "#2ECC71", "bolt", {"space:invite_users", "space:pin_thread"}, 25},
        {"Новички", "#95A5A6", "", {}, 20},
    };
    const SeedSpace spaces[] = {
        {"Vintorra", "vintorra", "Команда настольного клиента: релизы, дизайн и поддержка", 0, 240, "owner",
         {14, 2, 1, 1, 3}, 2},
        {"Дизайн-студия «Контур»", "kontur_design", "Интерфейсы, иллюстрации и всё, что между ними", 230, 120, "admin",
         {5, 0, 2, 0, 0}, 3},
        {"Open Source Hub", "oss_hub", "Сообщество открытого кода: вопросы, ревью, встречи", 20, m_largeSpaceSize, "member",
         {120, 0, 0, 0, 0}, 4},
        {"Книжный клуб", "book_club", "Читаем по книге в месяц и спорим о ней по пятницам", 60, 38, "member", {}, 1},
        {"Бег по выходным", "weekend_run", "", 1390, 12, "member", {0, 0, 0, 1, 0}, 0},
    };

    QStringList seeded;
    for (const SeedSpace &seedSpace : spaces) {
        Space space;
        space.id = newId("space");
        space.name = QString::fromUtf8(seedSpace.name);
        space.slug = QString::fromLatin1(seedSpace.slug);
        space.description = QString::fromUtf8(seedSpace.description);
        const bool userOwns = qstrcmp(seedSpace.userRole, "owner") == 0;
        // The founding date moves 90 days closer for each space already in m_order. Starting from
        // an empty store the first is 700 days old, the second 610 and the fifth 340.
        const QDateTime founded = now.addDays(-700 + 90 * static_cast<int>(m_order.size()));
        space.createdAt = founded;

        // The founder first, then everybody in the order they joined.
        QStringList crowd = people.mid(seedSpace.firstPerson, seedSpace.size);
        // When the demo user is not the owner, the first person of the range founds the space and
        // leaves `crowd`, so the loop below does not meet them again. The range must therefore not
        // be empty.
        space.ownerId = userOwns ? userId : crowd.takeFirst();
        addMember(space, space.ownerId, QStringLiteral("owner"), founded);
        const qint64 span = founded.secsTo(now);
        // An owner is already in, and -1 never equals a loop index. Otherwise the user joins a
        // third of the way down the list: with 119 people left in the crowd, just before position
        // 39.
        const int userPlace = userOwns ? -1 : static_cast<int>(crowd.size() / 3);
        const int companionPlace = static_cast<int>(crowd.size() / 3);
        for (int i = 0; i < crowd.size(); ++i) {
            // Spreads the joins evenly and keeps them strictly between the founding and now. With
            // a crowd of 37 the first joins after 1/39 of the span and the last after 37/39.
            const QDateTime joined = founded.addSecs(span * (i + 1) / (crowd.size() + 2));
            if (i == userPlace) addMember(space, userId, QString::fromLatin1(seedSpace.userRole), joined);
            if (i == companionPlace)
                for (const QString &companion : companions) addMember(space, companion, QStringLiteral("member"), joined);
            // Admins are the first `admins` people of the crowd, so they are also among the
            // earliest to join.
            addMember(space, crowd.at(i), i < seedSpace.admins ? QStringLiteral("admin") : QStringLiteral("member"), joined);
        }
        if (seedSpace.size >= 500) {
            addMember(space, QStringLiteral("seed-bot-ci"), QStringLiteral("member"), now.addDays(-30));
            addMember(space, QStringLiteral("seed-bot-release"), QStringLiteral("member"), now.addDays(-29));
        }

        // Must come after the last addMember, since it gives the owner and admin tags to the
        // members it finds. It also has to precede the custom tags, because it addresses its own
        // two by position.
        addSystemTags(space);
        for (const SeedTag &seedTag : customTags) {
            // In a space of fewer than 20 people a share below 10 percent would mostly reach
            // nobody. The twelve runners thus get only the 25 and 20 percent tags.
            if (seedSpace.size < 20 && seedTag.percent < 10) continue;
            Tag tag;
            tag.id = newId("tag");
            tag.name = QString::fromUtf8(seedTag.name);
            tag.color = QString::fromLatin1(seedTag.color);
            tag.icon = QString::fromLatin1(seedTag.icon);
            tag.permissions = seedTag.permissions;
            space.tags.append(tag);
            for (const Member &member : std::as_const(space.members))
                // The demo accounts carry no tag; skipping them before the draw keeps everybody else's.
                if (member.role == QLatin1StringView("member") && member.userId != userId &&
                    !companions.contains(member.userId) && chance(seedTag.percent))
                    space.assignments[member.userId].append(tag.id);
        }
        // Only the demo user has counts; activitySummary reads zeros for anybody without an entry.
        space.activity.insert(userId, seedSpace.activity);
        m_order.append(space.id);
        seeded.append(space.id);
        m_spaces.insert(space.id, std::move(space));
    }
    // Waiting until the whole set is stored lets a listener look up any of the new spaces. It
    // receives the demo user's id even where somebody else is the owner, and `true` tells seeding
    // apart from create, which passes false.
    for (const QString &spaceId : std::as_const(seeded))
        for (const SpaceAddedListener &listener : std::as_const(m_spaceAdded)) listener(spaceId, userId, true);
}

} // namespace vintorra::devservice
