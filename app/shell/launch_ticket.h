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

signals:
    void finished();

private:
    void check();

    std::vector<QPointer<QObject>> m_attached;
    bool m_released = false;
    bool m_finished = false;
};

}  // namespace brindleaf
