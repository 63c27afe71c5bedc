#pragma once

#include <coroutine>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace brindleaf {

// Shows a dialog and resumes the awaiting coroutine on the main thread once it finishes, with what
// `read` makes of it, or once it is destroyed first (with its window, say), with `fallback`. A
// window-modal dialog opens as a sheet on its window; any other is shown with its own modality
// (`QDialog::open` would make every dialog window-modal, and a parentless one modal to nothing).
template <class Result>
struct DialogAwaiter {
    QPointer<QDialog> dialog;
    std::function<Result(QDialog& dialog, int code)> read;
    Result fallback{};

    struct State {
        Result result{};
        bool done = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto finish = [state = state, handle](Result result) {
            if (state->done) return;
            state->done = true;
            state->result = std::move(result);
            QMetaObject::invokeMethod(
                qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QDialog* shown = dialog.data();
        QObject::connect(shown, &QDialog::finished, shown,
                         [finish, read = read, shown](int code) { finish(read(*shown, code)); });
        QObject::connect(shown, &QObject::destroyed, [finish, fallback = fallback] { finish(fallback); });
        if (shown->windowModality() == Qt::WindowModal)
            shown->open();
        else
            shown->show();
    }
    Result await_resume() { return state->done ? std::move(state->result) : fallback; }
};

}  // namespace brindleaf
