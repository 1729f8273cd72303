/*
 * Drives one picker's grid from either a category or a search result. Typed text restarts a
 * debounce timer, whose timeout runs the search on the data set; blank text skips the timer and
 * returns to the category. showGrid is the one place that fills the grid, and it chooses by
 * m_searching, so that flag and m_results must be set before it is called. Without a data set the
 * grid stays empty.
 */
#include "presentation/widgets/emoji/emoji_picker_model.h"

#include "presentation/utils/registered.h"
#include "presentation/widgets/emoji/emoji_image_provider.h"

#include <QVariantMap>

#include <cmath>

namespace vintorra {

EmojiGridModel::EmojiGridModel(QObject *parent) : KeyedListModel<EmojiRow>(parent) {
    // The count property has its own notify signal, so each way the number of rows can change is
    // forwarded to it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &EmojiGridModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &EmojiGridModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &EmojiGridModel::countChanged);
}

void EmojiGridModel::show(const QList<Emoji> &emojis) {
    QList<EmojiRow> rows;
    rows.reserve(emojis.size());
    for (const Emoji &emoji : emojis) rows.append(EmojiRow{emoji.text, emoji.name});
    applyRows(std::move(rows));
}

QVariant EmojiGridModel::data(const QModelIndex &index, int role) const {
    const EmojiRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case EmojiRole: return row->text;
    case NameRole: return row->name;
    case PictureRole: return EmojiImageProvider::sourceFor(row->text);
    default: return {};
    }
}

QHash<int, QByteArray> EmojiGridModel::roleNames() const { return {{EmojiRole, "emoji"}, {NameRole, "name"}, {PictureRole, "picture"}}; }

namespace emojipicker {

QString categoryIcon(EmojiCategory category) {
    switch (category) {
    case EmojiCategory::smileys: return QStringLiteral("sentiment_satisfied_alt");
    case EmojiCategory::animals: return QStringLiteral("pets");
    case EmojiCategory::foods: return QStringLiteral("restaurant");
    case EmojiCategory::activities: return QStringLiteral("sports_soccer");
    case EmojiCategory::travel: return QStringLiteral("flight");
    case EmojiCategory::objects: return QStringLiteral("lightbulb_outline");
    case EmojiCategory::symbols: return QStringLiteral("tag");
    case EmojiCategory::flags: return QStringLiteral("outlined_flag");
    }
    return {};
}

int cellSize(double width, int maxCell, int gap) {
    // Written as a negated comparison so that a NaN width is turned away too.
    if (!(width >= 1) || maxCell < 1) return 0;
    // Takes the fewest columns that keep a cell within maxCell. For width 300, maxCell 48 and gap
    // 2, 302 / 50 = 6.04 gives 7 columns, and (300 - 12) / 7 rounds down to 41; with 6 columns a
    // cell would be 48.3, over the limit.
    const int columns = std::max(1, static_cast<int>(std::ceil((width + gap) / (maxCell + gap))));
    return std::max(0, static_cast<int>(std::floor((width - (columns - 1) * gap) / columns)));
}

} // namespace emojipicker

EmojiPickerModel::EmojiPickerModel(QObject *parent)
    : EmojiPickerModel(registeredOrNull<EmojiDataSet>(), registeredOrNull<Clock>(), parent) {}

EmojiPickerModel::EmojiPickerModel(const EmojiDataSet *data, Clock *clock, QObject *parent)
    : QObject(parent), m_data(data) {
    // Without a clock there is no timer, and typed text then starts no search.
    if (clock) {
        m_searchTimer = clock->singleShotTimer(kSearchDebounce);
        connect(m_searchTimer.get(), &ClockTimer::timeout, this, &EmojiPickerModel::runSearch);
    }
    showGrid();
}

EmojiPickerModel::~EmojiPickerModel() {
    if (m_searchTimer) m_searchTimer->stop();
}

QVariantList EmojiPickerModel::categories() const {
    QVariantList list;
    // An entry's position in the list is the category number that selectCategory takes.
    for (int c = 0; c < kEmojiCategoryCount; ++c)
        list.append(QVariantMap{{QStringLiteral("icon"), emojipicker::categoryIcon(static_cast<EmojiCategory>(c))}});
    return list;
}

void EmojiPickerModel::setSearchText(const QString &text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // Each change cancels the pending search, so only a pause in typing lets one run. Until then
    // the grid keeps what it showed, earlier results included.
    if (m_searchTimer) m_searchTimer->stop();
    if (text.trimmed().isEmpty()) {
        // The categories come back at once, not after the pause.
        const bool was = m_searching;
        m_searching = false;
        m_results.clear();
        if (was) showGrid();
        Q_EMIT viewChanged();
        return;
    }
    if (m_searchTimer) m_searchTimer->start(kSearchDebounce);
}

void EmojiPickerModel::runSearch() {
    const QString query = m_searchText.trimmed();
    if (query.isEmpty()) return;
    m_results = m_data ? m_data->search(query) : QList<Emoji>();
    m_searching = true;
    showGrid();
    Q_EMIT viewChanged();
}

void EmojiPickerModel::selectCategory(int category) {
    if (category < 0 || category >= kEmojiCategoryCount || category == m_selected) return;
    m_selected = category;
    // During a search the choice is only remembered; the grid turns to it once the search text is
    // cleared.
    if (!m_searching) showGrid();
    Q_EMIT viewChanged();
}

void EmojiPickerModel::showGrid() {
    if (m_searching) {
        m_grid.show(m_results);
    } else {
        m_grid.show(m_data ? m_data->category(static_cast<EmojiCategory>(m_selected)) : QList<Emoji>());
    }
}

} // namespace vintorra
