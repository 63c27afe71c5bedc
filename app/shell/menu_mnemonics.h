#pragma once

#include <vector>

#include <QString>

namespace brindleaf::MenuMnemonics {

// Where each title of one menu gets its mnemonic, none shared within the menu (case does not
// matter): a letter or digit that starts a word where one is free, else any free one; -1 where
// none is left, as in a menu of more entries than letters. Titles of commands without keys
// (`hasKeys` false or missing) come first, since nothing else reaches them from the keyboard.
std::vector<int> place(const std::vector<QString>& titles, const std::vector<bool>& hasKeys = {});

// The text of a menu entry: the plain title with its "&" doubled, so that a file name shows as it
// is, and a mnemonic marked at `position` (none for -1).
QString text(const QString& title, int position);

}  // namespace brindleaf::MenuMnemonics
