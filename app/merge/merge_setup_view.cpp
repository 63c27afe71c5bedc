/*
 * Builds the form that collects the inputs of a three-way merge and starts it. Data runs in a
 * circle: a button, a paste or a drop writes into MergeSetup, a SessionObserver then calls
 * refresh(), and refresh() copies the state of the setup and the session back into the rows, the
 * error line and the buttons. The click handlers therefore don't touch the labels themselves. File
 * panels and loads are coroutines that suspend, and the view, the setup or the session may be gone
 * when they resume, so they hold QPointers and test them before going on.
 */
#include "app/merge/merge_setup_view.h"

#include <system_error>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/base/system_beep.h"
#include "app/merge/merge_session.h"
#include "app/shell/file_panels.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The form takes nearly all the width of a narrow window and stops growing here; beyond that the
// side stretches take the rest.
constexpr int kMaximumWidth = 680;

// The fixed words of one input row; `detail` is the summary shown while the slot is empty.
struct SlotText {
    MergeSetup::Slot slot;
    const char* objectName;
    const char* title;
    const char* detail;
};

// The position in this table is also the index into m_rows: the constructor fills m_rows[i] from
// kSlots[i], and refresh() reads them back as a pair. Both loops and the array in the header are
// fixed at three, so a new entry needs all of them changed.
constexpr SlotText kSlots[] = {
    {MergeSetup::Slot::left, "mergeLeftSlot", "Left (yours)", "One edited version — a file or pasted text"},
    {MergeSetup::Slot::base, "mergeBaseSlot", "Base (original)",
     "The common ancestor. Without it, every difference is a conflict."},
    {MergeSetup::Slot::right, "mergeRightSlot", "Right (theirs)", "The other edited version — a file or pasted text"},
};

}  // namespace

// One row of the form: its symbol, title and summary, and its buttons; an input row also takes
// a dropped file.
class MergeSlotRow : public QWidget {
public:
    // Leaves the button layout empty at the right end for addButton() to fill. The texts get the
    // row's stretch, so the summary takes whatever width the buttons leave.
    MergeSlotRow(std::string_view symbol, const QString& title, bool takesDrops, QWidget* parent) : QWidget(parent) {
        if (takesDrops)
            m_dropTarget = new FileDropTarget(this, [this](const FileDrag& drag) { return takeDrop(drag); });
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(12);
        auto* icon = new QLabel(this);
        icon->setFixedWidth(24);
        icon->setAlignment(Qt::AlignCenter);
        SymbolImages::showInLabel(icon, symbol, 20, SymbolImages::Tone::secondary);
        layout->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        m_title = new QLabel(title, this);
        m_title->setTextFormat(Qt::PlainText);
        QFont titleFont = m_title->font();
        titleFont.setWeight(QFont::Medium);
        m_title->setFont(titleFont);
        // A path shortened in the middle still shows where it begins and the file name at its end.
        m_summary = new ShortenedTextLabel(Qt::ElideMiddle, this);
        m_summary->setObjectName("mergeSlotSummary");
        QPalette summaryPalette = m_summary->palette();
        summaryPalette.setColor(QPalette::WindowText, secondaryColor(*m_summary));
        m_summary->setPalette(summaryPalette);
        texts->addWidget(m_title);
        texts->addWidget(m_summary);
        layout->addLayout(texts, 1);
        m_buttons = new QHBoxLayout();
        m_buttons->setSpacing(6);
        layout->addLayout(m_buttons);
    }

    // Buttons stand from left to right in the order of the calls. The object names repeat from row
    // to row, so a lookup has to start at the row and not at the form. Auto-default is off because
    // in a dialog a focused auto-default button would take Return away from Merge.
    QPushButton* addButton(const char* objectName, const QString& title, bool borderless = false) {
        auto* button = new QPushButton(title, this);
        name(button, objectName, title);
        button->setFlat(borderless);
        button->setAutoDefault(false);
        m_buttons->addWidget(button);
        return button;
    }
    void setSummary(const std::string& text) { m_summary->setText(q(text)); }
    QString summary() const { return m_summary->text(); }
    void setOnDrop(std::function<void(std::filesystem::path)> drop) { m_onDrop = std::move(drop); }
    // The result row has no drop target, so the null test comes first.
    bool isTargeted() const noexcept { return m_dropTarget && m_dropTarget->isTargeted(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A drag over the row tints it with the highlight colour at 12 %; at rest it is a 6 % wash
        // of the secondary text colour. Child widgets paint after their parent, so the fill stays
        // behind the texts.
        QColor fill = isTargeted() ? palette().color(QPalette::Highlight) : secondaryColor(*this);
        fill.setAlphaF(isTargeted() ? 0.12F : 0.06F);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }

private:
    // Takes the first file the drag carries, in its order.
    bool takeDrop(const FileDrag& drag) {
        // front() needs a drag with at least one path. Later paths are ignored: a folder followed
        // by a file is refused, while two files give the first.
        const std::filesystem::path& file = drag.paths.front();
        // With an error code, is_directory() reports a path it can't examine as "not a folder"
        // instead of throwing out of an event handler.
        std::error_code error;
        // A folder is no input, and neither is anything after it.
        if (std::filesystem::is_directory(file, error)) return false;
        if (m_onDrop) m_onDrop(file);
        return true;
    }

    // Stays null in the result row, which takes no drops.
    FileDropTarget* m_dropTarget = nullptr;
    QLabel* m_title = nullptr;
    ShortenedTextLabel* m_summary = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    // Called with the accepted file; empty until setOnDrop().
    std::function<void(std::filesystem::path)> m_onDrop;
};

// The session and the setup belong to the caller. They are kept as QPointers, which turn null if
// either is deleted before the view.
MergeSetupView::MergeSetupView(MergeSession& session, MergeSetup& setup, QWidget* parent)
    : QWidget(parent), m_session(&session), m_setup(&setup) {
    setObjectName("mergeSetupView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* centre = new QHBoxLayout();
    // Equal stretches above and below keep the form centred in height.
    outer->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    auto* form = new QWidget(this);
    form->setObjectName("mergeSetupForm");
    form->setMaximumWidth(kMaximumWidth);
    // With stretch factors of 1 : 100 : 1 the form gets almost all the width until it reaches its
    // maximum; after that the two sides share the rest equally and centre it.
    centre->addStretch(1);
    centre->addWidget(form, 100);
    centre->addStretch(1);

    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* heading = new QLabel("Three-Way Merge", form);
    heading->setObjectName("mergeSetupHeading");
    QFont headingFont = heading->font();
    // Scales with the default font: 10 points become 15.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* explanation = new QLabel(
        "Combine two versions of a file that came from the same original. Changes made on only one side are "
        "merged automatically; the rest are shown as conflicts for you to resolve.",
        form);
    explanation->setWordWrap(true);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(*explanation));
    explanation->setPalette(secondary);
    column->addWidget(explanation);

    for (std::size_t i = 0; i < 3; ++i) {
        const SlotText& text = kSlots[i];
        auto* row = new MergeSlotRow("doc.text", text.title, true, form);
        row->setObjectName(text.objectName);
        // The handlers run long after this pass of the loop, so they capture the slot by value.
        const MergeSetup::Slot slot = text.slot;
        // Clearing stores an empty input; the row's text and this button's visibility follow when
        // the setup's observer runs refresh().
        connect(row->addButton("mergeClearButton", "Clear", true), &QPushButton::clicked, this,
                [this, slot] { m_setup->setInput(slot, std::nullopt); });
        QPushButton* paste = row->addButton("mergePasteButton", "Paste");
        paste->setToolTip("Use the text on the clipboard");
        connect(paste, &QPushButton::clicked, this, [this, slot] { this->paste(slot); });
        const QString title = text.title;
        connect(row->addButton("mergeChooseButton", "Choose File…"), &QPushButton::clicked, this,
                [this, slot, title] { chooseFile(slot, title); });
        row->setOnDrop(
            [this, slot](std::filesystem::path file) { m_setup->setInput(slot, MergeInput::file(std::move(file))); });
        m_rows[i] = row;
        column->addWidget(row);
    }
    // The result is a place to save to and not an input, so this row has no Paste button and takes
    // no drop.
    m_outputRow = new MergeSlotRow("square.and.arrow.down", "Result", false, form);
    m_outputRow->setObjectName("mergeResultSlot");
    connect(m_outputRow->addButton("mergeClearButton", "Clear", true), &QPushButton::clicked, this,
            [this] { m_setup->setOutput(std::nullopt); });
    connect(m_outputRow->addButton("mergeChooseButton", "Choose…"), &QPushButton::clicked, this,
            [this] { chooseOutput(); });
    column->addWidget(m_outputRow);

    // The icon and the message share one widget so that refresh() can hide both, and the space
    // they take, in one call.
    m_errorRow = new QWidget(form);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    m_errorIcon = new QLabel(m_errorRow);
    m_errorIcon->setPixmap(
        SymbolImages::pixmap("exclamationmark.triangle", 16, orange(), m_errorIcon->devicePixelRatioF()));
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName("mergeSetupError");
    // A failure can quote a file name, and a label left on automatic format would render a name
    // that looks like markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    QPalette warning = m_error->palette();
    warning.setColor(QPalette::WindowText, orange());
    m_error->setPalette(warning);
    // A long message wraps; the icon stays beside its first line.
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_error, 1);
    column->addWidget(m_errorRow);

    auto* buttons = new QHBoxLayout();
    m_openConflicted = new QPushButton("Open a File with Conflicts…", form);
    name(m_openConflicted, "mergeOpenConflictedButton", "Open a File with Conflicts…");
    m_openConflicted->setToolTip(
        "Resolve a file that already contains <<<<<<< conflict markers, for example after a Git merge");
    m_openConflicted->setAutoDefault(false);
    connect(m_openConflicted, &QPushButton::clicked, this, [this] { openConflictedFile(); });
    m_merge = new QPushButton("Merge", form);
    name(m_merge, "mergeStartButton", "Merge");
    // A default button answers Return only inside a QDialog; keyPressEvent() does the same for any
    // other window.
    m_merge->setDefault(true);
    connect(m_merge, &QPushButton::clicked, this, [this] { merge(); });
    buttons->addWidget(m_openConflicted);
    buttons->addStretch(1);
    buttons->addWidget(m_merge);
    column->addLayout(buttons);

    // Made last, since refresh() uses the rows, the error line and both buttons without testing
    // them for null. The direct call after the observers fills the form before anything has
    // changed.
    new SessionObserver(&session, this, [this] { refresh(); });
    new SessionObserver(&setup, this, [this] { refresh(); });
    refresh();
}

// Rebuilds the whole visible state from the setup and the session, so it can run at any time and
// any number of times. If either object is gone, the form keeps what it last showed.
void MergeSetupView::refresh() {
    if (!m_session || !m_setup) return;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<MergeInput>& input = m_setup->input(kSlots[i].slot);
        // An empty slot shows its `detail`; a filled one describes its input, for example "Pasted
        // text — 3 lines".
        m_rows[i]->setSummary(MergeSetup::summary(input, kSlots[i].detail));
        // Looked up inside the row because the four rows share this object name. The result isn't
        // tested, so a row without a Clear button would crash here.
        m_rows[i]->findChild<QPushButton*>("mergeClearButton")->setVisible(input.has_value());
    }
    const std::optional<std::filesystem::path>& output = m_setup->output();
    m_outputRow->setSummary(output ? DisplayText::homeAbbreviated(*output)
                                   : "Where to save the merged file (optional; you can choose when saving)");
    m_outputRow->findChild<QPushButton*>("mergeClearButton")->setVisible(output.has_value());
    const std::optional<std::string>& error = m_setup->errorMessage();
    m_errorRow->setVisible(error.has_value());
    m_error->setText(error ? q(*error) : QString());
    // A second load while one runs would race it.
    m_merge->setEnabled(m_setup->canMerge() && !m_session->isLoading());
    // This needs none of the form's inputs, so only a running load disables it.
    m_openConflicted->setEnabled(!m_session->isLoading());
}

// Handles Return and the keypad's Enter when no child widget has used the key. The event is
// accepted even while Merge is disabled, so the key doesn't travel on to a parent widget.
void MergeSetupView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_merge->isEnabled()) m_merge->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MergeSetupView::beep() const {
    if (m_beep)
        m_beep();
    else
        systemBeep();
}

// A clipboard without text, such as a copied image, beeps and leaves the slot as it was. Empty
// text is still text and fills the slot. Line endings are stored as they came.
void MergeSetupView::paste(MergeSetup::Slot slot) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        beep();
        return;
    }
    m_setup->setInput(slot, MergeInput::text(data->text().toStdU16String()));
}

// The parameters are taken by value because the click handler that passed them returns at the
// first suspension. A QCoro task starts at the call and runs on when its returned object is
// dropped, so the handlers can ignore it.
QCoro::Task<> MergeSetupView::chooseFile(MergeSetup::Slot slot, QString title) {
    QPointer<MergeSetupView> self(this);
    // The row title becomes part of the sentence: "Base (original)" gives "Choose the base
    // (original) file."
    OpenPanelRequest request{.message = "Choose the " + title.toLower().toStdString() + " file."};
    QCoro::Task<std::vector<std::filesystem::path>> panel = FilePanels::shared().chooseToOpen(window(), request);
    std::vector<std::filesystem::path> chosen = co_await std::move(panel);
    // `self` has to be tested first, since m_setup is a member of a view that may have been
    // deleted while the panel was open. An empty list means that nothing was chosen, and the slot
    // stays as it is.
    if (!self || !m_setup || chosen.empty()) co_return;
    m_setup->setInput(slot, MergeInput::file(chosen.front()));
}

// Only records where the result should go; nothing is written here. It resumes under the same
// checks as chooseFile(), and a panel without an answer keeps the earlier location.
QCoro::Task<> MergeSetupView::chooseOutput() {
    QPointer<MergeSetupView> self(this);
    SavePanelRequest request{.message = "Choose where to save the merge result."};
    QCoro::Task<std::optional<std::filesystem::path>> panel = FilePanels::shared().chooseToSave(window(), request);
    std::optional<std::filesystem::path> chosen = co_await std::move(panel);
    if (!self || !m_setup || !chosen) co_return;
    m_setup->setOutput(std::move(chosen));
}

QCoro::Task<> MergeSetupView::merge() {
    // Repeats the test behind the button because merge() is public and can be called without it.
    // It also makes the dereferences of the left and right inputs below valid.
    if (!m_setup || !m_session || !m_setup->canMerge() || m_session->isLoading()) co_return;
    // A local pointer, because the view may be deleted while the load runs; after the co_await no
    // member may be used.
    QPointer<MergeSetup> setup = m_setup;
    // Removes the message of an earlier attempt, so that it doesn't stand there during the new
    // load. After a success nothing is left to do.
    setup->setErrorMessage(std::nullopt);
    std::optional<std::string> failure;
    try {
        // The base is passed on as an optional, since a merge may run without one; left and right
        // are required.
        QCoro::Task<> start =
            m_session->start(setup->input(MergeSetup::Slot::base), *setup->input(MergeSetup::Slot::left),
                             *setup->input(MergeSetup::Slot::right), setup->output());
        co_await std::move(start);
    } catch (const std::exception& error) {
        // The text is copied because the exception ends with its handler.
        failure = error.what();
    }
    if (setup && failure) setup->setErrorMessage(std::move(failure));
}

// Ignores the three inputs and hands one chosen file to the session. An earlier failure message is
// left in place: cancelling or succeeding doesn't clear it, and a new failure replaces it.
QCoro::Task<> MergeSetupView::openConflictedFile() {
    if (!m_session || m_session->isLoading()) co_return;
    QPointer<MergeSetupView> self(this);
    // Copied before the first suspension, so that everything after the load works on locals even
    // if the view is deleted meanwhile.
    QPointer<MergeSetup> setup = m_setup;
    QPointer<MergeSession> session = m_session;
    OpenPanelRequest request{.message = "Choose a file that contains conflict markers."};
    QCoro::Task<std::vector<std::filesystem::path>> panel = FilePanels::shared().chooseToOpen(window(), request);
    std::vector<std::filesystem::path> chosen = co_await std::move(panel);
    // The setup isn't needed to resolve the file, so it is tested only below, where a failure
    // would be stored in it.
    if (!self || !session || chosen.empty()) co_return;
    std::optional<std::string> failure;
    try {
        QCoro::Task<> resolving = session->resolveConflicts(chosen.front());
        co_await std::move(resolving);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (setup && failure) setup->setErrorMessage(std::move(failure));
}

}  // namespace brindleaf
