#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the start-up gate and the main screen's frame need of the spaces state holder. An adapter
// over that holder implements it; tests use a fake. `changed` fires when the list turns empty or
// not empty, the current space changes or the load status changes; a space added to a list that
// has some is not told (the ids are read when needed), so a burst of them costs these screens
// nothing.
class SpaceListSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ids in list order.
    virtual QStringList spaceIds() const = 0;
    virtual int spaceCount() const { return static_cast<int>(spaceIds().size()); }
    virtual std::optional<QString> currentSpaceId() const = 0;
    virtual bool isLoading() const = 0;
    virtual QString errorText() const = 0;

    virtual QCoro::Task<> loadSpaces() = 0;
    virtual void selectSpace(const QString &spaceId) = 0;

signals:
    void changed();
};

// Stands in until the spaces feature provides its state holder: an empty list that never loads.
class EmptySpaceListSource final : public SpaceListSource {
public:
    QStringList spaceIds() const override { return {}; }
    std::optional<QString> currentSpaceId() const override { return std::nullopt; }
    bool isLoading() const override { return false; }
    QString errorText() const override { return {}; }
    QCoro::Task<> loadSpaces() override { co_return; }
    void selectSpace(const QString &) override {}
};

} // namespace vintorra
