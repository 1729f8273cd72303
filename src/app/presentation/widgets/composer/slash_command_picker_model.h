#pragma once

#include "domain/entities/slash_command.h"
#include "presentation/utils/keyed_list_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vintorra {

// The measures and rules of the slash-command pop-up, as functions a test reaches.
namespace slashpicker {

inline constexpr int kMaxPanelHeight = 280;
inline constexpr int kHeadingHeight = 26;
// From this many commands the list has its heading.
inline constexpr int kHeadingFromCount = 4;
inline constexpr int kListPadding = 4;  // above and below the rows
inline constexpr int kWideRowHeight = 40;
inline constexpr int kCompactRowHeight = 48;
inline constexpr int kCompactRowWithHintHeight = 64;
inline constexpr qreal kWideWindow = 600;
inline constexpr qreal kWideRow = 480;
inline constexpr int kHintChipMaxWidth = 220;

// What the pop-up shows instead of the list, the first that holds.
enum class Status { list, loading, failed, nothingFound, noCommands };
Status statusFor(bool loading, const std::optional<QString> &error, const QString &query, int count);
// The status row's text ("" for the list). The failure's own text is never shown.
QString statusText(Status status);

bool hasHeading(int count);
// A narrow window or a narrow row lays the rows out for touch: taller, with wider sides.
bool isCompact(qreal windowWidth, qreal rowWidth);
// A row's height: a selected compact row with a hint grows to show the hint under the trigger.
int rowHeight(qreal windowWidth, qreal rowWidth, bool selected, bool hasHint);
// The height one row counts for when scrolling, and the status row's height: by the window alone.
int stepHeight(qreal windowWidth);

// The trigger drawn in two parts: the typed part (bold, accent) and the rest. The typed part is
// the slash and as many characters as the query has, when the trigger starts with "/" and the
// query ignoring case; else nothing is highlighted.
struct TriggerParts {
    QString typed;
    QString rest;
    bool operator==(const TriggerParts &) const = default;
};
TriggerParts splitTrigger(const QString &trigger, const QString &query);

// The list's scroll position and size, as the view has laid it out.
struct ScrollView {
    qreal offset = 0;
    qreal height = kMaxPanelHeight;
    qreal maxExtent = 0;
    bool onScreen = true;
};
// Where the list scrolls so that the selected row is seen whole: its top when it is above the view
// (the very top for the first row, so the heading shows), its bottom at the view's bottom when it is
// below, else nowhere (none). Rows are measured as they are laid out (`rowHeight` by the window and
// the row width, the selected row with its hint), under the padding and the heading; `rowHints`
// tells which rows have a usage hint. The target stays within 0 … maxExtent; nothing moves while the
// list is not shown or is empty.
std::optional<qreal> scrollTarget(int selectedIndex, const QList<bool> &rowHints, qreal windowWidth, qreal rowWidth,
                                  const ScrollView &view);

// What a screen reader says for a row.
QString accessibleLabel(const SlashCommand &command);

} // namespace slashpicker

struct SlashPickerRow {
    SlashCommand command;
    QString typed;  // the highlighted start of the trigger
    bool selected = false;

    const QString &key() const { return command.trigger; }
    bool operator==(const SlashPickerRow &other) const {
        return command.trigger == other.command.trigger && command.description == other.command.description &&
               command.usageHint == other.command.usageHint && command.isBuiltin == other.command.isBuiltin &&
               typed == other.typed && selected == other.selected;
    }
};

// What the slash-command pop-up shows: the composer's filtered commands as rows (the typed part of
// each trigger split off, the selected one marked), or the status row that stands in for them while
// loading, after a failure or when nothing is listed, and the heading over four or more rows. The
// composer hands it every change; the rows change row by row, so a moved selection touches two.
class SlashCommandPickerModel : public KeyedListModel<SlashPickerRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the composer")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool statusVisible READ statusVisible NOTIFY changed)
    // "loading", "failed" or "empty" (nothing found, no commands); "" while the list shows.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool headingVisible READ headingVisible NOTIFY changed)

public:
    enum Role {
        TriggerRole = Qt::UserRole + 1,
        TypedRole,
        RestRole,
        DescriptionRole,
        UsageHintRole,
        HasHintRole,
        IsBuiltinRole,
        SelectedRole,
        AccessibleLabelRole,
    };
    Q_ENUM(Role)

    using KeyedListModel<SlashPickerRow>::KeyedListModel;

    // The pop-up's inputs: the commands to list (in display order), the query, the highlighted row,
    // and the command list's loading flag and failure.
    void update(const QList<SlashCommand> &commands, const QString &query, int selectedIndex, bool loading,
                const std::optional<QString> &error);

    int count() const { return int(rows().size()); }
    const QString &query() const { return m_query; }
    int selectedIndex() const { return m_selectedIndex; }
    slashpicker::Status status() const { return m_status; }
    bool statusVisible() const { return m_status != slashpicker::Status::list; }
    QString statusKind() const;
    QString statusText() const { return slashpicker::statusText(m_status); }
    bool headingVisible() const { return slashpicker::hasHeading(count()); }

    Q_INVOKABLE bool compact(qreal windowWidth, qreal rowWidth) const { return slashpicker::isCompact(windowWidth, rowWidth); }
    Q_INVOKABLE int rowHeight(qreal windowWidth, qreal rowWidth, bool selected, bool hasHint) const {
        return slashpicker::rowHeight(windowWidth, rowWidth, selected, hasHint);
    }
    Q_INVOKABLE int statusRowHeight(qreal windowWidth) const { return slashpicker::stepHeight(windowWidth); }
    // The offset the list jumps to so that the selection is seen; `offset` itself when nothing moves.
    Q_INVOKABLE qreal scrollTarget(qreal windowWidth, qreal rowWidth, qreal offset, qreal viewHeight, qreal maxExtent,
                                   bool onScreen) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void changed();
    // The highlighted row or the number of rows changed: the view brings the selection into sight
    // once the rows are laid out.
    void selectionMoved();

protected:
    QList<int> changedRoles(const SlashPickerRow &before, const SlashPickerRow &after) const override;

private:
    QString m_query;
    int m_selectedIndex = 0;
    slashpicker::Status m_status = slashpicker::Status::noCommands;
};

} // namespace vintorra
