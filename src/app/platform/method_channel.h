#pragma once

#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace vintorra {

// One call on a named channel between the client and the program that hosts it.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// How a handler answers a call: a value, an error with a code, or "not implemented".
class MethodResult {
public:
    static MethodResult success(QVariant value = {}) { return MethodResult(Kind::Success, std::move(value), {}, {}); }
    static MethodResult error(QString code, QString message) {
        return MethodResult(Kind::Error, {}, std::move(code), std::move(message));
    }
    static MethodResult notImplemented() { return MethodResult(Kind::NotImplemented, {}, {}, {}); }

    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QVariant &value() const { return m_value; }
    const QString &errorCode() const { return m_code; }
    const QString &errorMessage() const { return m_message; }

private:
    enum class Kind { Success, Error, NotImplemented };
    MethodResult(Kind kind, QVariant value, QString code, QString message)
        : m_kind(kind), m_value(std::move(value)), m_code(std::move(code)), m_message(std::move(message)) {}
    Kind m_kind;
    QVariant m_value;
    QString m_code;
    QString m_message;
};

// A failed channel call: the handler's error, "not_implemented", or "missing_plugin" when nobody
// serves the channel.
class MethodChannelException : public std::exception {
public:
    MethodChannelException(QString code, QString message);
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    QString m_message;
    std::string m_what;
};

// A named channel. The side that serves a channel installs a handler under its name; the other
// side invokes methods on it. Both sides live in this process (the runner links the client), so
// the "messenger" is a process-wide table of handlers; arguments and results are values and are
// copied across, nobody keeps a reference into the other side.
class MethodChannel {
public:
    using Handler = std::function<MethodResult(const MethodCall &)>;

    explicit MethodChannel(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    // Installs (or, with an empty handler, removes) the handler that serves this channel. The
    // answer names this installation for `removeMethodCallHandler`.
    quint64 setMethodCallHandler(Handler handler) const;
    // Removes the handler only while it is still the one installed under `installation`: a server
    // that goes away leaves alone whoever took the channel over since.
    void removeMethodCallHandler(quint64 installation) const;
    bool hasHandler() const;

    // Calls a method and waits for its answer. Throws MethodChannelException for an error answer,
    // an unserved method ("not_implemented") or an unserved channel ("missing_plugin").
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // Sends a call without asking for an answer: errors and unserved channels are dropped. The
    // call is delivered in a later turn of the event loop, never inside the caller's own stack.
    void send(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
};

} // namespace vintorra
