/*
 * Shows a patch session as a folder bar, a list of file plans and a status bar, and turns clicks,
 * drops and keys into calls on that session. Control runs in a circle: a widget calls the session,
 * the session reports a change, and refresh() or reloadPlans() reads it back into the widgets. The
 * list model and its delegate keep no rows of their own; both read the session's plans by row
 * number, so a changed plan list has to be followed by a model reset. The one state kept here is
 * the selection, held as plan ids because row numbers mean nothing after a reset.
 */
#include "app/patch_window/patch_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/patch_window/plan_row.h"
#include "app/requests/window_opener.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;

// Passes text through DisplayText::visible before it becomes a QString. Names, paths and messages
// take this way to the screen, while counts and symbol names go straight through q.
QString shown(std::string_view text) {
    return q(DisplayText::visible(text));
}

// A size 1.5 points below the base, but never under 7: 13 gives 11.5, and 8 gives 7 rather than
// 6.5. sizeHint() and paint() both take the caption font from here, so the height measured for a
// row fits what is drawn in it.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1.5));
    return font;
}

// A QLabel guesses by default whether its text is rich text. Fixing the format to plain keeps a
// message that contains angle brackets from being read as markup.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// --- The list

PlanListModel::PlanListModel(PatchSession& session, QObject* parent) : QAbstractListModel(parent), m_session(session) {}

// The list is flat: only the invalid root index has children, so a valid parent gets 0 rows.
int PlanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_session.plans().size());
}

// The plan is looked up anew at each call, so an index left over from a longer plan list has to be
// caught by the row check; it then yields an empty value instead of reading past the end.
QVariant PlanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PatchFilePlan& plan = m_session.plans()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole: return shown(PlanRow::name(plan.file));
        case detailRole: return shown(PlanRow::detail(plan.file));
        case countsRole: return q(PlanRow::counts(plan.file));
        case statusTitleRole: return shown(plan.status.title());
        case symbolRole: return q(PlanRow::symbol(plan.status));
        case planIdRole: return plan.id();
        case Qt::ToolTipRole: return ViewText::plainToolTip(shown(PlanRow::help(plan)));
        case Qt::AccessibleTextRole: {
            QStringList parts{shown(PlanRow::name(plan.file)), shown(PlanRow::detail(plan.file))};
            // Empty counts are left out, so that the joined text doesn't get two separators in a
            // row.
            if (const std::string counts = PlanRow::counts(plan.file); !counts.empty()) parts << q(counts);
            parts << shown(plan.status.title());
            return parts.join(QStringLiteral(", "));
        }
        default: return {};
    }
}

// The session already holds the new plans when this runs, so there is nothing to copy; the reset
// only makes views read again. It also drops the view's selection, which is why
// PatchView::reloadPlans() puts the selection back right afterwards.
void PlanListModel::reload() {
    beginResetModel();
    endResetModel();
}

PlanRowDelegate::PlanRowDelegate(PatchSession& session, QObject* parent)
    : QStyledItemDelegate(parent), m_session(session) {}

// The height depends on the font alone and not on the index, which the list relies on because it
// is set to uniform item sizes. With line heights of 16 and 14 a row is 16 + 1 + 14 + 2 + 8 = 41
// high.
QSize PlanRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics main(option.font);
    const QFontMetrics caption(captionFont(option.font));
    // Padded by a point above and below, with room for the selection to breathe.
    return {200, main.height() + 1 + caption.height() + 2 + 8};
}

// The style paints only the row's background; the rest is placed by hand from both ends. The
// symbol takes the left, the status title and the counts take the right, and the name and detail
// share what remains between them.
void PlanRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // The plan is read from the session here, not through the index, so the row needs its own
    // range check. The colours below are looked up from the widget, so without one only the
    // background is painted. Returning before save() keeps save and restore paired.
    if (index.row() >= static_cast<int>(m_session.plans().size()) || !widget) return;
    const PatchFilePlan& plan = m_session.plans()[static_cast<std::size_t>(index.row())];

    const bool selected = option.state & QStyle::State_Selected;
    // On a selected row all texts take the highlight's text colour to stay readable on it; the
    // symbol alone keeps its status colour.
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : ViewText::secondaryColor(*widget);
    const QColor statusColour = PlanRow::color(plan.status, *widget);

    // The view uses one painter for its rows, so the pen and font set below must not carry over to
    // the next one.
    painter->save();
    const QRect rect = option.rect.adjusted(8, 1, -8, -1);
    int x = rect.left();
    const int symbolSize = 16;
    const QPixmap symbol = SymbolImages::pixmap(PlanRow::symbol(plan.status), symbolSize, statusColour,
                                                painter->device()->devicePixelRatioF());
    painter->drawPixmap(x + 1, rect.center().y() - symbolSize / 2, symbol);
    // The symbol gets a column 18 wide and a gap of 8, so the texts start 26 to the right of the
    // inset edge.
    x += 18 + 8;

    // From the right: the status title, then the counts.
    const QFont caption = captionFont(option.font);
    QFont titleFont = caption;
    titleFont.setWeight(QFont::Medium);
    const QString title = index.data(PlanListModel::statusTitleRole).toString();
    const QFontMetrics titleMetrics(titleFont);
    // A pixel or two of slack: the advance is rounded, and eliding at the exact width may cut it.
    const int titleWidth = std::min(titleMetrics.horizontalAdvance(title) + 3, rect.width() / 2);
    int right = rect.right();
    painter->setFont(titleFont);
    painter->setPen(selected ? text : statusColour);
    painter->drawText(QRect(right - titleWidth, rect.top(), titleWidth, rect.height()),
                      Qt::AlignRight | Qt::AlignVCenter, titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    right -= titleWidth + 8;
    const QString counts = index.data(PlanListModel::countsRole).toString();
    if (!counts.isEmpty()) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // One point below the row's font, with the same floor of 7 as the caption.
        mono.setPointSizeF(std::max(7.0, option.font.pointSizeF() - 1));
        const QFontMetrics monoMetrics(mono);
        const int countsWidth = monoMetrics.horizontalAdvance(counts);
        painter->setFont(mono);
        painter->setPen(secondary);
        painter->drawText(QRect(right - countsWidth, rect.top(), countsWidth, rect.height()),
                          Qt::AlignRight | Qt::AlignVCenter, counts);
        right -= countsWidth + 8;
    }

    // The name and detail get the space left between the two ends. In a row 400 wide starting at
    // 0, x is 34 and right starts at 391; a title of 50 moves right to 333, and counts of 40 move
    // it to 285, which leaves 251. In a narrow row right can fall below x, hence the floor of 0.
    const int width = std::max(0, right - x);
    const QFontMetrics mainMetrics(option.font);
    const QFontMetrics captionMetrics(caption);
    // Centres both lines and the 1 pixel between them as one block: heights of 16 and 14 make 31,
    // so the block starts 15 above the centre.
    const int top = rect.center().y() - (mainMetrics.height() + 1 + captionMetrics.height()) / 2;
    // Not clipped to the lines' boxes: an underscore is drawn below the font's descent.
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(QRect(x, top, width, mainMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                      mainMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(
        QRect(x, top + mainMetrics.height() + 1, width, captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        captionMetrics.elidedText(index.data(PlanListModel::detailRole).toString(), Qt::ElideMiddle, width));
    painter->restore();
}

// --- The content

PatchView::PatchView(PatchSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName("patchContent");
    // Every drag that the content takes carries a patch file; the session looks for its folder anew.
    m_drop = new FileDropTarget(this, [this](const FileDrag& drag) {
        // A false result tells the drop target that the drop was not taken; when several files are
        // dropped, only the first patch file is opened.
        const std::optional<std::filesystem::path> patch = patchFileIn(drag.urls);
        if (!patch) return false;
        (void)m_session.open(*patch);
        return true;
    });
    // Asks the same question as the drop handler above, so a drag is accepted just when dropping
    // it would open something.
    m_drop->setAccepts([](const FileDrag& drag) { return patchFileIn(drag.urls).has_value(); });
    // The callback uses m_emptyState and m_stack, which are created further down, so it must not
    // run before the constructor has reached them. refresh() applies the same condition again,
    // because the page can change while a drag is still over the content.
    m_drop->setOnTargetedChanged(
        [this](bool targeted) { m_emptyState->setTinted(targeted && m_stack->currentWidget() == m_emptyState); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_folderBar = makeFolderBar();
    m_folderDivider = ViewText::divider(this);
    layout->addWidget(m_folderBar);
    layout->addWidget(m_folderDivider);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName("patchStates");
    m_emptyState = new EmptyStateView("patchEmptyState", "bandage", QStringLiteral("Open a Patch"), m_stack);
    m_emptyState->setDescription(
        QStringLiteral("Drop a .diff or .patch file here to see what it changes, then apply it to a folder."));
    m_emptyState->button()->setText(QStringLiteral("Choose Patch\u2026"));
    m_errorState = new EmptyStateView("patchErrorState", "exclamationmark.triangle", {}, m_stack);
    connect(m_emptyState->button(), &QPushButton::clicked, this, [this] { m_session.choosePatch(); });
    connect(m_errorState->button(), &QPushButton::clicked, this, [this] { m_session.choosePatch(); });

    m_list = new QListView(m_stack);
    m_list->setObjectName("patchList");
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_model = new PlanListModel(session, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PlanRowDelegate(session, m_list));
    // The list's viewport takes drops itself, so they reach the content from there too.
    m_drop->alsoOver(m_list->viewport());
    // setModel() gives the list a new selection model, so this connection has to come after it;
    // made earlier, it would listen to an object the list no longer uses.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { noteSelection(); });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) previewPlans(idsForClick(index));
    });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = m_list->indexAt(point);
        if (!index.isValid()) return;
        QMenu* menu = makeContextMenu(idsForClick(index), this);
        // popup() returns at once while the menu is still open, so the menu can't be deleted here
        // and has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(point));
    });
    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_errorState);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    layout->addWidget(ViewText::divider(this));
    // Creates m_applyButton, which the shortcut action below connects to, so the status bar has to
    // be built first.
    layout->addWidget(makeStatusBar());

    // The Return key presses the apply button, and only while it can be pressed.
    m_applyAction = new QAction(this);
    m_applyAction->setObjectName("patchApplyKey");
    // Return and the keypad's Enter are separate keys in Qt, so both are listed. The button's
    // default flag doesn't replace this action, as Qt acts on that flag only inside a dialog.
    m_applyAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_applyAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_applyAction, &QAction::triggered, m_applyButton, &QPushButton::click);
    addAction(m_applyAction);

    // New plans reset the list, while the other session state goes through refresh(). They are
    // kept apart because a reset disturbs the selection, which a mere progress or result update
    // should not do.
    connect(&session, &PatchSession::plansChanged, this, [this] { reloadPlans(); });
    new SessionObserver(&session, this, [this] { refresh(); });
    // The first fill: until it runs, the widgets still show what they were constructed with, such
    // as an apply button without text.
    refresh();
}

QWidget* PatchView::makeFolderBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("patchFolderBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(8);
    auto* icon = new QLabel(bar);
    SymbolImages::showInLabel(icon, "folder", 16, SymbolImages::Tone::secondary);
    // One line at most: a long name ends in an ellipsis, its tooltip holds the whole path.
    m_folderName = new ShortenedTextLabel(Qt::ElideRight, bar);
    m_folderName->setObjectName("patchFolderName");
    QFont medium = m_folderName->font();
    medium.setWeight(QFont::Medium);
    m_folderName->setFont(medium);
    auto* change = new QPushButton(QStringLiteral("Change\u2026"), bar);
    change->setObjectName("patchChangeFolder");
    change->setToolTip(QStringLiteral("Choose the folder the patch's file paths start from"));
    connect(change, &QPushButton::clicked, this, [this] { m_session.chooseFolder(); });

    const QString stripHelp = QStringLiteral(
        "How many leading folders of the paths in the patch to drop, like patch -p. Git patches start their paths "
        "with a/ and b/.");
    auto* stripLabel = new QLabel(QStringLiteral("Remove from paths:"), bar);
    stripLabel->setToolTip(stripHelp);
    m_stripLevel = new QComboBox(bar);
    m_stripLevel->setObjectName("patchStripLevel");
    m_stripLevel->setAccessibleName(QStringLiteral("Remove from paths"));
    m_stripLevel->setToolTip(stripHelp);
    // An entry's position is its strip level, both in the handler below and in refresh(), so the
    // order can't change without a mapping. At level 1, b/src/main.c becomes src/main.c.
    m_stripLevel->addItems({QStringLiteral("Nothing"), QStringLiteral("First folder (a/, b/)"),
                            QStringLiteral("First 2 folders"), QStringLiteral("First 3 folders")});
    m_stripLevel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    stripLabel->setBuddy(m_stripLevel);
    // activated is emitted only when the user picks an entry, not when refresh() sets the index.
    connect(m_stripLevel, &QComboBox::activated, this, [this](int level) { m_session.setStripLevel(level); });

    m_reverse = new QCheckBox(QStringLiteral("Reverse"), bar);
    m_reverse->setObjectName("patchReverse");
    m_reverse->setToolTip(QStringLiteral("Undo this patch: take its changes out of files it was applied to"));
    // toggled, unlike activated, is also emitted when code changes the box, so refresh() has to
    // block signals around its setChecked().
    connect(m_reverse, &QCheckBox::toggled, this, [this](bool reversed) { m_session.setReversed(reversed); });

    row->addWidget(icon);
    row->addWidget(m_folderName);
    row->addWidget(change);
    row->addStretch(1);
    row->addWidget(stripLabel);
    row->addWidget(m_stripLevel);
    row->addWidget(m_reverse);
    return bar;
}

QWidget* PatchView::makeStatusBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("patchStatusBar");
    bar->setFixedHeight(36);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    QFont small = bar->font();
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 1));
    bar->setFont(small);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName("patchProgress");
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 8);
    m_resultIcon = new QLabel(bar);
    m_resultIcon->setObjectName("patchResultSymbol");
    m_resultText = plainLabel(bar);
    m_resultText->setObjectName("patchResult");
    m_resultText->setWordWrap(true);
    // Room for two wrapped lines within the bar's fixed height: a line spacing of 15 allows 32.
    m_resultText->setMaximumHeight(2 * QFontMetrics(small).lineSpacing() + 2);
    m_summary = new ShortenedTextLabel(Qt::ElideRight, bar);
    m_summary->setObjectName("patchSummary");
    m_applyButton = new QPushButton(bar);
    m_applyButton->setObjectName("patchApply");
    m_applyButton->setDefault(true);
    m_applyButton->setToolTip(QStringLiteral("Change every file marked \u201CApplies\u201D. You'll be asked first."));
    connect(m_applyButton, &QPushButton::clicked, this, [this] {
        // Asked again at the click, since the button's enabled state is only as recent as the last
        // refresh().
        if (m_session.canApply()) (void)m_session.confirmAndApply();
    });
    row->addWidget(m_progress);
    row->addWidget(m_resultIcon);
    // The result and the summary both stretch, but refresh() shows only one of them at a time, so
    // whichever is visible fills the space before the button.
    row->addWidget(m_resultText, 1);
    row->addWidget(m_summary, 1);
    row->addWidget(m_applyButton);
    return bar;
}

// Derives the state of the widgets from the session alone, so it can run at any time and any
// number of times. The list's rows are left to reloadPlans().
void PatchView::refresh() {
    const bool hasPatch = m_session.patch() != nullptr;
    const bool failed = m_session.errorMessage().has_value();
    m_folderBar->setVisible(hasPatch && !failed);
    m_folderDivider->setVisible(hasPatch && !failed);
    const std::optional<std::filesystem::path>& base = m_session.base();
    m_folderName->setText(base ? shown(base->filename().string()) : QStringLiteral("No folder"));
    m_folderName->setToolTip(base ? ViewText::plainToolTip(shown(base->string())) : QString());
    {
        QSignalBlocker blockLevel(m_stripLevel);
        // Without the block, setChecked() would emit toggled and send the value back to the
        // session in the middle of a refresh, as if the user had clicked.
        QSignalBlocker blockReverse(m_reverse);
        m_stripLevel->setCurrentIndex(m_session.stripLevel());
        m_reverse->setChecked(m_session.isReversed());
    }

    // An error is checked first and wins over a patch, so the error page shows even when the
    // session still holds one; the folder bar is hidden by the same rule.
    if (failed) {
        m_errorState->setTitle(QStringLiteral("Can't Read the Patch"));
        m_errorState->setDescription(shown(*m_session.errorMessage()));
        m_errorState->button()->setText(QStringLiteral("Open Another Patch\u2026"));
        m_stack->setCurrentWidget(m_errorState);
    } else if (!hasPatch) {
        m_stack->setCurrentWidget(m_emptyState);
    } else if (m_stack->currentWidget() != m_list) {
        // Once a patch is read the keys go to its files, not to the folder bar's first control,
        // where an arrow key would change the strip level.
        m_stack->setCurrentWidget(m_list);
        // Reached only on the switch to the list. Later refreshes skip this branch and so don't
        // take the focus from a control in use.
        m_list->setFocus(Qt::OtherFocusReason);
    }
    m_emptyState->setTinted(isTargeted() && m_stack->currentWidget() == m_emptyState);

    m_progress->setVisible(m_session.isWorking());
    const std::optional<std::string>& result = m_session.resultMessage();
    m_resultIcon->setVisible(result.has_value());
    m_resultText->setVisible(result.has_value());
    m_summary->setVisible(!result.has_value());
    if (result) {
        SymbolImages::showInLabel(m_resultIcon,
                                  m_session.resultHasFailures() ? "exclamationmark.triangle" : "checkmark.circle", 14,
                                  SymbolImages::Tone::secondary);
        // Keeps the name of the shown symbol readable on the label, so the choice here has to
        // match the one passed to showInLabel() above.
        m_resultIcon->setProperty("symbol", m_session.resultHasFailures() ? QStringLiteral("exclamationmark.triangle")
                                                                          : QStringLiteral("checkmark.circle"));
        m_resultText->setText(shown(*result));
    } else {
        m_summary->setText(shown(m_session.summary()));
    }
    m_applyButton->setText(m_session.isReversed() ? QStringLiteral("Undo Patch\u2026")
                                                  : QStringLiteral("Apply Patch\u2026"));
    // One answer sets both the button and its key, so Return can't start what the button refuses.
    const bool canApply = m_session.canApply();
    m_applyButton->setEnabled(canApply);
    m_applyAction->setEnabled(canApply);
}

// The flag keeps noteSelection() from recording the changes made here. Otherwise, ids without a
// row in the new plans would be forgotten: with 1 and 4 selected and only ids 0 to 2 present, row
// 1 is selected now, while 4 stays in m_selection and is selected again if a later reload brings
// it back.
void PatchView::reloadPlans() {
    m_restoringSelection = true;
    m_model->reload();
    // The same ids stay selected, also those of another patch at the same positions.
    QItemSelection selection;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (m_selection.count(index.data(PlanListModel::planIdRole).toInt())) selection.select(index, index);
    }
    // A single call replaces whatever selection is left, so listeners don't see the rows being
    // selected one by one.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_restoringSelection = false;
}

// Rebuilds the set from the whole selection instead of applying differences, so it can't drift
// from what the list shows once the user changes it.
void PatchView::noteSelection() {
    if (m_restoringSelection) return;
    m_selection.clear();
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        m_selection.insert(index.data(PlanListModel::planIdRole).toInt());
}

std::set<int> PatchView::idsForClick(const QModelIndex& index) const {
    const int id = index.data(PlanListModel::planIdRole).toInt();
    // With 2 and 3 selected, a click on 3 gives both and a click on 5 gives just 5. The set can
    // also hold ids that have no plan at present; previewPlans() and makeContextMenu() pass over
    // those.
    if (m_list->selectionModel()->isSelected(index)) return m_selection;
    return {id};
}

void PatchView::previewPlans(const std::set<int>& ids) {
    // Copies: a preview may lead to new plans while the loop runs.
    std::vector<PatchFilePlan> chosen;
    // Walking the plans rather than the ids gives the list's order and skips ids without a plan.
    for (const PatchFilePlan& plan : m_session.plans())
        if (ids.count(plan.id())) chosen.push_back(plan);
    for (const PatchFilePlan& plan : chosen) m_session.preview(plan);
}

// Both entries act on one plan, the first in list order whose id is in the set, even when several
// rows are selected. The menu belongs to the given parent unless the caller arranges an earlier
// deletion.
QMenu* PatchView::makeContextMenu(const std::set<int>& ids, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("patchRowMenu");
    const PatchFilePlan* first = nullptr;
    for (const PatchFilePlan& plan : m_session.plans()) {
        if (ids.count(plan.id())) {
            first = &plan;
            break;
        }
    }
    if (!first) return menu;
    // The actions run later, when the session may have replaced its plans and the pointer would
    // dangle, so each captures its own copy of the plan.
    const PatchFilePlan plan = *first;
    QAction* show = menu->addAction(QStringLiteral("Show Changes"), this, [this, plan] { m_session.preview(plan); });
    show->setEnabled(PatchSession::canPreview(plan));
    menu->addAction(QStringLiteral("Show in File Manager"), this, [this, plan] { m_session.revealInFinder(plan); });
    return menu;
}

// --- Drops

std::optional<std::filesystem::path> PatchView::patchFileIn(const QList<QUrl>& urls) {
    // Only the files of the split are looked at, and the search stops at the first patch file; the
    // others in the same drop are ignored.
    for (const std::filesystem::path& file : DroppedItems::split(urls).files)
        if (Patch::isPatchFile(file)) return file;
    return std::nullopt;
}

bool PatchView::isTargeted() const {
    return m_drop->isTargeted();
}

}  // namespace brindleaf
