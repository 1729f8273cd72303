#pragma once

#include <QDateTime>
#include <QString>

namespace vintorra {

// Base of every application event: an immutable value stamped with the local time it was made.
class AppEvent {
public:
    AppEvent() : m_timestamp(QDateTime::currentDateTime()) {}
    virtual ~AppEvent() = default;

    const QDateTime &timestamp() const { return m_timestamp; }
    virtual QString className() const = 0;
    // "AppEvent(<class name>)"; events with fields name their key fields.
    virtual QString toString() const { return QStringLiteral("AppEvent(%1)").arg(className()); }

private:
    QDateTime m_timestamp;
};

#define VINTORRA_APP_EVENT(Name) \
public:                          \
    QString className() const override { return QStringLiteral(#Name); }

} // namespace vintorra
