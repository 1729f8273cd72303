/*
 * Keeps the list of open pages and tells the view how to follow it through stackRequested. Each
 * push or replace ends in place, which cuts the list to a number of bottom entries and appends
 * one; pop and close only cut, and send an empty URL because nothing is to be pushed. The list is
 * changed before the signals go out, so listeners already read the new stack.
 */
#include "presentation/navigation/navigator.h"

#include "presentation/utils/qml_singleton.h"

#include <QDebug>

namespace vintorra {

Navigator::Navigator(QObject *parent) : QObject(parent) {}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *) { return qmlSingletonFromRegistry<Navigator>(); }

void Navigator::registerPage(const QString &name, const QUrl &url) { m_pages.insert(name, url); }

QStringList Navigator::pageNames() const {
    QStringList names;
    for (const Entry &e : m_stack) names.append(e.name);
    return names;
}

bool Navigator::isShown(int pageId) const {
    for (const Entry &e : m_stack) {
        if (e.id == pageId) return true;
    }
    return false;
}

int Navigator::place(int keep, const QString &page, QVariantMap properties) {
    if (!m_pages.contains(page)) {
        qWarning().noquote() << "Navigator: unknown page" << page;
        return 0;
    }
    // Ids count up from 1 and are not handed out again when a page leaves, so a stale id matches
    // nothing and 0 stays free to mean failure.
    const int id = m_nextId++;
    m_stack = m_stack.mid(0, keep);
    m_stack.append({id, page});
    properties.insert(QStringLiteral("pageId"), id);
    Q_EMIT stackRequested(keep, m_pages.value(page), properties);
    Q_EMIT changed();
    return id;
}

int Navigator::push(const QString &page, const QVariantMap &properties) { return place(depth(), page, properties); }

int Navigator::replaceAll(const QString &page, const QVariantMap &properties) { return place(0, page, properties); }

int Navigator::replaceCurrent(int requesterId, const QString &page, const QVariantMap &properties) {
    if (!isCurrent(requesterId)) return 0;
    return place(depth() - 1, page, properties);
}

int Navigator::replaceShown(int requesterId, const QString &page, const QVariantMap &properties) {
    for (int i = 0; i < m_stack.size(); ++i) {
        // With four pages and the requester at index 1, place(1, ...) keeps the bottom page and
        // leaves a depth of 2.
        if (m_stack.at(i).id == requesterId) return place(i, page, properties);
    }
    return 0;
}

bool Navigator::pop() {
    if (m_stack.size() <= 1) return false;
    m_stack.removeLast();
    Q_EMIT stackRequested(depth(), QUrl(), {});
    Q_EMIT changed();
    return true;
}

bool Navigator::close(int pageId) {
    // Starting at index 1 keeps the bottom page: its id yields false, like an unknown one.
    for (int i = 1; i < m_stack.size(); ++i) {
        if (m_stack.at(i).id != pageId) continue;
        m_stack = m_stack.mid(0, i);
        Q_EMIT stackRequested(i, QUrl(), {});
        Q_EMIT changed();
        return true;
    }
    return false;
}

} // namespace vintorra
