#pragma once

#include <QObject>
#include <QStringList>
#include <qqmlintegration.h>

namespace vintorra {

// The four one-digit boxes of a 4-digit code (e-mail verification, password recovery): typing,
// pasting, Backspace and Enter, and when the code is complete enough to check on its own.
class PinCodeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList digits READ digits NOTIFY changed)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    // The verification screen checks the code as soon as it is complete; recovery waits for its button.
    Q_PROPERTY(bool autoSubmit READ autoSubmit WRITE setAutoSubmit NOTIFY changed)
    // While a check runs nothing starts another one.
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY changed)

public:
    static constexpr int kLength = 4;

    explicit PinCodeModel(QObject *parent = nullptr);

    // A box's text changed (typed or pasted): only digits count; one digit stays in its box and
    // moves on; several digits spread over the boxes from the first.
    Q_INVOKABLE void textChanged(int index, const QString &text);
    // Backspace pressed in a box: true when consumed (an empty box other than the first hands the
    // focus back without touching the previous digit).
    Q_INVOKABLE bool backspace(int index);
    // Enter in a box: the next box, or from the last one a submission.
    Q_INVOKABLE void enterPressed(int index);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void focusBox(int index);

    const QStringList &digits() const { return m_digits; }
    int focusIndex() const { return m_focus; }
    QString code() const { return m_digits.join(QString()); }
    bool isComplete() const { return code().size() == kLength; }
    bool autoSubmit() const { return m_autoSubmit; }
    void setAutoSubmit(bool on);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

Q_SIGNALS:
    void changed();
    // The code should be checked now (complete by typing or pasting, or Enter in the last box).
    void submitRequested();

private:
    void setFocus(int index);

    QStringList m_digits;
    int m_focus = 0;
    bool m_autoSubmit = false;
    bool m_busy = false;
};

} // namespace vintorra
