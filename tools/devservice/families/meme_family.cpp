// Memes: a small catalogue of generated GIFs and stickers ("meme.trending", "meme.search",
// "meme.categories", "meme.recent", "meme.toggle_favorite", "meme.record_usage"), the pictures
// served from the HTTP side under "/memes/". Favourites and recently sent items are kept per user.
// With VINTORRA_DEVSERVICE_MEMES=off every meme request answers that the meme service is
// unavailable, as the real service does when its providers are down.
#include "dev_service.h"
#include "families/families.h"
#include "families/message_store.h"
#include "gif_writer.h"

#include <QBuffer>
#include <QColor>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vintorra::devservice {

namespace {

// Serves a fixed catalogue that install builds once and no request changes. The session handlers
// look entries up through matching or find and turn them into JSON with json, whose links lead
// back to picture, which draws a file on its first request and then serves it from m_pictures.
// Favourites and recent items are the only per-user state; both are held in memory, so they are
// gone when the process ends. Everything else hands out pointers into m_catalogue, so that list
// must stay untouched once install has filled it.
constexpr qsizetype kMaxPerPage = 50;
// Caps both the list stored per user and the limit a "meme.recent" request may ask for.
constexpr qsizetype kMaxRecent = 50;

// Filled by position in buildCatalogue, so a new or moved field has to be matched in both append
// calls there.
struct MemeEntry {
    QString id;
    QString contentType;  // "gif" or "sticker"
    QString title;
    QStringList tags;
    int width = 0;
    int height = 0;
    // In degrees, 0 to 359, the range QColor::fromHsv accepts; the drawing code takes the opposite
    // colour as (hue + 180) % 360.
    int hue = 0;
    // Picks the case in drawShape: 0 is an ellipse, 1 a rounded rectangle, any other value a star.
    int shape = 0;
};

// Titles and tags in Russian and English, so both kinds of search find something.
struct Theme {
    const char *title;
    // Separated by exactly one blank, because split keeps empty parts and a double blank would put
    // an empty tag into the JSON. Keep them in lower case: matching lowers the query and the
    // title, but not the tags.
    const char *tags;
};
const Theme kGifThemes[] = {
    {"Кот танцует", "кот cat dance"},      {"Собака радуется", "собака dog happy"},
    {"Ура!", "ура yay party"},              {"Привет", "привет hello wave"},
    {"Огонь", "огонь fire hot"},            {"Спасибо", "спасибо thanks"},
    {"Facepalm", "facepalm фейспалм"},     {"Аплодисменты", "аплодисменты clap"},
    {"Кот спит", "кот cat sleep"},          {"Ну нет", "нет no"},
    {"Думаю", "думаю thinking"},            {"Вау", "вау wow"},
    {"Крутится", "spin крутится"},          {"Сердечко", "сердце heart love"},
    {"Пока", "пока bye wave"},              {"Смеюсь", "смех lol laugh"},
};
const Theme kStickerThemes[] = {
    {"Кот-стикер", "кот cat"},        {"Звезда", "звезда star"},  {"Лайк", "лайк like"},
    {"Сердце", "сердце heart"},       {"Солнце", "солнце sun"},   {"Ракета", "ракета rocket"},
    {"Длинный баннер", "баннер banner"}, {"Цветок", "цветок flower"}, {"Облако", "облако cloud"},
    {"Кот удивлён", "кот cat wow"},
};

// Size, hue and shape come from the running number, so ids and looks are the same on every start.
// For n = 17 the entry is "gif-18", the second theme in round 1: its title ends in " 2", its size
// is gifSizes[1] (200x200), its hue 629 % 360 = 269 and its shape 17 % 3 = 2, a star.
QList<MemeEntry> buildCatalogue() {
    // Sizes of different shapes, so views show their box limits and ratios.
    const QSize gifSizes[] = {{240, 135}, {200, 200}, {160, 240}, {300, 100}};
    const QSize stickerSizes[] = {{256, 256}, {200, 200}, {400, 100}};
    QList<MemeEntry> out;
    // Runs on across both rounds, so ids stay unique. The 16 themes are a multiple of the four
    // sizes, so a theme has the same size in both rounds, while hue and shape differ.
    int n = 0;
    for (int round = 0; round < 2; ++round)  // 32 GIFs: more than one page of 24
        for (const Theme &t : kGifThemes) {
            const QSize size = gifSizes[n % 4];
            QString title = QString::fromUtf8(t.title);
            if (round == 1) title += QStringLiteral(" 2");
            out.append({QStringLiteral("gif-%1").arg(n + 1), QStringLiteral("gif"), title,
                        QString::fromUtf8(t.tags).split(QLatin1Char(' ')), size.width(), size.height(), (n * 37) % 360, n % 3});
            ++n;
        }
    // Stickers count from zero again; the different id prefix keeps them apart from the GIFs,
    // which matters because find searches both kinds together.
    int s = 0;
    for (const Theme &t : kStickerThemes) {
        const QSize size = stickerSizes[s % 3];
        out.append({QStringLiteral("sticker-%1").arg(s + 1), QStringLiteral("sticker"), QString::fromUtf8(t.title),
                    QString::fromUtf8(t.tags).split(QLatin1Char(' ')), size.width(), size.height(), (s * 53) % 360, s % 3});
        ++s;
    }
    return out;
}

void drawShape(QPainter &p, int shape, const QRectF &box) {
    switch (shape) {
    case 0: p.drawEllipse(box); break;
    case 1: p.drawRoundedRect(box, box.width() / 5, box.height() / 5); break;
    default: {
        QPainterPath star;
        const QPointF c = box.center();
        // Ten points, 36 degrees apart, alternate between the outer radius and 0.45 of it, which
        // gives five tips. The start at -90 degrees puts the first tip at the top, as y grows
        // downwards in Qt.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 ? 0.45 : 1.0) * box.width() / 2;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (i == 0) star.moveTo(pt);
            else star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    }
    }
}

// Eight frames of a shape going round on a coloured background.
QByteArray gifOf(const MemeEntry &e) {
    QList<QImage> frames;
    for (int f = 0; f < 8; ++f) {
        QImage img(e.width, e.height, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(e.hue, 120, 230));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((e.hue + 180) % 360, 220, 200));
        // The square's half side is 0.225 of the shorter edge and the path swings out by 0.22 of
        // each edge, together under one half, so the shape never leaves the picture. For 240x135
        // the side is 60.75 and the centre moves up to 52.8 across and 29.7 down.
        const double side = std::min(e.width, e.height) * 0.45;
        // Steps of 45 degrees; the last frame stands at 315, so a repeat goes on to frame 0
        // without showing one position twice.
        const double angle = f * 2 * M_PI / 8;
        const QPointF c(e.width / 2.0 + std::cos(angle) * e.width * 0.22, e.height / 2.0 + std::sin(angle) * e.height * 0.22);
        drawShape(p, e.shape, QRectF(c.x() - side / 2, c.y() - side / 2, side, side));
        // The painter has to let go of the image before the list takes a shared copy of it.
        p.end();
        frames.append(img);
    }
    return writeAnimatedGif(frames, 12);
}

// A still picture: the sticker on a transparent ground, or a GIF's first frame as its thumbnail.
QByteArray pngOf(const MemeEntry &e, bool thumbnail) {
    // Fits the picture into 160x160 and keeps its ratio: 240x135 becomes 160x90. The width and
    // height sent in the JSON stay those of the original.
    const QSize size = thumbnail ? QSize(e.width, e.height).scaled(160, 160, Qt::KeepAspectRatio) : QSize(e.width, e.height);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // The format carries alpha for the stickers' clear ground; a GIF's thumbnail gets the same
    // background colour as its frames.
    img.fill(e.contentType == QLatin1String("sticker") ? QColor(Qt::transparent) : QColor::fromHsv(e.hue, 120, 230));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromHsv(e.hue, 255, 120), std::max(2, size.height() / 30)));
    p.setBrush(QColor::fromHsv((e.hue + 180) % 360, 220, 220));
    const QRectF box(size.width() * 0.06, size.height() * 0.06, size.width() * 0.88, size.height() * 0.88);
    // A GIF's shape is drawn afresh in the middle, not taken from gifOf. Its square is as high as
    // the box: a 160x90 thumbnail has a box of 140.8x79.2, so the square is 79.2 wide and centred
    // at x = 80. A sticker's shape gets the whole box.
    drawShape(p, e.shape, e.contentType == QLatin1String("sticker") ? box : QRectF(box.center().x() - box.height() / 2, box.top(), box.height(), box.height()));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

class MemeFamily final : public ServiceFamily {
public:
    // The handlers registered here capture this, so the family must live as long as the service
    // can call them.
    void install(DevService &service) override {
        m_service = &service;
        m_catalogue = buildCatalogue();
        // Read once, so a later change of the variable has no effect on a running service. Case
        // does not matter, and any value other than "off" leaves memes on.
        m_unavailable = qEnvironmentVariable("VINTORRA_DEVSERVICE_MEMES").toLower() == QLatin1String("off");
        // MessageFamily creates this store in its own install, so that has to run first for the
        // link to be made. Without a store the meme requests still work, but messages get no
        // lookup from here.
        if (MessageStore *messages = service.stores().find<MessageStore>())
            messages->setMemeCatalogue([this](const QString &itemId) -> std::optional<QJsonObject> {
                const MemeEntry *e = find(itemId);
                if (!e) return std::nullopt;
                // No user is needed: is_favorite is the one field that depends on the user, and it
                // is not copied into the attachment.
                const QJsonObject item = json(*e, QString());
                return QJsonObject{{"type", "meme"},
                                   {"item_id", e->id},
                                   {"content_type", e->contentType},
                                   {"provider", item["provider"]},
                                   {"title", e->title},
                                   {"original_url", item["original_url"]},
                                   {"thumbnail_url", item["thumbnail_url"]},
                                   {"width", e->width},
                                   {"height", e->height},
                                   {"mime_type", item["mime_type"]}};
            });
        service.handleSession(QStringLiteral("meme.trending"), [this](const ServiceRequest &r, const Caller &c) {
            if (refuse(r)) return;
            // The empty query matches every entry, so trending is the whole catalogue of the asked
            // kind in its built order.
            r.reply(page(r, c, matching(r, QString())));
        });
        service.handleSession(QStringLiteral("meme.search"), [this](const ServiceRequest &r, const Caller &c) {
            if (refuse(r)) return;
            const QString query = textArg(r, "query");
            if (query.isEmpty()) return replyFailure(r, QStringLiteral("query is required"));
            r.reply(page(r, c, matching(r, query)));
        });
        service.handleSession(QStringLiteral("meme.categories"), [this](const ServiceRequest &r, const Caller &) {
            if (refuse(r)) return;
            QJsonArray categories;
            const char *names[][3] = {{"funny", "Смешное", "😂"}, {"love", "Любовь", "❤️"}, {"animals", "Животные", "🐱"}};
            for (const auto &n : names)
                categories.append(QJsonObject{{"id", n[0]}, {"name", QString::fromUtf8(n[1])}, {"emoji", QString::fromUtf8(n[2])}});
            r.reply(QJsonObject{{"categories", categories}});
        });
        service.handleSession(QStringLiteral("meme.recent"), [this](const ServiceRequest &r, const Caller &c) {
            if (refuse(r)) return;
            const QString kind = kindOf(textArg(r, "content_type"));
            const qint64 limit = std::clamp<qint64>(r.payload().value("limit").toInteger(30), 1, kMaxRecent);
            QJsonArray items;
            // Reads with value, so a user who has recorded nothing gets an empty list and no new
            // entry in the hash.
            for (const QString &id : m_recent.value(c.user.id)) {
                const MemeEntry *e = find(id);
                if (!e || (!kind.isEmpty() && e->contentType != kind)) continue;
                // Checked after the kind filter, so only items of the asked kind count towards the
                // limit. With 40 GIFs in front of 10 stickers, asking for 5 stickers still returns
                // 5.
                if (items.size() >= limit) break;
                items.append(json(*e, c.user.id));
            }
            r.reply(QJsonObject{{"items", items}});
        });
        service.handleSession(QStringLiteral("meme.toggle_favorite"), [this](const ServiceRequest &r, const Caller &c) {
            if (refuse(r)) return;
            const QString id = textArg(r, "item_id");
            if (!find(id)) return replyFailure(r, QStringLiteral("item not found"), QStringLiteral("NOT_FOUND"));
            // The index operator creates the user's empty set on first use. The id was checked
            // before this, so only catalogue ids are ever stored.
            QSet<QString> &favourites = m_favourites[c.user.id];
            const bool now = !favourites.contains(id);
            if (now) favourites.insert(id);
            else favourites.remove(id);
            r.reply(QJsonObject{{"item_id", id}, {"is_favorite", now}});
        });
        service.handleSession(QStringLiteral("meme.record_usage"), [this](const ServiceRequest &r, const Caller &c) {
            if (refuse(r)) return;
            const QString id = textArg(r, "item_id");
            if (!find(id)) return replyFailure(r, QStringLiteral("item not found"), QStringLiteral("NOT_FOUND"));
            QStringList &recent = m_recent[c.user.id];
            // Taking the id out first keeps it in the list once and moves it to the front:
            // recording c on [a, b, c] gives [c, a, b]. The oldest ids then drop off the end.
            recent.removeAll(id);
            recent.prepend(id);
            while (recent.size() > kMaxRecent) recent.removeLast();
            r.reply(QJsonObject{{"success", true}});
        });
        // "/memes/<id>/original.gif", "/memes/<id>/original.png", "/memes/<id>/thumbnail.png"
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/memes/"),
                             [this](const QHttpServerRequest &h) { return picture(h); });
    }

private:
    // A true result means the error reply has already been sent, so the handler must return at
    // once. The session handlers call this first; the picture route and the message store's lookup
    // do not.
    bool refuse(const ServiceRequest &r) const {
        if (!m_unavailable) return false;
        r.replyError(QStringLiteral("meme providers are unavailable"), {{"code", "SERVICE_UNAVAILABLE"}});
        return true;
    }

    // "gifs" → "gif", "stickers" → "sticker"; anything else lists both.
    static QString kindOf(const QString &contentType) {
        // Tests only the beginning and minds case: "gif" and "gifs" give the same kind, while
        // "GIF" falls through to the empty result, which callers treat as no filter.
        if (contentType.startsWith(QLatin1String("gif"))) return QStringLiteral("gif");
        if (contentType.startsWith(QLatin1String("sticker"))) return QStringLiteral("sticker");
        return {};
    }

    // The whole query is one piece of text to find inside the title or a single tag. "cat" finds
    // four GIFs and two stickers, but "cat dance" finds nothing, since the tags were split at the
    // blank. The results point into m_catalogue and keep its order.
    QList<const MemeEntry *> matching(const ServiceRequest &r, const QString &query) const {
        const QString kind = kindOf(textArg(r, "content_type"));
        const QString needle = query.toLower();
        QList<const MemeEntry *> out;
        for (const MemeEntry &e : m_catalogue) {
            if (!kind.isEmpty() && e.contentType != kind) continue;
            const bool found = needle.isEmpty() || e.title.toLower().contains(needle) ||
                               std::any_of(e.tags.cbegin(), e.tags.cend(), [&](const QString &t) { return t.contains(needle); });
            if (found) out.append(&e);
        }
        return out;
    }

    // Pages count from 1, and lower numbers are raised to 1. With the 32 GIFs and the default of
    // 24, page 1 holds entries 0 to 23 and has_more is true (24 < 32); page 2 holds 24 to 31 and
    // has_more is false (48 < 32). A page just past the end has no items.
    QJsonObject page(const ServiceRequest &r, const Caller &c, const QList<const MemeEntry *> &entries) const {
        const qint64 page = std::max<qint64>(1, r.payload().value("page").toInteger(1));
        const qint64 perPage = std::clamp<qint64>(r.payload().value("per_page").toInteger(24), 1, kMaxPerPage);
        QJsonArray items;
        for (qint64 i = (page - 1) * perPage; i < std::min<qint64>(entries.size(), page * perPage); ++i)
            items.append(json(*entries.at(i), c.user.id));
        return {{"items", items}, {"page", page}, {"per_page", perPage}, {"has_more", page * perPage < entries.size()}};
    }

    // The file names in the links must match those picture accepts for the same kind, or the
    // client gets a 404. It needs m_service, so it works only after install.
    QJsonObject json(const MemeEntry &e, const QString &userId) const {
        const bool gif = e.contentType == QLatin1String("gif");
        const QString base = m_service->httpUrl(QStringLiteral("/memes/") + e.id).toString();
        return {{"id", e.id},
                {"external_id", QStringLiteral("dev-") + e.id},
                {"provider", "devservice"},
                {"content_type", e.contentType},
                {"title", e.title},
                {"tags", QJsonArray::fromStringList(e.tags)},
                {"original_url", base + (gif ? QStringLiteral("/original.gif") : QStringLiteral("/original.png"))},
                {"preview_url", base + (gif ? QStringLiteral("/original.gif") : QStringLiteral("/original.png"))},
                {"thumbnail_url", base + QStringLiteral("/thumbnail.png")},
                {"width", e.width},
                {"height", e.height},
                {"mime_type", gif ? "image/gif" : "image/png"},
                {"is_favorite", m_favourites.value(userId).contains(e.id)}};
    }

    // Null for an unknown id, which callers must check; this is how ids from requests and picture
    // paths are validated.
    const MemeEntry *find(const QString &id) const {
        for (const MemeEntry &e : m_catalogue)
            if (e.id == id) return &e;
        return nullptr;
    }

    QHttpServerResponse picture(const QHttpServerRequest &h) {
        const QStringList parts = h.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);  // memes, id, file
        const MemeEntry *e = parts.size() == 3 ? find(parts.at(1)) : nullptr;
        if (!e) return httpError(QHttpServerResponse::StatusCode::NotFound, "not found");
        const QString key = parts.at(1) + QLatin1Char('/') + parts.at(2);
        // Only names accepted below are inserted, so the cache holds at most two files per entry
        // however many odd paths are requested. Entries never need refreshing, as a picture
        // depends on its catalogue entry alone.
        if (!m_pictures.contains(key)) {
            const bool gif = e->contentType == QLatin1String("gif");
            if (parts.at(2) == QLatin1String("thumbnail.png")) m_pictures.insert(key, {pngOf(*e, true), "image/png"});
            else if (gif && parts.at(2) == QLatin1String("original.gif")) m_pictures.insert(key, {gifOf(*e), "image/gif"});
            else if (!gif && parts.at(2) == QLatin1String("original.png")) m_pictures.insert(key, {pngOf(*e, false), "image/png"});
            else return httpError(QHttpServerResponse::StatusCode::NotFound, "not found");
        }
        // The value is a temporary copy; binding it to a const reference keeps both parts alive
        // until the function returns.
        const auto &[bytes, type] = m_pictures.value(key);
        return httpBytes(bytes, type);
    }

    DevService *m_service = nullptr;
    QList<MemeEntry> m_catalogue;
    bool m_unavailable = false;
    QHash<QString, QSet<QString>> m_favourites;  // user → item ids
    QHash<QString, QStringList> m_recent;        // user → item ids, most recent first
    QHash<QString, std::pair<QByteArray, QByteArray>> m_pictures;
};

} // namespace

// The class is local to this file, so other code gets it only through this function; the family
// answers nothing until install has run.
std::unique_ptr<ServiceFamily> makeMemeFamily() { return std::make_unique<MemeFamily>(); }

} // namespace vintorra::devservice
