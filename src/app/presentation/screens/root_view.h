#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQmlEngine;

namespace vintorra {

class AppTheme;
class Navigator;
class SystemThemeMonitor;

// The root view `VintorraPlatformApp`: the application frame (title, themes with the user's theme
// mode, the first screen and the named routes) and the state holders every view may use, handed
// to QML as singletons under their class names.
class RootView : public QObject {
    Q_OBJECT
public:
    explicit RootView(QObject *parent = nullptr);
    ~RootView() override;

    // Registers the QML types and singletons and puts the theme, the navigator and the pages in
    // the registry. Call once, before anything loads QML.
    static void prepare();
    // Import paths every engine of the client needs.
    static void configureEngine(QQmlEngine &engine);

    // Compiles the root view ahead (off the UI thread where the engine can), so that `show` has
    // little left to do once the start-up steps are done.
    void preload();
    // Creates the window hidden, puts its first page in it, then shows it. `windowCreated` hears
    // the window once it exists, before it is shown.
    bool show(const std::function<void(QQuickWindow *)> &windowCreated);

    QQuickWindow *window() const { return m_window; }

signals:
    // The first frame of the first page has been drawn.
    void firstFrameSwapped();

private:
    void ensureEngine();
    void wireTheme();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<SystemThemeMonitor> m_systemTheme;
    QPointer<QQuickWindow> m_window;
};

} // namespace vintorra
