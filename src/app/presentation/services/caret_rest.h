#pragma once

#include <QObject>

namespace vintorra {

// The text caret stops blinking and stays lit once it has blinked `kBlinksBeforeRest` times with no
// key, click or text input, and blinks again at the next one. Each blink redraws the window, so a
// focused composer alone kept an idle client drawing and waking twice a second for ever. The rest
// is counted in the caret's own blinks, so nothing else needs to keep time.
class CaretRest : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlinksBeforeRest = 10;

    explicit CaretRest(QObject *parent = nullptr);
    ~CaretRest() override;

    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();
    void wake();
    // The focused field takes the flash time anew (its blink timer is set when its caret is shown).
    static void refreshFocusedCaret();

    int m_blinks = 0;
    bool m_resting = false;
    int m_flashTime = 0;
};

} // namespace vintorra
