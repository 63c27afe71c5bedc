/*
 * Asks for a line number and hands it to the target's callback. One parser decides both whether Go
 * is enabled as the text changes and which number is used on confirming, so the two agree. Return
 * and the button both end in go(), which closes the sheet before it makes the call, or beeps and
 * stays open when the text is no number. The range is a hint and is not enforced here: 0, -3 or a
 * number past the end is passed on as typed.
 */
#include "app/ui/go_to_line_sheet.h"

#include <charconv>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

// Reads an optional sign and ASCII digits: " +42 " gives 42 and "-5" gives -5, while "4 2", "+-5",
// "+" and an empty text give no value.
std::optional<std::int64_t> GoToLineSheet::parseLine(const QString& text) {
    // Spaces and tabs around the number go, line breaks do not.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isSpace = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    QString trimmed = text.mid(start, end - start);
    if (trimmed.isEmpty()) return std::nullopt;
    std::string ascii;
    // Digits of other scripts are turned away here, which also makes the cast to char lossless.
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    std::string_view digits = ascii;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars() reads a minus but not a plus, so "+7" is passed as "7" and "-7" with its sign.
    // A number too large for 64 bits, such as 9223372036854775808, makes it report an error and so
    // gives no value.
    std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    auto [end_, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end_ != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

GoToLineSheet::GoToLineSheet(Target target, QWidget* parent) : QDialog(parent), m_target(std::move(target)) {
    setObjectName("goToLineSheet");
    setWindowTitle("Go to Line");
    setWindowModality(Qt::WindowModal);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(12);
    auto* title = new QLabel("Go to Line", this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    stack->addWidget(title);

    // A pane without lines counts as having one: the hint then reads 1–1 and the caption speaks of
    // "1 line."
    const std::int64_t count = std::max<std::int64_t>(1, m_target.lineCount);
    m_field = new QLineEdit(this);
    name(m_field, "lineNumberField", "Line number");
    m_field->setPlaceholderText("1–" + QString::number(count));
    m_field->setFixedWidth(240);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_go->setEnabled(parseLine(text).has_value()); });
    stack->addWidget(m_field);

    m_caption = new QLabel(q("In the " + m_target.paneName + " pane, which has " + std::to_string(count) +
                             (count < 2 ? " line." : " lines.")),
                           this);
    m_caption->setObjectName("goToLineCaption");
    QPalette muted = m_caption->palette();
    muted.setColor(QPalette::WindowText, secondaryColor(*m_caption));
    m_caption->setPalette(muted);
    stack->addWidget(m_caption);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    name(cancel, "cancelButton", "Cancel");
    // An auto-default button would take over as the default when focused; this way Go stays the
    // default.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_go = new QPushButton("Go", this);
    name(m_go, "goButton", "Go");
    m_go->setDefault(true);
    connect(m_go, &QPushButton::clicked, this, [this] { go(); });
    buttons->addWidget(m_go);
    stack->addLayout(buttons);

    // Filled in only now, because a changed text fires textChanged, whose handler uses m_go.
    m_field->setText(m_target.caretLine ? QString::number(*m_target.caretLine) : QString());
    // Without a caret line the field stays empty and no textChanged comes, so the button's first
    // state is set directly.
    m_go->setEnabled(parseLine(m_field->text()).has_value());
    m_field->selectAll();
    m_field->setFocus();
}

void GoToLineSheet::keyPressEvent(QKeyEvent* event) {
    // Return goes, or beeps without a line: a dialog would otherwise let a disabled default
    // button swallow it silently.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad's Enter carries the keypad modifier, which `plain` disregards. Return with Shift,
    // Ctrl or Alt is left to the dialog.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        go();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GoToLineSheet::go() {
    // Parsed again, since Return gets here even while the button is disabled.
    std::optional<std::int64_t> line = parseLine(m_field->text());
    if (!line) {
        if (m_target.beep) m_target.beep();
        return;
    }
    // Closing may end this sheet's life, so the call is taken out first.
    std::function<void(std::int64_t)> go = m_target.go;
    accept();
    if (go) go(*line);
}

}  // namespace brindleaf
