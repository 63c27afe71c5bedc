#include "app/shell/menu_mnemonics.h"

#include <functional>
#include <map>

namespace brindleaf::MenuMnemonics {

namespace {

bool startsWord(const QString& title, qsizetype index) {
    return index == 0 || !title.at(index - 1).isLetterOrNumber();
}

// The places a title may take its letter, best first: the starts of words, then the others; one
// place per letter.
std::vector<int> candidates(const QString& title) {
    std::vector<int> places;
    QString letters;
    for (bool wordStarts : {true, false}) {
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar letter = title.at(i).toLower();
            if (!letter.isLetterOrNumber() || startsWord(title, i) != wordStarts) continue;
            if (letters.contains(letter)) continue;
            letters += letter;
            places.push_back(static_cast<int>(i));
        }
    }
    return places;
}

}  // namespace

// A matching of titles to letters: each title in turn takes its best free letter, or one that a
// title before it can give up for another of its own, so that as many titles as possible get one.
std::vector<int> place(const std::vector<QString>& titles, const std::vector<bool>& hasKeys) {
    std::vector<std::vector<int>> places;
    for (const QString& title : titles) places.push_back(candidates(title));
    std::vector<int> positions(titles.size(), -1);
    std::map<QChar, std::size_t> owner;
    std::function<bool(std::size_t, std::vector<bool>&)> assign = [&](std::size_t title, std::vector<bool>& seen) {
        for (int place : places[title]) {
            const QChar letter = titles[title].at(place).toLower();
            auto at = owner.find(letter);
            if (at == owner.end()) {
                owner[letter] = title;
                positions[title] = place;
                return true;
            }
        }
        for (int place : places[title]) {
            const QChar letter = titles[title].at(place).toLower();
            const std::size_t other = owner[letter];
            if (seen[other]) continue;
            seen[other] = true;
            if (assign(other, seen)) {
                owner[letter] = title;
                positions[title] = place;
                return true;
            }
        }
        return false;
    };
    for (bool keyed : {false, true}) {
        for (std::size_t title = 0; title < titles.size(); ++title) {
            if ((title < hasKeys.size() && hasKeys[title]) != keyed) continue;
            std::vector<bool> seen(titles.size(), false);
            seen[title] = true;
            assign(title, seen);
        }
    }
    return positions;
}

QString text(const QString& title, int position) {
    QString result;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (i == position) result += QLatin1Char('&');
        result += title.at(i);
        if (title.at(i) == QLatin1Char('&')) result += QLatin1Char('&');
    }
    return result;
}

}  // namespace brindleaf::MenuMnemonics
