#pragma once

#include "domain/entities/meme_attachment.h"
#include "domain/entities/meme_category.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The meme catalogue of the service ("meme." requests). Content types are the catalogue's
// sections ("gifs", "stickers"). Everything but `recordUsage` fails with a kind of ApiException; an
// unavailable meme service is a ServerException with the code "SERVICE_UNAVAILABLE".
class MemeRepository {
public:
    static constexpr qint64 kPageSize = 24;
    static constexpr qint64 kRecentLimit = 30;

    virtual ~MemeRepository() = default;
    virtual QCoro::Task<MemePageResult> getTrending(QString contentType, int page) = 0;
    virtual QCoro::Task<MemePageResult> search(QString contentType, QString query, int page) = 0;
    virtual QCoro::Task<QList<ContentItem>> getRecent(QString contentType) = 0;
    virtual QCoro::Task<QList<MemeCategory>> getCategories(QString contentType) = 0;
    // The item's favourite flag after the toggle, as the service answers it.
    virtual QCoro::Task<bool> toggleFavorite(QString itemId) = 0;
    // Best effort: failures are logged and dropped.
    virtual QCoro::Task<> recordUsage(QString itemId) = 0;
};

} // namespace vintorra
