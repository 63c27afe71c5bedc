#pragma once

#include <filesystem>

#include <QObject>

namespace brindleaf {

// Tells every window that Brindleaf itself has just written a file, so a window that shows it (a
// folder comparison holding it) brings itself up to date without waiting to be asked. Main thread.
class SavedFiles : public QObject {
    Q_OBJECT

public:
    static SavedFiles& shared();

    // `file` was written, as the writer named it (a link's path when written through a link).
    void announce(const std::filesystem::path& file);

signals:
    void saved(const std::filesystem::path& file);
};

}  // namespace brindleaf
