#pragma once

#include "core/utils/clock.h"
#include "platform/emoji_data_set.h"
#include "presentation/utils/keyed_list_model.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vintorra {

struct EmojiRow {
    QString text;
    QString name;

    const QString &key() const { return text; }
    bool operator==(const EmojiRow &other) const { return text == other.text && name == other.name; }
};

// The emoji a picker's grid shows: a category's or the search results.
class EmojiGridModel : public KeyedListModel<EmojiRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by its picker")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // `picture`: the emoji's address at the emoji picture provider, which draws it off the UI thread.
    enum Role { EmojiRole = Qt::UserRole + 1, NameRole, PictureRole };
    Q_ENUM(Role)

    explicit EmojiGridModel(QObject *parent = nullptr);
    int count() const { return rowCount(); }
    void show(const QList<Emoji> &emojis);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
};

namespace emojipicker {

// The tab icon (a Material icon name) of a category.
QString categoryIcon(EmojiCategory category);
// The side of a square grid cell: as many columns as cells of at most `maxCell` fit across `width`
// with `gap` between them, the width shared out between them. 0 when there is no room at all.
int cellSize(double width, int maxCell, int gap);

} // namespace emojipicker

// The state of one emoji picker (the reaction sheet and the composer's panel look and behave
// alike): the category shown, the search with its 250 ms pause after the last change, and the grid.
// Nothing is kept between openings: every picker starts on the smileys with an empty search.
class EmojiPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY viewChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY viewChanged)
    // Searching found nothing for a text that is not blank.
    Q_PROPERTY(bool notFound READ notFound NOTIFY viewChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(vintorra::EmojiGridModel *emojis READ emojis CONSTANT)

public:
    static constexpr Millis kSearchDebounce = Millis(250);

    // QML makes it over the registry's emoji set and clock.
    explicit EmojiPickerModel(QObject *parent = nullptr);
    EmojiPickerModel(const EmojiDataSet *data, Clock *clock, QObject *parent = nullptr);
    ~EmojiPickerModel() override;

    QVariantList categories() const;
    int selectedCategory() const { return m_selected; }
    bool searching() const { return m_searching; }
    bool notFound() const { return m_searching && m_results.isEmpty() && !m_searchText.trimmed().isEmpty(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    EmojiGridModel *emojis() { return &m_grid; }

    Q_INVOKABLE void selectCategory(int category);
    Q_INVOKABLE int cellSize(double width, int maxCell) const { return emojipicker::cellSize(width, maxCell, 2); }

signals:
    void viewChanged();
    void searchTextChanged();

private:
    void runSearch();
    void showGrid();

    const EmojiDataSet *m_data = nullptr;
    std::unique_ptr<ClockTimer> m_searchTimer;
    EmojiGridModel m_grid;
    int m_selected = 0;
    bool m_searching = false;
    QString m_searchText;
    QList<Emoji> m_results;
};

} // namespace vintorra
