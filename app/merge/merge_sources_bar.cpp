/*
 * Shows where the three sources of a merge come from and where its result is saved. The
 * constructor lays out three badges, each a painted letter tile and a name, and the result
 * location beside them; refresh() then fills them from the session, at once and on each notice of
 * its observer. The badges and the session's values are matched by position alone: left, base,
 * right.
 */
#include "app/merge/merge_sources_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/merge/merge_session.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The desktop's blue, grey and purple.
const QColor kBlue(0x0A, 0x84, 0xFF);
const QColor kGrey(0x8E, 0x8E, 0x93);
const QColor kPurple(0xBF, 0x5A, 0xF2);

}  // namespace

MergeLetterTile::MergeLetterTile(QChar letter, QColor colour, QWidget* parent)
    : QWidget(parent), m_letter(letter), m_colour(colour) {
    setFixedSize(16, 16);
}

// The letter is drawn after the square, or the fill would cover it.
void MergeLetterTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, m_colour);
    QFont font = this->font();
    font.setPointSizeF(9);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString(m_letter));
}

MergeSourcesBar::MergeSourcesBar(MergeSession& session, QWidget* parent) : QWidget(parent), m_session(&session) {
    setObjectName("mergeSourcesBar");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(14);
    // The order has to match `sides` in refresh(), which fills the badges by index.
    const struct {
        const char* objectName;
        QChar letter;
        QColor colour;
    } sides[] = {{"mergeLeftBadge", 'L', kBlue}, {"mergeBaseBadge", 'B', kGrey}, {"mergeRightBadge", 'R', kPurple}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* badge = new QWidget(this);
        badge->setObjectName(sides[i].objectName);
        auto* row = new QHBoxLayout(badge);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(new MergeLetterTile(sides[i].letter, sides[i].colour, badge));
        // Long names give way with an ellipsis; the badge's tooltip holds the whole path.
        auto* name = new ShortenedTextLabel(Qt::ElideMiddle, badge);
        QFont font = name->font();
        font.setWeight(QFont::Medium);
        name->setFont(font);
        row->addWidget(name);
        layout->addWidget(badge);
        m_badges[i] = Badge{.widget = badge, .name = name};
    }
    // The result location stands at the right end of the room the badges leave, and gives way first:
    // a long path is shortened before any name is.
    auto* result = new QWidget(this);
    auto* resultRow = new QHBoxLayout(result);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->setSpacing(14);
    // The stretch comes first and pushes the icon and the path to the right end.
    resultRow->addStretch(1);
    auto* icon = new QLabel(result);
    SymbolImages::showInLabel(icon, "square.and.arrow.down", 14, SymbolImages::Tone::secondary);
    resultRow->addWidget(icon);
    // Shortened from the left, so the file name at the end of the path stays readable.
    m_location = new ShortenedTextLabel(Qt::ElideLeft, result);
    m_location->setObjectName("mergeResultLocation");
    QPalette secondary = m_location->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(*m_location));
    m_location->setPalette(secondary);
    resultRow->addWidget(m_location);
    // With Ignored, the width a long path asks for doesn't count, and the names keep their room.
    // The layout then disregards the minimum hint too, so the next line sets it as a fixed lower
    // limit.
    result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    result->setMinimumWidth(result->minimumSizeHint().width());
    layout->addWidget(result, 1);
    // Observed only after the badges and the location label exist, since refresh() uses them
    // untested.
    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

void MergeSourcesBar::refresh() {
    if (!m_session) return;
    const MergeSession& session = *m_session;
    // Holds pointers into the session to avoid copying the strings and paths; they are used only
    // within this call.
    const std::pair<const std::string*, const std::optional<std::filesystem::path>*> sides[] = {
        {&session.leftLabel(), &session.leftURL()},
        {&session.baseLabel(), &session.baseURL()},
        {&session.rightLabel(), &session.rightURL()}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [label, url] = sides[i];
        // A side with neither a label nor a path has no source to name, and its whole badge is
        // hidden.
        m_badges[i].widget->setVisible(!label->empty() || url->has_value());
        // A path takes precedence over the label: /work/notes.txt shows as "notes.txt" with the
        // whole path as its tooltip. Without a path the session's label is shown, for example
        // "left (pasted)".
        m_badges[i].name->setText(*url ? q(DisplayText::visible((*url)->filename().string())) : q(*label));
        m_badges[i].widget->setToolTip(*url ? plainToolTip(q(DisplayText::visible((*url)->string())))
                                            : QStringLiteral("Pasted text"));
    }
    const std::optional<std::filesystem::path>& output = session.outputURL();
    // The label shortens the home folder, while the tooltip gives the path in full. Without a
    // location the label says that nothing is saved yet and the tooltip is cleared, so an old path
    // can't linger.
    m_location->setText(output ? q(DisplayText::visible(DisplayText::homeAbbreviated(*output)))
                               : QStringLiteral("Result not saved yet"));
    m_location->setToolTip(output ? plainToolTip(q(DisplayText::visible(output->string()))) : QString());
}

}  // namespace brindleaf
