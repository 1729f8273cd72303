#include "presentation/utils/picker_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vintorra::pickerfolders {

QString forFiles() { return QDir::homePath(); }

QString forPictures() {
    // The platform names a Pictures folder even when it does not exist.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return forFiles();
}

} // namespace vintorra::pickerfolders
