#pragma once

#include "presentation/widgets/commands/slash_command_form_result.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vintorra {

// What the built-in command forms share: whether the message being written carries attachments
// (a command cannot, so the form cannot be submitted then), the error line under the form, and the
// submission that either completes the form with its command or shows why not. The form stays open
// until it completes or is dismissed; it sends nothing itself.
class SlashCommandFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the command forms")
    Q_PROPERTY(bool hasAttachments READ hasAttachments WRITE setHasAttachments NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using QObject::QObject;

    bool hasAttachments() const { return m_hasAttachments; }
    void setHasAttachments(bool hasAttachments);
    bool canSubmit() const { return !m_hasAttachments; }
    const QString &error() const { return m_error; }
    // Set once the form has completed.
    const std::optional<SlashCommandFormResult> &result() const { return m_result; }

    // Checks the fields: true with the result kept and `completed` emitted, else the error is shown.
    // A completed form does not complete again (a second click sends nothing twice).
    Q_INVOKABLE bool submit();

Q_SIGNALS:
    void changed();
    void completed();

protected:
    // The command the fields make, or none with `error` set to the reason.
    virtual std::optional<SlashCommandFormResult> build(QString &error) const = 0;
    // Editing a field takes the error away.
    void clearError() { m_error.clear(); }

private:
    bool m_hasAttachments = false;
    QString m_error;
    std::optional<SlashCommandFormResult> m_result;
};

} // namespace vintorra
