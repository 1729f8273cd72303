#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>

namespace vintorra {

// Base of every application event: an immutable value stamped with the local time it was made.
// Subclasses keep their fields as public const members set by the constructor.
class AppEvent {
public:
    // Only the instant is taken here (cheap); it becomes local time when someone asks.
    AppEvent() : m_createdMs(QDateTime::currentMSecsSinceEpoch()) {}
    AppEvent(const AppEvent &) = default;
    AppEvent &operator=(const AppEvent &) = delete;
    virtual ~AppEvent() = default;

    // The local date and time at which the event was made.
    QDateTime timestamp() const { return QDateTime::fromMSecsSinceEpoch(m_createdMs); }
    virtual QString className() const = 0;
    // "AppEvent(<class name>)"; events with fields name their key fields.
    virtual QString toString() const { return QStringLiteral("AppEvent(%1)").arg(className()); }

protected:
    using Field = std::pair<const char *, QString>;
    // "<class name>(name: value, name: value)".
    QString describe(std::initializer_list<Field> fields) const {
        QString out = className() + QLatin1Char('(');
        bool first = true;
        for (const auto &[name, value] : fields) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += QLatin1String(name) + QStringLiteral(": ") + value;
        }
        return out + QLatin1Char(')');
    }

private:
    qint64 m_createdMs;
};

// Pieces of event text forms.
namespace eventtext {
inline QString of(const QString &text) { return text; }
inline QString of(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString of(qint64 number) { return QString::number(number); }
inline QString of(int number) { return QString::number(number); }
inline QString of(double number) { return QString::number(number); }
inline QString of(std::chrono::milliseconds d) { return QString::number(d.count()) + QStringLiteral("ms"); }
template <typename T>
QString of(const std::optional<T> &value) {
    return value ? of(*value) : QStringLiteral("null");
}
// Collections print as their size.
template <typename T>
QString of(const QList<T> &list) {
    return QString::number(list.size());
}
template <typename T>
QString of(const QSet<T> &set) {
    return QString::number(set.size());
}
} // namespace eventtext

#define VINTORRA_APP_EVENT(Name) \
public:                          \
    QString className() const override { return QStringLiteral(#Name); }

} // namespace vintorra
