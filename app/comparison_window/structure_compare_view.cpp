/*
 * Shows two structured documents side by side as one tree of keys with a left and a right value,
 * flattened into the rows of a list. The session's structure object holds the result, the filter
 * and the selected id; the view keeps just which branches the user opened or closed, the column
 * widths and the rows, which point into that result. Signals from the structure object lead to
 * rebuildRows, which flattens the tree, hands the rows to the model, marks the selection again and
 * ends in refresh, where the header texts and the page are chosen. User input goes the other way:
 * the filter, the selection and the view mode are written to the structure object, and its signals
 * bring them back. Because rows hold node pointers, they have to be rebuilt or emptied whenever
 * the result is replaced or goes away.
 */
#include "app/comparison_window/structure_compare_view.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;
using Status = StructuredDiffNode::Status;

namespace {

// The values are the indexes of the pages in m_pages. The constructor inserts the pages in this
// order, so a new page needs the same place here and there.
enum Page { progressPage, tablePage, noDifferencesPage, invalidPage, unsupportedPage };

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a file name or
// parser message that looks like markup would be rendered instead of shown as written.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The name of a dynamic property: applySecondaryColours finds the widgets to recolour by it, so no
// list of them has to be kept.
constexpr const char* kSecondaryText = "secondaryText";

// Marks a text for the secondary colour, which the view sets and sets again when the appearance
// changes.
void makeSecondary(QWidget* widget) {
    widget->setProperty(kSecondaryText, true);
}

// A wrapped label in a centred column gets no height for its width unless its width is fixed:
// as wide as the text up to the limit, as tall as its lines need.
void fitDescription(QLabel* label) {
    // An empty text leaves the size as it is; the page for an unreadable side starts this way and
    // is fitted by refresh once there is a message. The font and word wrap must be set before the
    // call, since the measurement uses them. A text 300 pixels wide gives a label of 308, one of
    // 900 gives 460 and wraps.
    if (label->text().isEmpty()) return;
    const int width = std::min(460, label->fontMetrics().horizontalAdvance(label->text()) + 8);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

// A centred column: symbol, title, description and an optional "Show Text" button.
struct EmptyState {
    // All four are plain pointers to widgets owned through their Qt parents, so the struct can be
    // copied and dropped freely. The button stays null when none was asked for.
    QWidget* page = nullptr;
    QLabel* title = nullptr;
    QLabel* description = nullptr;
    QPushButton* button = nullptr;
};

// Builds the page with equal stretches above and below the column, which keeps it in the middle
// vertically. The object name is also the stem for its labels: "noDifferences" gives
// "noDifferencesTitle" and "noDifferencesDescription".
EmptyState emptyState(const char* objectName, std::string_view symbol, const QString& title, const QString& description,
                      bool withButton, QWidget* parent) {
    EmptyState made;
    made.page = new QWidget(parent);
    made.page->setObjectName(QString::fromLatin1(objectName));
    // A narrow window clips the column rather than growing wider.
    made.page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(made.page);
    outer->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);

    auto* icon = new QLabel(made.page);
    // Muted, like the other empty states, and redrawn when the appearance changes.
    SymbolImages::showInLabel(icon, symbol, 40, SymbolImages::Tone::secondary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    made.title = plainLabel(title, made.page);
    made.title->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
    made.title->setAlignment(Qt::AlignCenter);
    QFont titleFont = made.title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    made.title->setFont(titleFont);
    column->addWidget(made.title, 0, Qt::AlignHCenter);

    made.description = plainLabel(description, made.page);
    made.description->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Description"));
    made.description->setAlignment(Qt::AlignCenter);
    made.description->setWordWrap(true);
    // Comes after setWordWrap, because the height is measured for wrapped lines.
    fitDescription(made.description);
    makeSecondary(made.description);
    column->addWidget(made.description, 0, Qt::AlignHCenter);

    if (withButton) {
        made.button = new QPushButton(QStringLiteral("Show Text"), made.page);
        name(made.button, "showTextButton", QStringLiteral("Show Text"));
        column->addSpacing(4);
        column->addWidget(made.button, 0, Qt::AlignHCenter);
    }
    return made;
}

// Compact JSON-like writing of a subtree for the clipboard: two-space indentation, keys quoted as
// JSON strings, scalars in their display form.
void appendQuotedKey(std::string_view key, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : key) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[(c >> 4) & 0xF]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// Appends at the current end of the line: the caller has already written the indentation and key,
// and indent is used for the closing bracket, with children two deeper. A dictionary with key a
// holding the array [1] gives the lines {, then "a": [ at two spaces, 1 at four, ] at two and } at
// none. Nothing follows the last bracket, so the caller adds the comma or line break. Empty
// containers stay on one line as {} or [].
void appendValue(const StructuredValue& value, int indent, std::string& out) {
    switch (value.kind()) {
        case StructuredValue::Kind::scalar: out += value.scalarValue().display; return;
        case StructuredValue::Kind::dictionary: {
            const auto& entries = value.entries();
            if (entries.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            for (std::size_t i = 0; i < entries.size(); ++i) {
                out.append(static_cast<std::size_t>(indent + 2), ' ');
                appendQuotedKey(entries[i].key, out);
                out += ": ";
                appendValue(entries[i].value, indent + 2, out);
                out += i + 1 < entries.size() ? ",\n" : "\n";
            }
            out.append(static_cast<std::size_t>(indent), ' ');
            out.push_back('}');
            return;
        }
        case StructuredValue::Kind::array: {
            const auto& elements = value.elements();
            if (elements.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t i = 0; i < elements.size(); ++i) {
                out.append(static_cast<std::size_t>(indent + 2), ' ');
                appendValue(elements[i], indent + 2, out);
                out += i + 1 < elements.size() ? ",\n" : "\n";
            }
            out.append(static_cast<std::size_t>(indent), ' ');
            out.push_back(']');
            return;
        }
    }
}

// Gathers the ids of a node and the branches below it. A node without children is a leaf and is
// left out, as isOpen and toggle don't look leaves up either.
void collectBranchIds(const StructuredDiffNode& node, std::unordered_set<std::string>& ids) {
    if (!node.children) return;
    ids.insert(node.id);
    for (const StructuredDiffNode& child : *node.children) collectBranchIds(child, ids);
}

}  // namespace

// The key column takes 30 percent, the two value columns share the rest after 40 pixels are set
// aside, and minimums of 160 and 120 apply. A width of 1000 gives 300 and twice 330. A width of
// 400 gives 160, since 30 percent is just 120, and then 120 for each value rather than the 100
// left over. Below that the columns are together wider than the view and get clipped.
StructureCompareView::ColumnWidths StructureCompareView::columnWidths(int tableWidth) {
    const double width = tableWidth;
    const double key = std::max(0.3 * width, 160.0);
    const double value = std::max((width - key - 40.0) * 0.5, 120.0);
    return {.key = static_cast<int>(std::floor(key)), .value = static_cast<int>(std::floor(value))};
}

std::string StructureCompareView::copiedText(const StructuredValue& value) {
    std::string out;
    appendValue(value, 0, out);
    return out;
}

// Builds the widgets first, then connects to the session, and fills everything in last. The
// session is not owned and may go before the view, so the handlers check m_session before they use
// it.
StructureCompareView::StructureCompareView(ComparisonSession& session, QWidget* parent)
    : QWidget(parent), m_session(&session) {
    setObjectName("comparisonStructureCompareView");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header bar.
    auto* bar = new QWidget(this);
    bar->setObjectName("comparisonStructureHeader");
    bar->setFixedHeight(30);
    // The controls never make the view wider than the window gives it; the columns follow the
    // width instead.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    bar->setFont(small);
    m_formatTitle = plainLabel({}, bar);
    m_formatTitle->setObjectName("comparisonStructureFormatTitle");
    QFont semibold = small;
    semibold.setWeight(QFont::DemiBold);
    m_formatTitle->setFont(semibold);
    row->addWidget(m_formatTitle);
    m_summary = plainLabel({}, bar);
    m_summary->setObjectName("comparisonStructureSummary");
    makeSecondary(m_summary);
    row->addWidget(m_summary);
    row->addStretch(1);
    m_onlyDifferences = new QCheckBox(QStringLiteral("Only Differences"), bar);
    name(m_onlyDifferences, "comparisonOnlyDifferencesToggle", QStringLiteral("Only Differences"));
    m_onlyDifferences->setToolTip(QStringLiteral("Hide keys and items that are the same on both sides"));
    row->addWidget(m_onlyDifferences);
    m_expandAll = new QPushButton(QStringLiteral("Expand All"), bar);
    name(m_expandAll, "comparisonExpandAllButton", QStringLiteral("Expand All"));
    row->addWidget(m_expandAll);
    m_collapseAll = new QPushButton(QStringLiteral("Collapse All"), bar);
    name(m_collapseAll, "comparisonCollapseAllButton", QStringLiteral("Collapse All"));
    row->addWidget(m_collapseAll);
    stack->addWidget(bar);
    stack->addWidget(divider(this));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("comparisonStructureContent");
    stack->addWidget(m_pages, 1);

    // Waiting.
    auto* waiting = new QWidget(m_pages);
    waiting->setObjectName("comparisonStructureProgress");
    {
        auto* outer = new QVBoxLayout(waiting);
        outer->addStretch(1);
        auto* busy = new QProgressBar(waiting);
        // An empty range turns the bar into a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        busy->setAccessibleName(QStringLiteral("Comparing structure…"));
        outer->addWidget(busy, 0, Qt::AlignHCenter);
        auto* label = plainLabel(QStringLiteral("Comparing structure…"), waiting);
        label->setObjectName("comparisonStructureProgressLabel");
        makeSecondary(label);
        outer->addWidget(label, 0, Qt::AlignHCenter);
        outer->addStretch(1);
    }
    m_pages->insertWidget(progressPage, waiting);

    // The table: column header, divider, list.
    m_tablePage = new QWidget(m_pages);
    m_tablePage->setObjectName("comparisonStructureTablePage");
    {
        auto* column = new QVBoxLayout(m_tablePage);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new QWidget(m_tablePage);
        header->setObjectName("comparisonStructureColumnHeader");
        header->setFixedHeight(22);
        header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* texts = new QHBoxLayout(header);
        texts->setContentsMargins(12, 0, 12, 0);
        texts->setSpacing(0);
        QFont headerFont = font();
        headerFont.setPointSizeF(9);
        headerFont.setWeight(QFont::DemiBold);
        // The three column headers differ in name and text alone; their widths come from
        // applyWidths, so a long file name is elided rather than pushing the next column aside.
        auto headerLabel = [&](const char* objectName) {
            auto* label = new ShortenedTextLabel(Qt::ElideRight, header);
            label->setObjectName(QString::fromLatin1(objectName));
            label->setFont(headerFont);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            makeSecondary(label);
            texts->addWidget(label);
            return label;
        };
        m_keyHeader = headerLabel("keyColumnHeader");
        m_keyHeader->setText(QStringLiteral("Key"));
        m_leftHeader = headerLabel("leftColumnHeader");
        m_rightHeader = headerLabel("rightColumnHeader");
        // Takes up the width the columns leave, so that they stay at the left edge.
        texts->addStretch(1);
        column->addWidget(header);
        column->addWidget(divider(m_tablePage));

        m_list = new QListView(m_tablePage);
        name(m_list, "comparisonStructureTable", QStringLiteral("Structure comparison"));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the list measure one row and use that height for the rest, which keeps long
        // documents fast. It holds as long as the delegate gives its rows one height.
        m_list->setUniformItemSizes(true);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        m_model = new StructureRowModel(this);
        // The delegate asks for the widths through a function, so it sees the current ones after a
        // resize. Its second function receives a row index, which is checked against the present
        // rows before toggle gets the row.
        m_delegate = new StructureRowDelegate([this] { return m_widths; },
                                              [this](int index) {
                                                  if (index >= 0 && index < static_cast<int>(rows().size()))
                                                      toggle(rows()[static_cast<std::size_t>(index)]);
                                              },
                                              this);
        m_list->setItemDelegate(m_delegate);
        m_list->setModel(m_model);
        column->addWidget(m_list, 1);
        connect(m_list, &QWidget::customContextMenuRequested, this, &StructureCompareView::showContextMenu);
        // Has to follow setModel, which gives the list a new selection model; a connection made
        // earlier would be to the old one.
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // Selection changes made by the view itself while it replaces or marks rows are not
            // the user's choice. Without this check, a selected row hidden by a closed branch
            // would clear the id kept in the session.
            if (m_updatingRows || !m_session) return;
            const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
            if (chosen.isEmpty())
                m_session->structure().setSelection(std::nullopt);
            else
                m_session->structure().setSelection(
                    chosen.first().data(StructureRowModel::IdRole).toString().toStdString());
        });
    }
    m_pages->insertWidget(tablePage, m_tablePage);

    EmptyState same = emptyState("noDifferences", "checkmark.circle", QStringLiteral("No Differences"),
                                 QStringLiteral("Both documents have the same keys and values. Key order, formatting "
                                                "and number notation are ignored."),
                                 /*withButton=*/false, m_pages);
    m_pages->insertWidget(noDifferencesPage, same.page);

    EmptyState invalid = emptyState("unreadableSide", "exclamationmark.triangle", {}, {}, /*withButton=*/true, m_pages);
    m_invalidTitle = invalid.title;
    m_invalidMessage = invalid.description;
    // The parser's message, to be copied into a search or a bug report.
    m_invalidMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_invalidMessage->setCursor(Qt::IBeamCursor);
    m_pages->insertWidget(invalidPage, invalid.page);

    EmptyState unsupported =
        emptyState("notStructured", "curlybraces", QStringLiteral("Not Structured Documents"),
                   QStringLiteral("Structure compares JSON, YAML and property list files. Open one on each side."),
                   /*withButton=*/true, m_pages);
    m_pages->insertWidget(unsupportedPage, unsupported.page);

    // The page for equal documents has no button and so is not in this list.
    for (QPushButton* showText : {invalid.button, unsupported.button}) {
        connect(showText, &QPushButton::clicked, this, [this] {
            if (m_session) m_session->structure().setViewMode(ViewMode::text);
        });
    }
    connect(m_onlyDifferences, &QCheckBox::toggled, this, [this](bool on) {
        if (m_session) m_session->structure().setShowsOnlyDifferences(on);
    });
    connect(m_expandAll, &QPushButton::clicked, this, &StructureCompareView::expandAll);
    connect(m_collapseAll, &QPushButton::clicked, this, &StructureCompareView::collapseAll);

    // The rows point into the shown result, so they are rebuilt as soon as it is replaced.
    ComparisonStructure& structure = session.structure();
    connect(&structure, &ComparisonStructure::stateChanged, this, [this] { rebuildRows(/*keepRows=*/false); });
    connect(&structure, &ComparisonStructure::showsOnlyDifferencesChanged, this,
            [this] { rebuildRows(/*keepRows=*/false); });
    // The nodes behind the rows go with the session, so the model is emptied before the list can
    // paint from them again.
    connect(&session, &QObject::destroyed, this, [this] { m_model->setRows({}, /*keepRows=*/false); });
    connect(&structure, &ComparisonStructure::selectionChanged, this, &StructureCompareView::showSelection);
    // The handlers above rebuild the rows when their signal arrives. This observer runs refresh
    // alone, which brings the header and page up to date and leaves the rows as they are.
    auto* observer = new SessionObserver(
        &session, this, [this] { refresh(); }, SessionObserver::Timing::endOfTurn);
    observer->observe(&structure);

    // These calls need the finished widget tree: the widths go to the column headers, and the
    // colours reach just those marked labels that already exist. The last call also runs refresh,
    // which picks the first page.
    applyWidths();
    applySecondaryColours();
    rebuildRows(/*keepRows=*/false);
}

// Searches the whole widget tree below the view for marked texts. A label added after construction
// needs another call to get its colour.
void StructureCompareView::applySecondaryColours() {
    const QColor colour = secondaryColor(*this);
    for (QWidget* text : findChildren<QWidget*>()) {
        if (!text->property(kSecondaryText).toBool()) continue;
        QPalette palette = text->palette();
        // Labels on the view's base draw with Text, those on the header bar with WindowText.
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        text->setPalette(palette);
    }
}

void StructureCompareView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The new palettes are set on child widgets, which receive their own change events, so this
    // does not call itself again.
    if (event->type() == QEvent::PaletteChange) applySecondaryColours();
}

StructureCompareView::~StructureCompareView() = default;

// Null without a session, before the first state and in any state other than a finished
// comparison. The pointer leads into the session's state, so fetch it again rather than keep it
// past a change of that state.
const StructureStates::Compared* StructureCompareView::compared() const {
    if (!m_session || !m_session->structure().state()) return nullptr;
    return std::get_if<StructureStates::Compared>(&*m_session->structure().state());
}

const std::vector<StructureCompareView::Row>& StructureCompareView::rows() const {
    return m_model->rows();
}

// Flattens the tree with each parent directly before its visible children. Take a changed branch a
// holding a changed x and an equal y, followed by an equal b: by default the rows are a at level
// 0, x and y at level 1, and b at level 0. With only differences shown, a and x remain.
std::vector<StructureCompareView::Row> StructureCompareView::visibleRows(const StructuredDiffNode& root) const {
    const bool onlyDifferences = m_session && m_session->structure().showsOnlyDifferences();
    std::vector<Row> rows;
    // Changed branches start open and the others closed; the two sets hold the exceptions. A
    // changed branch is looked up in m_closed and the rest in m_opened, so an id in the set that
    // doesn't fit its status has no effect.
    auto isOpen = [this](const StructuredDiffNode& node) {
        // Only branches have a chevron, and only branches enter the sets: leaves keep their default
        // without a look-up, which most rows are.
        if (!node.children) return node.status == Status::changed;
        return node.status == Status::changed ? !m_closed.contains(node.id) : m_opened.contains(node.id);
    };
    // Depth is bounded by the readers' nesting limits.
    auto visit = [&](auto& self, const StructuredDiffNode& node, int level) -> void {
        // Returning here leaves out the whole subtree, since nothing below an equal node is
        // visited.
        if (onlyDifferences && node.status == Status::same) return;
        const bool open = isOpen(node);
        rows.push_back({.node = &node, .level = level, .isExpanded = open});
        if (!open || !node.children) return;
        for (const StructuredDiffNode& child : *node.children) self(self, child, level + 1);
    };
    // The root normally gets no row of its own, and its children become the top level. Two bare
    // scalars, or a root without children, have nothing below to show, so the root itself is the
    // row.
    const bool scalars = root.left && root.right && root.left->isScalar() && root.right->isScalar();
    if (!root.children || scalars) {
        visit(visit, root, 0);
    } else {
        for (const StructuredDiffNode& child : *root.children) visit(visit, child, 0);
    }
    return rows;
}

// Flips a branch by adding its id to the set for its status or taking it out. The first click on a
// changed branch puts it in m_closed, the second removes it and the branch is open again. Leaves
// are ignored.
void StructureCompareView::toggle(const Row& row) {
    if (!row.node || !row.node->children) return;
    std::unordered_set<std::string>& set = row.node->status == Status::changed ? m_closed : m_opened;
    if (auto found = set.find(row.node->id); found != set.end())
        set.erase(found);
    else
        set.insert(row.node->id);
    // The row may be a reference into the model's own list, which is replaced here, so it must not
    // be read after this call.
    rebuildRows(/*keepRows=*/true);
}

// With m_closed empty the changed branches are open, and with the branch ids in m_opened the
// others are too. Both sets have to be cleared, as an id left in m_closed would hold its branch
// shut.
void StructureCompareView::expandAll() {
    const StructureStates::Compared* shown = compared();
    if (!shown) return;
    m_closed.clear();
    m_opened.clear();
    collectBranchIds(shown->comparison.root, m_opened);
    rebuildRows(/*keepRows=*/false);
}

// The mirror of expandAll: changed branches close because their ids are in m_closed, the others
// because m_opened is empty.
void StructureCompareView::collapseAll() {
    const StructureStates::Compared* shown = compared();
    if (!shown) return;
    m_opened.clear();
    m_closed.clear();
    collectBranchIds(shown->comparison.root, m_closed);
    rebuildRows(/*keepRows=*/false);
}

// The one place that gives the model rows made from a result. Callers pass true for keepRows when
// the result and filter are the same and single branches opened or closed, and false after a new
// result, a new filter or a change to all branches.
void StructureCompareView::rebuildRows(bool keepRows) {
    const StructureStates::Compared* shown = compared();
    std::vector<Row> made = shown ? visibleRows(shown->comparison.root) : std::vector<Row>();
    m_updatingRows = true;
    m_model->setRows(std::move(made), keepRows);
    markSelectedRow();
    m_updatingRows = false;
    // Comes after setRows, because refresh looks at the rows to choose between the table and the
    // page for equal documents.
    refresh();
}

std::optional<std::string> StructureCompareView::selection() const {
    if (!m_session) return std::nullopt;
    return m_session->structure().selection();
}

// Brings the list's selection in line with the id kept in the session. If that id has no row now,
// the list shows no selection but the id stays, so the row is marked again when it reappears.
void StructureCompareView::markSelectedRow() {
    // The selection is kept by id, whether or not its row is shown now.
    const std::optional<std::string> marked = selection();
    const int selected = marked ? m_model->rowOf(*marked) : -1;
    // rebuildRows calls this with the flag already set, so the earlier value is put back instead
    // of false.
    const bool wasUpdating = m_updatingRows;
    m_updatingRows = true;
    if (selected >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_model->index(selected), QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clearSelection();
    }
    m_updatingRows = wasUpdating;
}

// Runs when the selected id changes, whether by a click in the list or from elsewhere in the
// program, and makes its row visible.
void StructureCompareView::showSelection() {
    const StructureStates::Compared* shown = compared();
    const std::optional<std::string> marked = selection();
    if (!shown || !marked) {
        markSelectedRow();
        return;
    }
    // A difference stepped to inside a closed branch: the branches above it open. Only changed
    // branches lie above a difference, and a closed changed branch is one in `closed`.
    bool opened = false;
    // The erase stands to the left of the "or" so that it runs for each ancestor. The other way
    // round, the loop would stop erasing after the first closed branch, and a difference two
    // closed branches deep would stay hidden.
    if (std::optional<std::vector<std::string>> above = StructureView::ancestors(shown->comparison.root, *marked))
        for (const std::string& id : *above) opened = m_closed.erase(id) > 0 || opened;
    if (opened)
        rebuildRows(/*keepRows=*/true);
    else
        markSelectedRow();
    // Looked up after the rebuild, since opened branches shift the rows below them. The row can
    // still be absent, for example when the filter hides an equal node, and then nothing scrolls.
    const int row = m_model->rowOf(*marked);
    if (row >= 0) m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

// Sets the header, column titles and page from the session's present state. It changes neither the
// rows nor the session, so it may run as often as needed.
void StructureCompareView::refresh() {
    if (!m_session) return;
    const std::optional<StructureState>& state = m_session->structure().state();
    const StructureStates::Compared* shown = compared();

    if (shown) {
        std::string title(StructuredFormats::title(shown->left));
        // Two different formats are joined by an arrow, while equal ones are named once.
        if (shown->right != shown->left) title += " \u2194 " + std::string(StructuredFormats::title(shown->right));
        m_formatTitle->setText(q(title));
    }
    m_formatTitle->setVisible(shown != nullptr);
    const std::optional<std::string> summary = m_session->structure().summaryText();
    m_summary->setText(summary ? q(*summary) : QString());
    m_summary->setVisible(summary.has_value());
    {
        // Without the blocker, setting the box from the session would emit toggled and write the
        // same value back to the session.
        const QSignalBlocker blocker(m_onlyDifferences);
        m_onlyDifferences->setChecked(m_session->structure().showsOnlyDifferences());
    }
    m_expandAll->setEnabled(shown != nullptr);
    m_collapseAll->setEnabled(shown != nullptr);

    const QString leftName = q(m_session->left().displayName());
    const QString rightName = q(m_session->right().displayName());
    if (m_leftHeader->text() != leftName) m_leftHeader->setText(leftName);
    if (m_rightHeader->text() != rightName) m_rightHeader->setText(rightName);

    Display display = Display::progress;
    // A missing state has to be handled first, because the later branches read the optional's
    // value.
    if (!state || std::holds_alternative<StructureStates::Comparing>(*state)) {
        display = Display::progress;
    } else if (shown) {
        // The rows decide, not the result: equal documents with keys still fill the table while
        // everything is shown, and this page appears once the filter leaves nothing.
        display = rows().empty() ? Display::noDifferences : Display::table;
    } else if (const auto* invalid = std::get_if<StructureStates::Invalid>(&*state)) {
        display = Display::invalid;
        m_invalidTitle->setText(QStringLiteral("The ") + q(lowerSideTitle(invalid->side)) +
                                QStringLiteral(" side can't be read"));
        // Set only when it differs, because setText would drop a selection the user has made in
        // the message to copy it. A new text also needs a new fit.
        if (m_invalidMessage->text() != q(DisplayText::shortened(invalid->message))) {
            m_invalidMessage->setText(q(DisplayText::shortened(invalid->message)));
            fitDescription(m_invalidMessage);
        }
    } else {
        display = Display::unsupported;
    }
    m_display = display;
    // Indexed by the value of Display, so the entries must stand in the order of that enum.
    static constexpr Page kPages[] = {progressPage, tablePage, noDifferencesPage, invalidPage, unsupportedPage};
    m_pages->setCurrentIndex(kPages[static_cast<int>(display)]);
}

void StructureCompareView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

// The header labels and the rows use the same widths, which keeps the columns aligned. The rows
// are painted by the delegate and the list can't tell that the widths changed, so it is asked to
// repaint.
void StructureCompareView::applyWidths() {
    m_widths = columnWidths(width());
    m_keyHeader->setFixedWidth(m_widths.key);
    m_leftHeader->setFixedWidth(m_widths.value);
    m_rightHeader->setFixedWidth(m_widths.value);
    m_list->viewport()->update();
}

// The point is in viewport coordinates, as indexAt and visualRect expect. Its x goes to the
// delegate along with the row's rectangle, and a point below the last row gives an empty text.
QString StructureCompareView::toolTipAt(QPoint viewportPoint) const {
    const QModelIndex index = m_list->indexAt(viewportPoint);
    if (!index.isValid()) return {};
    return m_delegate->toolTip(index, m_list->visualRect(index), viewportPoint.x());
}

// Null for a row outside the present rows; otherwise the menu belongs to the given parent. A value
// can be copied just for a side that has one, so a key found on the right alone offers the path
// and the right value.
QMenu* StructureCompareView::makeContextMenu(int row, QWidget* parent) {
    if (row < 0 || row >= static_cast<int>(rows().size())) return nullptr;
    // Copies, not pointers: a new result may replace the tree while the menu is open.
    const StructuredDiffNode& node = *rows()[static_cast<std::size_t>(row)].node;
    auto* menu = new QMenu(parent);
    menu->setObjectName("comparisonStructureRowMenu");
    auto copy = [](const std::string& text) { QGuiApplication::clipboard()->setText(q(text)); };
    QAction* path = menu->addAction(QStringLiteral("Copy Path"));
    connect(path, &QAction::triggered, menu, [copy, text = node.path] { copy(text); });
    if (node.left) {
        QAction* left = menu->addAction(QStringLiteral("Copy Left Value"));
        connect(left, &QAction::triggered, menu, [copy, value = *node.left] { copy(copiedText(value)); });
    }
    if (node.right) {
        QAction* right = menu->addAction(QStringLiteral("Copy Right Value"));
        connect(right, &QAction::triggered, menu, [copy, value = *node.right] { copy(copiedText(value)); });
    }
    return menu;
}

void StructureCompareView::showContextMenu(QPoint viewportPoint) {
    const QModelIndex index = m_list->indexAt(viewportPoint);
    if (!index.isValid()) return;
    // The view may go while the menu runs (the window leaves structure mode), taking the menu.
    QPointer<QMenu> menu = makeContextMenu(index.row(), this);
    if (!menu) return;
    menu->exec(m_list->viewport()->mapToGlobal(viewportPoint));
    // After exec the view itself may be gone, so only the local pointer is used here. If the menu
    // went with the view, the pointer is null and the delete does nothing.
    delete menu.data();
}

}  // namespace brindleaf
