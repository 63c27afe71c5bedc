#pragma once

#include <string>
#include <string_view>

namespace brindleaf {

// A file name edited in a text field without losing its bytes. A name need not be UTF-8; the field
// can only hold text, so each byte that is not UTF-8 shows as "�" there. What the user leaves as it
// was keeps the name's own bytes, so accepting the field unchanged gives the name back exactly and
// changing only its extension keeps the rest.
namespace EditedName {

// The text the field starts with: the name, each byte that is not UTF-8 as U+FFFD.
std::string fieldText(std::string_view name);

// The name the user meant: `typed`, with the stretch at its start and the stretch at its end that
// still read as in `fieldText(name)` taken from `name` itself.
std::string name(std::string_view name, std::string_view typed);

}  // namespace EditedName

}  // namespace brindleaf
