/*
 * Keeps the boxes of the code in `m_digits`, one string per box and empty when unfilled, together
 * with the focused box. `textChanged` stores the digits, moves the focus and emits `changed`
 * before any `submitRequested`, so the views are up to date when a check starts.
 */
#include "presentation/widgets/auth/pin_code_model.h"

#include <algorithm>

namespace vintorra {

PinCodeModel::PinCodeModel(QObject *parent) : QObject(parent) {
    for (int i = 0; i < kLength; ++i) m_digits.append(QString());
}

void PinCodeModel::setAutoSubmit(bool on) {
    if (m_autoSubmit == on) return;
    m_autoSubmit = on;
    Q_EMIT changed();
}

void PinCodeModel::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT changed();
}

// Clamps but emits nothing, so callers can change digits and focus together and announce both with
// one `changed`.
void PinCodeModel::setFocus(int index) { m_focus = std::clamp(index, 0, kLength - 1); }

void PinCodeModel::focusBox(int index) {
    setFocus(index);
    Q_EMIT changed();
}

void PinCodeModel::textChanged(int index, const QString &text) {
    if (index < 0 || index >= kLength) return;
    QString found;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) found.append(c);
    bool submit = false;
    if (found.isEmpty()) {
        m_digits[index].clear();
    } else if (found.size() == 1) {
        m_digits[index] = found;
        if (index < kLength - 1) setFocus(index + 1);
        else submit = true;
    } else {
        // Pasting "12a3" leaves "123": the first three boxes are filled, the fourth is emptied and
        // the focus rests on the third. Digits beyond the fourth are dropped.
        const int placed = std::min<int>(int(found.size()), kLength);
        for (int k = 0; k < kLength; ++k) m_digits[k] = k < placed ? QString(found[k]) : QString();
        setFocus(placed - 1);
        submit = placed == kLength;
    }
    Q_EMIT changed();
    if (submit && m_autoSubmit && !m_busy) Q_EMIT submitRequested();
}

bool PinCodeModel::backspace(int index) {
    if (index <= 0 || index >= kLength || !m_digits[index].isEmpty()) return false;
    setFocus(index - 1);
    Q_EMIT changed();
    return true;
}

void PinCodeModel::enterPressed(int index) {
    if (index < kLength - 1) {
        focusBox(index + 1);
        return;
    }
    // Enter asks for a check even when `autoSubmit` is off.
    if (!m_busy) Q_EMIT submitRequested();
}

void PinCodeModel::clear() {
    for (QString &digit : m_digits) digit.clear();
    setFocus(0);
    Q_EMIT changed();
}

} // namespace vintorra
