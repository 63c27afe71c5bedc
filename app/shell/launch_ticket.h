#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

namespace brindleaf {

// Follows what was opened for one launch request, so that a launcher started with "--wait" returns
// when that is finished: the windows (or notices) opened while the request was being opened are
// attached, and `finished` is emitted once all of them are gone.
class LaunchTicket : public QObject {
    Q_OBJECT

public:
    LaunchTicket();
    ~LaunchTicket() override;

    // The ticket of the request being opened right now on this thread, if any.
    static LaunchTicket* current();

    // Makes the ticket current while the request is opened.
    class Scope {
    public:
        explicit Scope(LaunchTicket* ticket);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LaunchTicket* m_previous;
    };

    // Something opened for the request; the ticket waits for it to be destroyed.
    void attach(QObject* object);
    // The request has been opened: from now on the ticket finishes as soon as nothing attached
    // remains (at once when nothing was attached).
    void release();
    bool isFinished() const noexcept { return m_finished; }
    // What was opened has not done its work (a merge left unsaved or with conflicts): a waiting
    // launcher then exits with status 1, so git mergetool keeps the file unmerged.
    void setFailed(bool failed) noexcept { m_failed = failed; }
    // Failed as set, or because an attached object's `kFailedProperty` was true when it went (or
    // is now).
    bool hasFailed() const;
    // The bool property a window sets, and keeps up to date, while what it was opened for is not
    // done; every ticket the window is attached to follows it.
    static constexpr const char* kFailedProperty = "brindleafLaunchFailed";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void finished();

private:
    void check();

    struct Attached {
        QPointer<QObject> object;
        bool failed = false;
    };
    std::vector<Attached> m_attached;
    bool m_released = false;
    bool m_finished = false;
    bool m_failed = false;
};

}  // namespace brindleaf
