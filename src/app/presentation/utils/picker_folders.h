#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

namespace pickerfolders {

// Where a file dialog first opens (later openings of the same dialog stay where the user went):
// pictures and videos in the user's Pictures folder when there is one, anything else, and pictures
// without that folder, in the home folder. Never the program's working folder, which is where a
// dialog without a folder opens and means nothing to the user.
QString forFiles();
QString forPictures();

} // namespace pickerfolders

// The same for views (`PickerFolders` in QML), as folder addresses for a dialog's `currentFolder`.
class PickerFolders : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PickerFolders)
    QML_SINGLETON

public:
    explicit PickerFolders(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QUrl files() const { return QUrl::fromLocalFile(pickerfolders::forFiles()); }
    Q_INVOKABLE QUrl pictures() const { return QUrl::fromLocalFile(pickerfolders::forPictures()); }
};

} // namespace vintorra
