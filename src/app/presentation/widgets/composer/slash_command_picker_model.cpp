/*
 * Turns a filtered command list into rows for a pop-up, with the status, row heights and scroll
 * offset that go with them. Free functions hold the rules and keep no state, while the model keeps
 * the last query, index and status and passes them in. Data enters through update, which builds
 * the rows, hands them to the keyed base class, derives the status from the new row count and then
 * signals. The view reads back through roles and asks for a scroll offset, which is measured with
 * the same row heights it lays out by.
 */
#include "presentation/widgets/composer/slash_command_picker_model.h"

#include "presentation/widgets/composer/message_input_slash_controller.h"

#include <algorithm>

namespace vintorra {

namespace slashpicker {

// Loading wins over an error, and an error over rows, so a failure hides commands that are still
// listed. An error of only spaces counts as none.
Status statusFor(bool loading, const std::optional<QString> &error, const QString &query, int count) {
    if (loading) return Status::loading;
    if (error && !error->trimmed().isEmpty()) return Status::failed;
    if (count > 0) return Status::list;
    return query.trimmed().isEmpty() ? Status::noCommands : Status::nothingFound;
}

QString statusText(Status status) {
    switch (status) {
    case Status::list: return {};
    case Status::loading: return QStringLiteral("Загружаем команды...");
    case Status::failed: return QStringLiteral("Не удалось загрузить команды");
    case Status::nothingFound: return QStringLiteral("Ничего не найдено");
    case Status::noCommands: return QStringLiteral("Нет доступных команд");
    }
    return {};
}

bool hasHeading(int count) { return count >= kHeadingFromCount; }

bool isCompact(qreal windowWidth, qreal rowWidth) { return windowWidth < kWideWindow || rowWidth < kWideRow; }

// Only compact rows vary: at a width of 500 a selected row with a hint is 64 high, and 48 without
// one.
int rowHeight(qreal windowWidth, qreal rowWidth, bool selected, bool hasHint) {
    if (!isCompact(windowWidth, rowWidth)) return kWideRowHeight;
    return selected && hasHint ? kCompactRowWithHintHeight : kCompactRowHeight;
}

int stepHeight(qreal windowWidth) { return windowWidth >= kWideWindow ? kWideRowHeight : kCompactRowHeight; }

// For "/help" and the query "he" the typed length is 1 + 2 = 3, giving "/he" and "lp". An empty
// query highlights nothing, not even the slash.
TriggerParts splitTrigger(const QString &trigger, const QString &query) {
    if (query.isEmpty() || !slashcommands::triggerMatches(trigger, query)) return {{}, trigger};
    const qsizetype typed = std::min<qsizetype>(1 + query.size(), trigger.size());
    return {trigger.left(typed), trigger.mid(typed)};
}

// Six wide rows without hints, the last selected: top is 4 + 26 + 5 * 40 = 230 and bottom 230 + 40
// + 4 = 274. A view 200 high at offset 0 then scrolls to 74.
std::optional<qreal> scrollTarget(int selectedIndex, const QList<bool> &rowHints, qreal windowWidth, qreal rowWidth,
                                  const ScrollView &view) {
    const int count = int(rowHints.size());
    if (!view.onScreen || count < 1) return std::nullopt;
    const int selected = std::clamp(selectedIndex, 0, count - 1);
    qreal top = kListPadding + (hasHeading(count) ? kHeadingHeight : 0);
    // Rows above the selected one count at their unselected height, since a hint enlarges only the
    // selected row.
    for (int i = 0; i < selected; ++i) top += rowHeight(windowWidth, rowWidth, false, rowHints.at(i));
    // The last row's bottom includes the padding under it, so the list ends where it ends.
    const qreal bottom = top + rowHeight(windowWidth, rowWidth, true, rowHints.at(selected)) + (selected == count - 1 ? kListPadding : 0);
    qreal target;
    // The top is tested first, so a row that sticks out at both ends is aligned by its top.
    if (top < view.offset) target = selected == 0 ? 0 : top;
    else if (bottom > view.offset + view.height) target = bottom - view.height;
    else return std::nullopt;
    // The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered
    // bounds.
    return std::clamp<qreal>(target, 0, std::max<qreal>(view.maxExtent, 0));
}

QString accessibleLabel(const SlashCommand &command) {
    return command.trigger + QStringLiteral(", ") + command.description + QStringLiteral(", ") +
           (command.isBuiltin ? QStringLiteral("встроенная команда") : QStringLiteral("команда бота"));
}

} // namespace slashpicker

// The index is stored as given: one outside the list marks no row, though scrolling clamps it to
// the nearest.
void SlashCommandPickerModel::update(const QList<SlashCommand> &commands, const QString &query, int selectedIndex,
                                     bool loading, const std::optional<QString> &error) {
    // Both old values are taken before the rows and the index are replaced, for the comparison at
    // the end.
    const int countBefore = count();
    const int selectedBefore = m_selectedIndex;
    QList<SlashPickerRow> next;
    next.reserve(commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const SlashCommand &c = commands.at(i);
        next.append({c, slashpicker::splitTrigger(c.trigger, query).typed, i == selectedIndex});
    }
    applyRows(std::move(next));
    m_query = query;
    m_selectedIndex = selectedIndex;
    // Must follow applyRows, because count() reads the model's rows and would otherwise give the
    // old number.
    m_status = slashpicker::statusFor(loading, error, query, count());
    // Sent on every update, even when nothing differs; selectionMoved comes after it, when the new
    // state is already readable.
    Q_EMIT changed();
    if (countBefore != count() || selectedBefore != m_selectedIndex) Q_EMIT selectionMoved();
}

QString SlashCommandPickerModel::statusKind() const {
    switch (m_status) {
    case slashpicker::Status::list: return {};
    case slashpicker::Status::loading: return QStringLiteral("loading");
    case slashpicker::Status::failed: return QStringLiteral("failed");
    case slashpicker::Status::nothingFound:
    case slashpicker::Status::noCommands: return QStringLiteral("empty");
    }
    return {};
}

qreal SlashCommandPickerModel::scrollTarget(qreal windowWidth, qreal rowWidth, qreal offset, qreal viewHeight, qreal maxExtent,
                                            bool onScreen) const {
    QList<bool> hints;
    hints.reserve(rows().size());
    for (const SlashPickerRow &row : rows()) hints.append(row.command.hasHint());
    return slashpicker::scrollTarget(m_selectedIndex, hints, windowWidth, rowWidth, {offset, viewHeight, maxExtent, onScreen})
        .value_or(offset);
}

// An index without a row yields an empty QVariant.
QVariant SlashCommandPickerModel::data(const QModelIndex &index, int role) const {
    const SlashPickerRow *row = rowAt(index);
    if (!row) return {};
    const SlashCommand &c = row->command;
    switch (role) {
    case Qt::DisplayRole:
    case TriggerRole: return c.trigger;
    case TypedRole: return row->typed;
    // Cut by the length of the stored typed part, so the two parts joined always give the whole
    // trigger.
    case RestRole: return c.trigger.mid(row->typed.size());
    case DescriptionRole: return c.description;
    case UsageHintRole: return c.hasHint() ? *c.usageHint : QString();
    case HasHintRole: return c.hasHint();
    case IsBuiltinRole: return c.isBuiltin;
    case SelectedRole: return row->selected;
    case AccessibleLabelRole: return slashpicker::accessibleLabel(c);
    default: return {};
    }
}

QHash<int, QByteArray> SlashCommandPickerModel::roleNames() const {
    return {{TriggerRole, "trigger"},         {TypedRole, "typed"},     {RestRole, "rest"},
            {DescriptionRole, "description"}, {UsageHintRole, "usageHint"}, {HasHintRole, "hasHint"},
            {IsBuiltinRole, "isBuiltin"},     {SelectedRole, "selected"}, {AccessibleLabelRole, "accessibleLabel"}};
}

// The trigger is not compared because it is the row's key. A role computed from several fields
// must be listed under each of them: the label is built from the description and the built-in
// flag, so it appears twice when both change.
QList<int> SlashCommandPickerModel::changedRoles(const SlashPickerRow &before, const SlashPickerRow &after) const {
    QList<int> roles;
    if (before.typed != after.typed) roles << TypedRole << RestRole;
    if (before.selected != after.selected) roles << SelectedRole;
    if (before.command.description != after.command.description) roles << DescriptionRole << AccessibleLabelRole;
    if (before.command.usageHint != after.command.usageHint) roles << UsageHintRole << HasHintRole;
    if (before.command.isBuiltin != after.command.isBuiltin) roles << IsBuiltinRole << AccessibleLabelRole;
    return roles;
}

} // namespace vintorra
