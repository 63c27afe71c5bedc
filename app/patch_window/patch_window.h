#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/patch_window/patch_session.h"
#include "app/requests/patch_request.h"

class QAction;

namespace brindleaf {

class PatchView;
class WindowManager;

// The patch window: the patch content over its session, and a toolbar to open another patch and
// check the files again. The request's patch is opened, with its folder when it names one.
class PatchWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 380;

    explicit PatchWindow(std::optional<PatchRequest> request, QWidget* parent = nullptr);
    ~PatchWindow() override;

    PatchSession* session() const { return m_session.get(); }
    PatchView* view() const { return m_view; }
    QAction* checkAgainAction() const { return m_checkAgain; }

    static void registerScene(WindowManager& manager);

private:
    void refresh();

    std::unique_ptr<PatchSession> m_session;
    PatchView* m_view = nullptr;
    QAction* m_openPatch = nullptr;
    QAction* m_checkAgain = nullptr;
};

}  // namespace brindleaf
