#pragma once

#include "core/utils/clock.h"
#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MainScreenModel;

// The author filter's chooser: every change of the field waits 250 ms, then, from two characters on,
// asks for up to 20 members; only the answer to the latest request is shown.
class FromUserPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::MainScreenModel *host READ host WRITE setHost NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    // "" while members are listed, else the line shown in their place.
    Q_PROPERTY(QString hint READ hint NOTIFY stateChanged)
    // displayName, username, avatarUrl
    Q_PROPERTY(QAbstractItemModel *members READ members CONSTANT)

public:
    static constexpr Millis kDebounce{250};
    static constexpr int kMinimumLength = 2;

    explicit FromUserPickerModel(QObject *parent = nullptr);

    MainScreenModel *host() const { return m_host; }
    void setHost(MainScreenModel *host);
    bool isLoading() const { return m_loading; }
    QString hint() const;
    VariantRowsModel *members() { return &m_members; }

    Q_INVOKABLE void setText(const QString &text);

signals:
    void stateChanged();

private:
    QCoro::Task<> load(QString text, int generation);

    QPointer<MainScreenModel> m_host;
    QString m_text;
    bool m_loading = false;
    int m_generation = 0;
    DeferredTimer m_debounce;
    VariantRowsModel m_members;
};

} // namespace vintorra
