#pragma once

#include <QDialog>

#include "app/home/welcome_session.h"

class QLabel;

namespace brindleaf {

// The welcome sheet: four facts about the application and the two sample comparisons. Whichever
// way it closes, the session records that the welcome was seen.
class WelcomeView : public QDialog {
    Q_OBJECT

public:
    WelcomeView(WelcomeSession* session, QWidget* parent = nullptr);
    ~WelcomeView() override;
    WelcomeSession* session() const noexcept { return m_session; }

    // The fixed width of the sheet, padding included.
    static constexpr int kWidth = 520;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* point(std::string_view symbol, const QString& title, const QString& detail);
    void showError();

    WelcomeSession* m_session;
    QLabel* m_error;
    bool m_wasShown = false;
};

}  // namespace brindleaf
