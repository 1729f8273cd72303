#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace vintorra {

class LoopingGifPlayer;

// An animated picture from a local file, looping forever (`LoopingGifFile` in QML): draws the
// player's current frame in its box, filling it ("cover", cropping what overflows) or fitting in
// it ("contain"), with low filtering. `loading` and `error` let the view show its spinner and its
// own error view.
class LoopingGifFile : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)

public:
    explicit LoopingGifFile(QQuickItem *parent = nullptr);
    ~LoopingGifFile() override;

    const QString &path() const { return m_path; }
    void setPath(const QString &path);
    const QString &fit() const { return m_fit; }
    void setFit(const QString &fit);
    bool loading() const;
    bool error() const;

    void paint(QPainter *painter) override;

signals:
    void pathChanged();
    void fitChanged();
    void stateChanged();

protected:
    void componentComplete() override;

private:
    std::unique_ptr<LoopingGifPlayer> m_player;
    QString m_path;
    QString m_fit = QStringLiteral("cover");
};

} // namespace vintorra
