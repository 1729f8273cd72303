#pragma once

#include "presentation/providers/messages/message_list_model.h"
#include "presentation/widgets/messages/timeline_model.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class SpaceTagsProvider;
class ThreadProvider;

// The open thread as its side panel and page show it: the title (pinned title, else the root's
// thread title, else "Тред"), where it hangs ("в #канал"), the root message, pinning and renaming
// for holders of the pin right, and closing. A pin, unpin or rename the service turns down is
// told with the holder's text for it (the limit, a missing right, the service's own words).
class ThreadPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The root message as one timeline row of its own (no acts, not grouped, no thread summary).
    Q_PROPERTY(vintorra::TimelineModel *root READ root CONSTANT)
    Q_PROPERTY(QAbstractItemModel *replies READ replies NOTIFY changed)
    // The open thread's message list, for the timeline and the composer; none while none is open.
    Q_PROPERTY(QObject *messages READ messages NOTIFY changed)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY changed)
    Q_PROPERTY(bool canPin READ canPin NOTIFY changed)
    Q_PROPERTY(bool pinning READ pinning NOTIFY changed)

public:
    struct Dependencies {
        ThreadProvider *threads = nullptr;
        ConversationsProvider *conversations = nullptr;
        SpaceTagsProvider *tags = nullptr;
    };
    explicit ThreadPanelModel(QObject *parent = nullptr);
    ThreadPanelModel(Dependencies dependencies, QObject *parent = nullptr);

    bool isOpen() const;
    QString title() const;
    QString subtitle() const;
    TimelineModel *root() { return &m_root; }
    // The open thread's messages, newest first; none while no list is open.
    QAbstractItemModel *replies() const;
    QObject *messages() const;
    bool isPinned() const;
    bool canPin() const;
    bool pinning() const { return m_pinning; }

    Q_INVOKABLE void togglePin();
    QCoro::Task<> handleTogglePin();
    QCoro::Task<> handleRename(QString threadId, QString title);
    Q_INVOKABLE void rename(const QString &typed);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();
    void snackbar(const QString &text);

private:
    void showRoot();
    void tellFailure();

    Dependencies m_deps;
    bool m_pinning = false;
    // The conversations holder's text for the last thread change it could not make: told just before
    // the change answers false, so the panel shows why its own change failed.
    QString m_lastFailure;
    MessageListModel m_rootRow;
    TimelineModel m_root;
};

} // namespace vintorra
