/*
 * Builds the main window that shows two files' bytes side by side and keeps it in step with a
 * ByteSession. The constructor lays out a stack of four pages, wires the toolbar and the
 * observers, and only then starts the load, whose result comes back through refresh(). That method
 * picks the page, title, header labels and note from the session alone, so it can be called
 * repeatedly. Toolbar input goes the other way, into the session. The window owns the session
 * while its views only refer to it, which fixes the order of teardown.
 */
#include "app/media_windows/byte_window.h"

#include <limits>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/media_windows/byte_commands.h"
#include "app/media_windows/byte_view.h"
#include "app/media_windows/media_window_parts.h"
#include "app/requests/pair_requests.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/command_toolbar.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"

namespace brindleaf {

namespace {

using ViewText::q;

// Its step buttons run the window's Previous and Next Difference commands.
class ByteToolbar : public CommandToolbar {
public:
    ByteToolbar(ByteSession& session, QWidget* parent)
        : CommandToolbar(QStringLiteral("Bytes"), &session, commands(), parent) {
        setObjectName("byteToolbar");
        setMovable(false);
        setFloatable(false);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addCommand("bytePreviousDifference", "Previous Difference", "chevron.up", QString(), "previousDifference");
        addCommand("byteNextDifference", "Next Difference", "chevron.down", QString(), "nextDifference");
        addSeparator();
        new SessionObserver(&session, this, [this] { refreshCommands(); });
        // Sets the buttons once by hand, before the observer has had any change to report.
        refreshCommands();
    }

private:
    // Static because it runs in the constructor's initializer list, before the base class exists.
    static std::vector<Menu> commands() {
        auto environment = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
        return ActionTable::menus(environment, {ByteCommands::make(environment)});
    }
};

// QLabel guesses at rich text by default, so a file named "<img src=x>.bin" would be taken for
// markup. Plain text shows the name letter for letter.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The order of the steps matters: every page, label and action that refresh() touches must exist
// before the first call near the end, and the load starts last of all.
ByteWindow::ByteWindow(std::optional<HexRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("byteWindow");
    std::optional<std::filesystem::path> left, right;
    // Without a request both paths stay empty, and refresh() ends on the No Files page.
    if (request) {
        left = request->left;
        right = request->right;
    }
    m_session = std::make_unique<ByteSession>(left, right);
    ByteSession* session = m_session.get();

    m_area = new QStackedWidget(this);
    m_area->setObjectName("byteArea");
    // The width given here is provisional: it is set again below, once the list can tell how wide
    // its rows are.
    m_area->setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_error = new EmptyStateView("byteErrorPlaceholder", "exclamationmark.triangle",
                                 QStringLiteral("Can't Compare These Files"), m_area);
    m_noFiles = new EmptyStateView("byteNoFilesPlaceholder", "number", QStringLiteral("No Files"), m_area);
    m_noFiles->setDescription(QStringLiteral("Choose Compare Bytes from a file comparison."));
    m_reading = new QWidget(m_area);
    m_reading->setObjectName("byteReading");
    {
        auto* column = new QVBoxLayout(m_reading);
        auto* progress = new QProgressBar(m_reading);
        // An equal minimum and maximum of zero turns the bar into a busy indicator, as no progress
        // is reported.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(160);
        auto* label = new QLabel(QStringLiteral("Reading\u2026"), m_reading);
        column->addStretch(1);
        column->addWidget(progress, 0, Qt::AlignHCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    m_loaded = new QWidget(m_area);
    m_loaded->setObjectName("byteComparison");
    auto* column = new QVBoxLayout(m_loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(m_loaded);
    header->setObjectName("byteHeader");
    auto* headerRow = new QHBoxLayout(header);
    // The header's columns line up with the rows'.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The rows lose the width of their vertical scroll bar on the right. The header has no such
    // bar, so it gives up the same width as margin.
    headerRow->setContentsMargins(ByteListView::kInset, 6, ByteListView::kInset + scrollBar, 6);
    headerRow->setSpacing(0);
    QFont headerFont = header->font();
    headerFont.setPointSizeF(11);
    headerFont.setWeight(QFont::DemiBold);
    auto* offset = new QLabel(QStringLiteral("Offset"), header);
    offset->setFont(headerFont);
    offset->setFixedWidth(ByteListView::kOffsetWidth);
    headerRow->addWidget(offset, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The tuples hold the addresses of the member pointers, so one loop body creates the labels
    // and stores them in m_leftName, m_leftSize and their right counterparts.
    for (auto [name, size, objectName] : {std::tuple{&m_leftName, &m_leftSize, "byteLeftFile"},
                                          std::tuple{&m_rightName, &m_rightSize, "byteRightFile"}}) {
        auto* block = new QWidget(header);
        block->setObjectName(objectName);
        block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 14, 0);
        lines->setSpacing(1);
        *name = plainLabel(block);
        (*name)->setFont(headerFont);
        // A long name is cut at the block's edge, never wrapped.
        (*name)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        *size = plainLabel(block);
        QFont sizeFont = headerFont;
        sizeFont.setWeight(QFont::Normal);
        (*size)->setFont(sizeFont);
        QPalette secondary = (*size)->palette();
        secondary.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
        (*size)->setPalette(secondary);
        lines->addWidget(*name);
        lines->addWidget(*size);
        // Equal stretch gives both sides the same width; with the Ignored policy above, a long
        // name on one side cannot take room from the other.
        headerRow->addWidget(block, 1);
    }
    // The header scrolls sideways with the rows when the window is narrower than they are.
    m_header = new QScrollArea(m_loaded);
    m_header->setObjectName("byteHeaderArea");
    m_header->setFrameShape(QFrame::NoFrame);
    // A hidden scroll bar still has a range and a value, which is what lets the rows' bar move
    // this one below.
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setWidgetResizable(true);
    m_header->setWidget(header);
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_header);
    column->addWidget(ViewText::divider(m_loaded));
    m_rows = new ByteListView(*session, m_loaded);
    // Gives the header the same least width as the rows. If it were narrower, its scroll range
    // would end sooner and the columns would drift apart at the far right.
    for (QWidget* block : {m_leftName->parentWidget(), m_rightName->parentWidget()})
        block->setMinimumWidth(m_rows->sideMinimumWidth());
    // Pins the area to its content's height, measured only now that the labels have their fonts.
    m_header->setFixedHeight(header->sizeHint().height());
    connect(m_rows->horizontalScrollBar(), &QScrollBar::valueChanged, m_header->horizontalScrollBar(),
            &QScrollBar::setValue);
    // At least the rows' natural width, but never wider than the screen leaves room for (a 1024-pixel
    // screen, a scaled one): there the rows scroll sideways.
    int least = std::max(kMinimumWidth, 2 * ByteListView::kInset + ByteListView::kOffsetWidth +
                                            2 * m_rows->sideMinimumWidth() + scrollBar);
    // With sides of 454 and a scroll bar of 16, the sum is 16 + 90 + 908 + 16 = 1030, so
    // kMinimumWidth's 1060 wins. A screen with 1024 pixels available then lowers it to 1024 - 16 =
    // 1008.
    if (QScreen* screen = this->screen())
        least = std::min(least, screen->availableGeometry().width() - kFrameAllowance);
    m_area->setMinimumWidth(least);
    column->addWidget(m_rows, 1);
    column->addWidget(ViewText::divider(m_loaded));
    auto* status = new QWidget(m_loaded);
    status->setObjectName("byteStatusBar");
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(12, 5, 12, 5);
    m_summary = plainLabel(status);
    m_summary->setObjectName("byteStatusSummary");
    m_note = plainLabel(status);
    m_note->setObjectName("byteTruncationNote");
    // In the units of the sizes beside it: one unit system in the window.
    m_note->setText(q("Showing the first " + formatByteCount(HexComparison::defaultLimit) + " of each file"));
    QPalette orange = m_note->palette();
    orange.setColor(QPalette::WindowText, ViewText::orange());
    m_note->setPalette(orange);
    statusRow->addWidget(m_summary);
    statusRow->addStretch(1);
    statusRow->addWidget(m_note);
    column->addWidget(status);

    // The casts give the braced list a single element type. The first page added becomes the
    // current one, so the error page stands there until refresh() chooses.
    for (QWidget* page : {static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_noFiles), m_reading, m_loaded})
        m_area->addWidget(page);
    setCentralWidget(m_area);

    auto* toolbar = new ByteToolbar(*session, this);
    m_toolbar = toolbar;
    m_onlyDifferences =
        toolbar->addAction(SymbolImages::icon("line.3.horizontal.decrease"), QStringLiteral("Only Differences"));
    m_onlyDifferences->setObjectName("byteOnlyDifferences");
    m_onlyDifferences->setCheckable(true);
    m_onlyDifferences->setToolTip(QStringLiteral("Show only rows that contain differences"));
    // The signal also fires on a programmatic setChecked(), which is why refresh() blocks it.
    connect(m_onlyDifferences, &QAction::toggled, this, [session](bool on) { session->setOnlyDifferences(on); });
    addToolBar(Qt::TopToolBarArea, toolbar);
    resize(std::max(1120, m_area->minimumWidth()), 700);

    ByteCommands::publish(*session, this);
    connect(session, &ByteSession::comparisonChanged, m_rows, &ByteListView::refresh);
    connect(session, &ByteSession::onlyDifferencesChanged, m_rows, &ByteListView::refresh);
    new SessionObserver(session, this, [this] { refresh(); });
    refresh();
    // Started after everything is connected, so no result can arrive unheard. The constructor
    // returns while the files are still being read.
    ActionTable::detach(session->load());
}

// Members are destroyed before the base class deletes the child widgets, so the list would
// otherwise outlive the session it points to. Taking the central widget hands its ownership over
// here, and deleting it takes all four pages along.
ByteWindow::~ByteWindow() {
    // The views read the session to the end.
    delete takeCentralWidget();
    m_session.reset();
}

QWidget* ByteWindow::content() const {
    return m_area->currentWidget();
}

QString ByteWindow::statusText() const {
    return m_summary->text();
}

// isHidden() reports only an explicit hide, so the answer holds even when the window was never
// shown, where isVisible() would be false.
QString ByteWindow::noteText() const {
    return m_note->isHidden() ? QString() : m_note->text();
}

void ByteWindow::refresh() {
    const ByteSession& session = *m_session;
    const HexComparison* comparison = session.comparison().get();
    // Both conditions are needed before the summary may enter the title and the rows may be shown.
    const bool loaded = comparison && session.hasFiles();
    setWindowTitle(
        DisplayText::windowTitle(DisplayText::visible(session.title()), loaded ? session.summary() : std::string()));
    // An error is tested first and so wins over the other states. The last branch, neither error
    // nor comparison though both files are given, means the read is still running.
    if (session.errorMessage()) {
        m_error->setDescription(q(*session.errorMessage()));
        m_area->setCurrentWidget(m_error);
    } else if (loaded) {
        // Passes the rows along with the page because they should take the keyboard focus once
        // they appear.
        MediaWindowParts::showComparison(*m_area, *m_loaded, *m_rows);
    } else if (!session.hasFiles()) {
        m_area->setCurrentWidget(m_noFiles);
    } else {
        m_area->setCurrentWidget(m_reading);
    }
    // The labels change only when there is a comparison. The dereferenced paths rely on a
    // comparison existing only when both files are set.
    if (comparison) {
        auto describe = [](QLabel* name, QLabel* size, const std::filesystem::path& path, std::uint64_t bytes) {
            name->setText(q(DisplayText::visible(path.filename().string())));
            name->parentWidget()->setToolTip(ViewText::plainToolTip(q(DisplayText::visible(path.string()))));
            // The ceiling is 2^63 - 1, since a larger unsigned size would turn negative as a
            // signed 64-bit count.
            const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            size->setText(q(formatByteCount(std::min(bytes, largest))));
        };
        describe(m_leftName, m_leftSize, *session.leftURL(), static_cast<std::uint64_t>(comparison->leftSize));
        describe(m_rightName, m_rightSize, *session.rightURL(), static_cast<std::uint64_t>(comparison->rightSize));
        m_summary->setText(q(session.summary()));
        m_note->setVisible(comparison->isTruncated());
    }
    {
        // Without the blocker, setChecked() would emit toggled() and write the value straight back
        // into the session being read.
        const QSignalBlocker blocker(m_onlyDifferences);
        m_onlyDifferences->setChecked(session.onlyDifferences());
    }
}

void ByteWindow::registerScene(WindowManager& manager) {
    ByteCommands::registerCommands();
    // The default size repeats the one in the constructor's resize(), so the two should change
    // together.
    const Scenes::Scene scene{.identifier = HexRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Byte Comparison",
                              .defaultWidth = 1120,
                              .defaultHeight = 700,
                              .kindName = "byte comparison",
                              .decode = &SceneValue::decode<HexRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<HexRequest> request;
        // A value that holds no HexRequest leaves the request empty, which opens the window on its
        // No Files page.
        if (const auto* given = value.get<HexRequest>()) request = *given;
        return new ByteWindow(std::move(request));
    });
}

}  // namespace brindleaf
