#pragma once

#include <QObject>

#include <memory>

namespace vintorra {

// Whether the operating system prefers dark applications; followed by the "system" theme mode.
// Reading never blocks: the answer may arrive after construction and is announced by `changed`.
class SystemThemeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool prefersDark() const { return m_prefersDark; }

    // The platform's monitor (desktop portal setting on Linux, the registry on Windows).
    static std::unique_ptr<SystemThemeMonitor> create();

signals:
    void changed();

protected:
    void setPrefersDark(bool dark) {
        if (dark == m_prefersDark) return;
        m_prefersDark = dark;
        Q_EMIT changed();
    }

private:
    bool m_prefersDark = false;
};

} // namespace vintorra
