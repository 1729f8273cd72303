#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace vintorra {

// The page stack of the root view. Pages are named: the routes "/welcome" and "/main" and the
// screens that features register ("AppInitializer", "LoginScreen", …). C++ and QML both navigate
// through it; the root view's StackView follows its requests. Every page gets an id when it is
// put on the stack, passed to it as the property `pageId`, so a screen can ask "am I still shown"
// or "am I the current page" before it navigates.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int currentPageId READ currentPageId NOTIFY changed)

public:
    // Not default-constructible on purpose: QML must take the registry's object through `create`.
    explicit Navigator(QObject *parent);
    static Navigator *create(QQmlEngine *, QJSEngine *);

    void registerPage(const QString &name, const QUrl &url);
    bool hasPage(const QString &name) const { return m_pages.contains(name); }
    QUrl urlOf(const QString &name) const { return m_pages.value(name); }

    // Puts a page on top. Returns its id, or 0 for an unknown page.
    Q_INVOKABLE int push(const QString &page, const QVariantMap &properties = {});
    // Replaces every page with this one.
    Q_INVOKABLE int replaceAll(const QString &page, const QVariantMap &properties = {});
    // Replaces the requesting page with another, only while the requester is the current page.
    Q_INVOKABLE int replaceCurrent(int requesterId, const QString &page, const QVariantMap &properties = {});
    // Like replaceCurrent, but also when other pages lie above the requester: they go as well.
    Q_INVOKABLE int replaceShown(int requesterId, const QString &page, const QVariantMap &properties = {});
    // Removes the top page (never the last one).
    Q_INVOKABLE bool pop();
    // Removes this page and whatever lies above it, never a page beneath it. A page that is no
    // longer on the stack (closed already, or replaced) closes nothing: two closers of one page, or
    // one that runs late, cannot take another page with it.
    Q_INVOKABLE bool close(int pageId);

    Q_INVOKABLE bool isCurrent(int pageId) const { return pageId != 0 && currentPageId() == pageId; }
    Q_INVOKABLE bool isShown(int pageId) const;

    int depth() const { return static_cast<int>(m_stack.size()); }
    QString currentPage() const { return m_stack.isEmpty() ? QString() : m_stack.last().name; }
    int currentPageId() const { return m_stack.isEmpty() ? 0 : m_stack.last().id; }
    QStringList pageNames() const;

signals:
    void changed();
    // For the StackView: keep `keep` pages from the bottom, then push this page.
    void stackRequested(int keep, const QUrl &url, const QVariantMap &properties);

private:
    struct Entry {
        int id;
        QString name;
    };
    int place(int keep, const QString &page, QVariantMap properties);

    QHash<QString, QUrl> m_pages;
    QList<Entry> m_stack;
    int m_nextId = 1;
};

} // namespace vintorra
