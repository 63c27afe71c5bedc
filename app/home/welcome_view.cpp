/*
 * Builds a window-modal dialog and wires it to a WelcomeSession that holds the state. Button
 * clicks go to the session; the session answers with signals that close the dialog or make
 * showError() read the message again. Closing by any route emits finished, which tells the session
 * that the sheet has disappeared, and the destructor does the same for a sheet destroyed after
 * being shown. The view keeps a bare pointer to the session and uses it in its destructor, so the
 * session must outlive the view.
 */
#include "app/home/welcome_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/home/home_style.h"
#include "app/shell/symbol_images.h"
#include "app/shell/updater.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using HomeStyle::TextStyle;

// The format is set before the text, because a QLabel left on its default guesses whether a string
// is rich text and would render tags found in it. The label has no parent here; the layout it is
// added to hands it to the dialog.
QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The accessible name takes the title as given, while the visible text first goes through
// actionTitle(). Push buttons in a QDialog are auto-default unless told otherwise, so each would
// take over Enter when focused; turning that off leaves Enter to the one default button.
QPushButton* button(const QString& title, const QString& objectName) {
    auto* result = new QPushButton(ViewText::actionTitle(title.toStdString()));
    result->setObjectName(objectName);
    result->setAccessibleName(title);
    result->setAutoDefault(false);
    return result;
}

}  // namespace

WelcomeView::WelcomeView(WelcomeSession* session, QWidget* parent) : QDialog(parent), m_session(session) {
    setObjectName(QStringLiteral("welcomeSheet"));
    setWindowTitle(QStringLiteral("Welcome to Brindleaf"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolImages::applicationIcon(56, devicePixelRatioF()));
    icon->setFixedSize(56, 56);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(QStringLiteral("Welcome to Brindleaf"));
    title->setFont(HomeStyle::font(font(), TextStyle::title, /*semibold=*/true));
    texts->addWidget(title);
    QLabel* subtitle = plainLabel(QStringLiteral("Compare and merge files, text and folders."));
    HomeStyle::setForeground(subtitle, HomeStyle::secondary(palette()));
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* points = new QVBoxLayout;
    points->setSpacing(12);
    points->addWidget(point("square.and.arrow.down.on.square", QStringLiteral("Drop two files or folders"),
                            QStringLiteral("On Home or on any comparison window. Each side also has its own drop "
                                           "area.")));
    points->addWidget(point("cursorarrow.click.2", QStringLiteral("Compare from File Manager"),
                            QStringLiteral("Select two items in your file manager, right-click, and choose Compare "
                                           "with Brindleaf.")));
    points->addWidget(point("lock.shield", QStringLiteral("Your files stay safe"),
                            QStringLiteral("Nothing changes until you save or confirm a sync. Replaced files go to "
                                           "the Trash.")));
    // fromUtf8() gets only a pointer here and reads up to a null byte, so the note must stay
    // null-terminated.
    points->addWidget(
        point("wifi.slash", QStringLiteral("Works offline"), QString::fromUtf8(Updater::kOfflineNote.data())));
    column->addLayout(points);

    // Starts empty and hidden, and a hidden widget takes no room in the layout. Only showError()
    // changes it afterwards.
    m_error = plainLabel(QString());
    m_error->setObjectName(QStringLiteral("welcomeError"));
    m_error->setWordWrap(true);
    m_error->setFont(HomeStyle::font(font(), TextStyle::callout));
    HomeStyle::setForeground(m_error, QColor(210, 40, 40));
    m_error->setVisible(false);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    QPushButton* files = button(QStringLiteral("Try Sample Files"), QStringLiteral("welcomeSampleFiles"));
    QPushButton* folders = button(QStringLiteral("Try Sample Folders"), QStringLiteral("welcomeSampleFolders"));
    QPushButton* start = button(QStringLiteral("Get Started"), QStringLiteral("welcomeGetStarted"));
    // button() has switched auto-default off, so it is switched on again for the one button that
    // Enter should press.
    start->setDefault(true);
    start->setAutoDefault(true);
    buttons->addWidget(files);
    buttons->addWidget(folders);
    buttons->addStretch(1);
    buttons->addWidget(start);
    column->addLayout(buttons);

    // The session is also the context object, so the connection ends with it and the lambda cannot
    // run on a deleted session.
    connect(files, &QPushButton::clicked, session, [session] { session->openSample(/*folders=*/false); });
    connect(folders, &QPushButton::clicked, session, [session] { session->openSample(/*folders=*/true); });
    connect(start, &QPushButton::clicked, session, &WelcomeSession::getStarted);
    // accept() emits finished, so a dismissal the session asked for comes back to it as
    // disappeared().
    connect(session, &WelcomeSession::dismissRequested, this, &QDialog::accept);
    connect(session, &WelcomeSession::errorMessageChanged, this, &WelcomeView::showError);
    // Every way out (a button, Escape, the close box) ends in finished.
    connect(this, &QDialog::finished, session, &WelcomeSession::disappeared);
    // Without this, focus would start on the first button in tab order, a sample button.
    start->setFocus();
}

// Destroying a dialog does not emit finished, so the session is told here. A sheet that was never
// shown reports nothing. After an ordinary close this is a second call, so disappeared() has to
// bear being repeated.
WelcomeView::~WelcomeView() {
    // Gone with its window (home closes itself after a launch that opened files): seen all the same.
    if (m_wasShown) m_session->disappeared();
}

void WelcomeView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_wasShown = true;
}

// Builds one row: an icon beside a heading and its wrapped detail. The row's accessible name joins
// both texts with a full stop, so they can be read as one. Fonts and colours come from the dialog,
// not from the new row, which has no parent until its layout joins the dialog's.
QWidget* WelcomeView::point(std::string_view symbol, const QString& title, const QString& detail) {
    auto* row = new QWidget;
    row->setAccessibleName(title + QStringLiteral(". ") + detail);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    // A fixed column wider than the 22 asked of the symbol keeps the texts of all rows on one left
    // edge.
    icon->setFixedWidth(26);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setPixmap(SymbolImages::pixmap(symbol, 22, palette().color(QPalette::Highlight), devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* heading = plainLabel(title);
    heading->setFont(HomeStyle::font(font(), TextStyle::headline));
    texts->addWidget(heading);
    QLabel* text = plainLabel(detail);
    text->setWordWrap(true);
    HomeStyle::setForeground(text, HomeStyle::secondary(palette()));
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    return row;
}

// An empty message hides the label again, so the session clears an error by emptying the message
// and signalling the change.
void WelcomeView::showError() {
    m_error->setText(QString::fromStdString(m_session->errorMessage()));
    m_error->setVisible(!m_session->errorMessage().empty());
}

}  // namespace brindleaf
