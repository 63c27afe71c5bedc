#include "app/base/trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/base/error.h"

namespace brindleaf::Trash {

namespace {

Function& replacement() {
    static Function function;
    return function;
}

}  // namespace

void moveToTrash(const std::filesystem::path& item) {
    if (const Function& function = replacement()) {
        function(item);
        return;
    }
    moveToDesktopTrash(item);
}

void moveToDesktopTrash(const std::filesystem::path& item) {
    // Qt makes the home trash only inside an existing data folder; without one it trashes into
    // "files" and "info" under the current folder. The trash is created on demand, so its parent is too.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(QFile::decodeName(QByteArray::fromStdString(item.string())));
    if (!file.moveToTrash()) throw Error(file.errorString().toStdString());
}

void setFunction(Function function) {
    replacement() = std::move(function);
}

}  // namespace brindleaf::Trash
