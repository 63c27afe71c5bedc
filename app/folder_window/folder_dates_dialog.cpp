/*
 * Asks for a modification date in a modal dialog and hands the answer back through a coroutine.
 * ask() creates the dialog and waits; an accepted dialog is read with choice(), and any other
 * ending gives no value. The start date becomes a local QDateTime for the picker, and the picked
 * one goes back through milliseconds. "Set Date" closes the dialog only if isHeld() agrees, and
 * folderDate() clamps to the same two limits.
 */
#include "app/folder_window/folder_dates_dialog.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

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

// The cast to milliseconds drops anything finer. The QDateTime made from them is in local time,
// which is what the picker shows.
QDateTime localDateTime(FolderDate date) {
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(date.time_since_epoch()).count());
}

// The dates an item can be given: those the file systems hold (ext4 and XFS begin at the end of
// 1901, the signed 32-bit seconds) and that the dates themselves can carry (nanoseconds since 1970
// in 64 bits end in 2262). Outside them a date would wrap around or be cut off without a word.
constexpr std::int64_t kEarliestSeconds = -2147483648LL;  // 1901-12-13 20:45:52 UTC
// The cast drops the fraction of the last second, so the limit is 9223372036 for 64-bit
// nanoseconds and converts back without overflow.
const std::int64_t kLatestSeconds = duration_cast<seconds>(FolderDate::max().time_since_epoch()).count();

// Both limits count as held. The comparison is made in whole seconds, so a year such as 9999 is
// judged before anything is converted to the narrower FolderDate.
bool isHeld(const QDateTime& dateTime) {
    const qint64 secondsSince1970 = dateTime.toSecsSinceEpoch();
    return secondsSince1970 >= kEarliestSeconds && secondsSince1970 <= kLatestSeconds;
}

// The clamp has to come before the conversion: the milliseconds of the year 9999, multiplied by a
// million to give nanoseconds, would not fit in 64 bits. It matters because choice() can be called
// without passing the check behind "Set Date".
FolderDate folderDate(const QDateTime& dateTime) {
    const qint64 ms = std::clamp<qint64>(dateTime.toMSecsSinceEpoch(), kEarliestSeconds * 1000, kLatestSeconds * 1000);
    return FolderDate(duration_cast<FolderDate::duration>(milliseconds(ms)));
}

// The limits are written as local days, like the picker's own. The first is 1901-12-13 in UTC but
// 1901-12-14 in a zone four hours ahead.
QString heldRangeText() {
    auto day = [](std::int64_t secondsSince1970) {
        return QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("yyyy-MM-dd"));
    };
    return QStringLiteral("File systems can\u2019t hold this date. Choose one from %1 to %2.")
        .arg(day(kEarliestSeconds), day(kLatestSeconds));
}

// Plain text keeps characters such as < and & in a message as they are; by default a QLabel would
// guess whether the text is markup.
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
    // The dialog keeps to the size its layout asks for, so it grows when the hidden range message
    // appears and shrinks when that goes.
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
    auto* outOfRange = new QLabel(heldRangeText(), this);
    outOfRange->setObjectName("folderDatesOutOfRange");
    outOfRange->setTextFormat(Qt::PlainText);
    outOfRange->setWordWrap(true);
    outOfRange->setMaximumWidth(kPickerWidth + 120);
    outOfRange->setVisible(false);
    column->addWidget(outOfRange);
    // This only takes the message away. Stepping or typing through dates outside the range shows
    // nothing until "Set Date" is pressed.
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, outOfRange, [outOfRange](const QDateTime& picked) {
        if (isHeld(picked)) outOfRange->setVisible(false);
    });
    m_contents = new QCheckBox(QStringLiteral("Also change items inside folders"), this);
    m_contents->setObjectName("folderDatesContents");
    column->addWidget(m_contents);

    auto* buttons = new QDialogButtonBox(this);
    m_set = buttons->addButton(QStringLiteral("Set Date"), QDialogButtonBox::AcceptRole);
    m_set->setObjectName("folderDatesSet");
    m_set->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("folderDatesCancel");
    // Returning without accept() leaves the dialog open and the coroutine waiting, so the date can
    // be corrected in place.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, outOfRange] {
        if (!isHeld(m_picker->dateTime())) {
            outOfRange->setVisible(true);
            m_picker->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    m_picker->setFocus();
}

FolderDateChoice FolderDatesDialog::choice() const {
    return {.date = folderDate(m_picker->dateTime()), .includingContents = m_contents->isChecked()};
}

QCoro::Task<std::optional<FolderDateChoice>> FolderDatesDialog::ask(QWidget* window, FolderDateRequest request) {
    auto* dialog = new FolderDatesDialog(request, window);
    // Closing deletes the dialog, so the answer is carried out as a value and the pointer is not
    // used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    DialogAwaiter<std::optional<FolderDateChoice>> awaiter{
        .dialog = dialog,
        .read = [](QDialog& shown, int code) -> std::optional<FolderDateChoice> {
            // Cancel, Escape and closing the window all end here with a code other than Accepted.
            if (code != QDialog::Accepted) return std::nullopt;
            return static_cast<FolderDatesDialog&>(shown).choice();
        },
    };
    std::optional<FolderDateChoice> chosen = co_await awaiter;
    co_return chosen;
}

}  // namespace brindleaf
