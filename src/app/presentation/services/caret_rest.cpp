/*
 * Watches the application's events to count caret blinks, and switches the caret between blinking
 * and resting through the application-wide cursor flash time. Input sets the count back to zero
 * and wakes a resting caret. Both switches end by refreshing the focused field.
 */
#include "presentation/services/caret_rest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QWindow>

namespace vintorra {

CaretRest::CaretRest(QObject *parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

CaretRest::~CaretRest() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    // The flash time belongs to the whole application, so a rest must not outlive this object.
    if (m_resting) wake();
}

bool CaretRest::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    // With kBlinksBeforeRest at 10, the tenth timer event in a row without input starts the rest.
    case QEvent::Timer:
        // Only the text controls' own timer: the caret's blink.
        if (!m_resting && watched->inherits("QQuickTextControl") && ++m_blinks >= kBlinksBeforeRest) rest();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::Wheel:
        m_blinks = 0;
        if (m_resting) wake();
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver; this filter only watches.
    return false;
}

void CaretRest::rest() {
    auto *hints = QGuiApplication::styleHints();
    if (!hints) return;
    m_resting = true;
    // Saved before the zero is written, since wake restores this value.
    m_flashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);  // a caret with no flash time stays lit and sets no timer
    refreshFocusedCaret();
}

void CaretRest::wake() {
    m_resting = false;
    m_blinks = 0;
    if (auto *hints = QGuiApplication::styleHints()) hints->setCursorFlashTime(m_flashTime);
    refreshFocusedCaret();
}

void CaretRest::refreshFocusedCaret() {
    QWindow *window = QGuiApplication::focusWindow();
    QObject *focused = window ? window->focusObject() : nullptr;
    if (!focused) {
        // A window that is not active still shows its focused field's caret.
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (QObject *f = w->focusObject(); f && f->property("cursorVisible").toBool()) focused = f;
    }
    if (!focused || !focused->property("cursorVisible").toBool()) return;
    // Only a change of value has an effect, so the property goes off and then on.
    focused->setProperty("cursorVisible", false);
    focused->setProperty("cursorVisible", true);
}

} // namespace vintorra
