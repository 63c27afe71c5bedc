#include "app/folder_window/folder_dates_dialog.h"

#include <chrono>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/dialog_awaiter.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using namespace std::chrono;
using ViewText::q;

QDateTime localDateTime(FolderDate date) {
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(date.time_since_epoch()).count());
}

FolderDate folderDate(const QDateTime& dateTime) {
    return FolderDate(duration_cast<FolderDate::duration>(milliseconds(dateTime.toMSecsSinceEpoch())));
}

QLabel* textLabel(const std::string& text, const char* objectName, QWidget* parent) {
    auto* label = new QLabel(q(text), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

FolderDatesDialog::FolderDatesDialog(const FolderDateRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName("folderDatesDialog");
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(q(request.message));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);

    QLabel* message = textLabel(request.message, "folderDatesMessage", this);
    QFont bold = message->font();
    bold.setWeight(QFont::DemiBold);
    message->setFont(bold);
    column->addWidget(message);
    QLabel* information = textLabel(request.information, "folderDatesInformation", this);
    information->setMaximumWidth(kPickerWidth + 120);
    column->addWidget(information);
    column->addSpacing(6);

    m_picker = new QDateTimeEdit(localDateTime(request.start), this);
    m_picker->setObjectName("folderDatesPicker");
    m_picker->setAccessibleName(QStringLiteral("Modification date"));
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_picker->setCalendarPopup(false);
    m_picker->setFixedWidth(kPickerWidth);
    column->addWidget(m_picker);
    m_contents = new QCheckBox(QStringLiteral("Also change items inside folders"), this);
    m_contents->setObjectName("folderDatesContents");
    column->addWidget(m_contents);

    auto* buttons = new QDialogButtonBox(this);
    m_set = buttons->addButton(QStringLiteral("Set Date"), QDialogButtonBox::AcceptRole);
    m_set->setObjectName("folderDatesSet");
    m_set->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("folderDatesCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    m_picker->setFocus();
}

FolderDateChoice FolderDatesDialog::choice() const {
    return {.date = folderDate(m_picker->dateTime()), .includingContents = m_contents->isChecked()};
}

QCoro::Task<std::optional<FolderDateChoice>> FolderDatesDialog::ask(QWidget* window, FolderDateRequest request) {
    auto* dialog = new FolderDatesDialog(request, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    DialogAwaiter<std::optional<FolderDateChoice>> awaiter{
        .dialog = dialog,
        .read = [](QDialog& shown, int code) -> std::optional<FolderDateChoice> {
            if (code != QDialog::Accepted) return std::nullopt;
            return static_cast<FolderDatesDialog&>(shown).choice();
        },
    };
    std::optional<FolderDateChoice> chosen = co_await awaiter;
    co_return chosen;
}

}  // namespace brindleaf
