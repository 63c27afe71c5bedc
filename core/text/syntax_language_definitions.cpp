// The contents of the language catalogue.
#include "core/text/syntax_language.h"

namespace brindleaf {

namespace {

using Rule = SyntaxLanguage::StringRule;
using Words = std::set<std::string>;

// Shared by the languages with C-style block comments. Whether such comments nest is not part of
// the pair; each language sets `nestedComments` for itself.
const SyntaxLanguage::BlockComment kSlashStar{"/*", "*/"};

// The flags are `escapes`, then `multiline`. With escapes on, `"a\"b"` is one literal, as the
// backslash takes the inner quote with it. With `multiline` off, an unclosed quote colours the
// rest of its line and no more, unless a backslash stands directly before the line feed.
const Rule kDoubleQuoted{"\"", "\"", true, false};
// Not limited to one character: `'a'` and `'abc'` are both coloured. A language where a lone `'`
// has another meaning must leave this rule out, as Rust does.
const Rule kSingleQuoted{"'", "'", true, false};

// A language's own string forms come first, so that they are tried before the plain quotes.
std::vector<Rule> withCommonStrings(std::vector<Rule> own = {}) {
    // The plain quotes have to go to the end. For Python the result is `"""`, `'''`, `"`, `'`. If
    // `"` came first, the text `"""a` would be read as an empty string followed by a new opener,
    // and the triple form would never match.
    own.push_back(kDoubleQuoted);
    own.push_back(kSingleQuoted);
    return own;
}

// Builds a new set from a copy, so the shared base list stays as it is for the other languages
// that use it. A word that is already in the base is simply not added again.
Words united(const Words& base, std::initializer_list<const char*> more) {
    Words words = base;
    words.insert(more.begin(), more.end());
    return words;
}

// The base for C, C++ and Objective-C: a word added or removed here changes all three. Built-in
// types such as `int` stand among the keywords, so they get the keyword colour, and the C entry
// needs no `types` at all.
const Words& cKeywords() {
    static const Words words = {
        "auto",     "break",  "case",     "char",   "const",  "continue", "default", "do",     "double",  "else",
        "enum",     "extern", "float",    "for",    "goto",   "if",       "inline",  "int",    "long",    "register",
        "restrict", "return", "short",    "signed", "sizeof", "static",   "struct",  "switch", "typedef", "union",
        "unsigned", "void",   "volatile", "while",  "_Bool",  "bool",     "true",    "false",  "NULL",
    };
    return words;
}

// The base for JavaScript and TypeScript. Matching goes by the word alone, without its context, so
// `get`, `set`, `of` and `from` are coloured as keywords even where a program uses them as
// ordinary names.
const Words& jsKeywords() {
    static const Words words = {
        "async",   "await",    "break",  "case",      "catch",  "class",   "const",      "continue", "debugger",
        "default", "delete",   "do",     "else",      "export", "extends", "false",      "finally",  "for",
        "from",    "function", "get",    "if",        "import", "in",      "instanceof", "let",      "new",
        "null",    "of",       "return", "set",       "static", "super",   "switch",     "this",     "throw",
        "true",    "try",      "typeof", "undefined", "var",    "void",    "while",      "with",     "yield",
    };
    return words;
}

}  // namespace

// Like the other entries, this one is built on the first call and then shared by reference. The
// initialisers name their fields and must keep the order of the struct; a field left out keeps its
// default. The string forms run from long to short: `#"` is also the start of `#"""`, and `"` the
// start of `"""`, so a shorter opener placed first would hide the longer one. The forms with `#`
// have no escapes, so in `#"a\n"#` the backslash is plain text. `#if` is coloured through the `#`
// prefix, with `preprocessor` left off.
const SyntaxLanguage& SyntaxLanguage::swift() {
    static const SyntaxLanguage language{
        .id = "swift",
        .name = "Swift",
        .extensions = {"swift"},
        .fileNames = {"package.swift"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .nestedComments = true,
        .strings = {{"#\"\"\"", "\"\"\"#", false, true},
                    {"\"\"\"", "\"\"\"", true, true},
                    {"#\"", "\"#", false, false},
                    kDoubleQuoted},
        .keywords = {"associatedtype",
                     "class",
                     "deinit",
                     "enum",
                     "extension",
                     "fileprivate",
                     "func",
                     "import",
                     "init",
                     "inout",
                     "internal",
                     "let",
                     "open",
                     "operator",
                     "private",
                     "precedencegroup",
                     "protocol",
                     "public",
                     "rethrows",
                     "static",
                     "struct",
                     "subscript",
                     "typealias",
                     "var",
                     "break",
                     "case",
                     "catch",
                     "continue",
                     "default",
                     "defer",
                     "do",
                     "else",
                     "fallthrough",
                     "for",
                     "guard",
                     "if",
                     "in",
                     "repeat",
                     "return",
                     "throw",
                     "switch",
                     "where",
                     "while",
                     "as",
                     "false",
                     "is",
                     "nil",
                     "self",
                     "Self",
                     "super",
                     "throws",
                     "true",
                     "try",
                     "async",
                     "await",
                     "actor",
                     "some",
                     "any",
                     "convenience",
                     "dynamic",
                     "final",
                     "lazy",
                     "mutating",
                     "nonmutating",
                     "optional",
                     "override",
                     "required",
                     "unowned",
                     "weak",
                     "get",
                     "set",
                     "willSet",
                     "didSet",
                     "nonisolated",
                     "isolated",
                     "consume",
                     "borrowing",
                     "consuming",
                     "package",
                     "macro",
                     "sending"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'@', u'#'},
        .highlightsNumbers = true,
    };
    return language;
}

// Claims `h` as well as `c`, so a header with that extension is coloured as C even in a C++
// project. `capitalizedTypes` is off and `types` is empty, which leaves names such as `MyType`
// plain. Directives come from `preprocessor`, which looks at a `#` that is first on its line; `#`
// is not an attribute prefix here.
const SyntaxLanguage& SyntaxLanguage::c() {
    static const SyntaxLanguage language{
        .id = "c",
        .name = "C",
        .extensions = {"c", "h"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings(),
        .keywords = cKeywords(),
        .preprocessor = true,
        .highlightsNumbers = true,
    };
    return language;
}

// The C words plus those of C++, with the same strings and comments as C. Words that have a
// meaning just in certain places, such as `override` and `final`, are coloured wherever they
// stand. `h` is missing from the extensions on purpose of order: it is listed under C, and a
// second listing would let the sorted order of names decide.
const SyntaxLanguage& SyntaxLanguage::cpp() {
    static const SyntaxLanguage language{
        .id = "cpp",
        .name = "C++",
        .extensions = {"cpp", "cc", "cxx", "hpp", "hh", "hxx", "ipp"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings(),
        .keywords = united(cKeywords(),
                           {"alignas",       "alignof",     "catch",    "class",     "constexpr",    "consteval",
                            "constinit",     "const_cast",  "decltype", "delete",    "dynamic_cast", "explicit",
                            "export",        "friend",      "mutable",  "namespace", "new",          "noexcept",
                            "nullptr",       "operator",    "private",  "protected", "public",       "reinterpret_cast",
                            "static_assert", "static_cast", "template", "this",      "throw",        "try",
                            "typeid",        "typename",    "using",    "virtual",   "override",     "final",
                            "concept",       "requires",    "co_await", "co_return", "co_yield"}),
        .preprocessor = true,
        .highlightsNumbers = true,
    };
    return language;
}

// The `@"` rule makes the `@` part of the string; with the plain quotes alone, `@"text"` would be
// coloured from the quote on. Before a word the same `@` is an attribute prefix, as in
// `@interface`. `BOOL`, `SEL` and `Class` start with a capital but are listed as keywords, and
// keywords come before capitalised types; `NSString` is not listed and becomes a type.
const SyntaxLanguage& SyntaxLanguage::objectiveC() {
    static const SyntaxLanguage language{
        .id = "objc",
        .name = "Objective-C",
        .extensions = {"m", "mm"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"@\"", "\"", true, false}}),
        .keywords = united(
            cKeywords(), {"self",   "super", "nil",      "Nil",       "YES",       "NO",      "id",      "instancetype",
                          "BOOL",   "SEL",   "IMP",      "Class",     "nonatomic", "atomic",  "strong",  "weak",
                          "assign", "copy",  "readonly", "readwrite", "nullable",  "nonnull", "__block", "__weak"}),
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .preprocessor = true,
        .highlightsNumbers = true,
    };
    return language;
}

// In the `@"` form a backslash is plain text, so `@"C:\dir\"` ends at its last quote, where the
// plain rule would take `\"` as an escape and run on. Both special forms may span lines. The
// triple quote has to precede the plain `"`, which `withCommonStrings` sees to. `string` and
// `object` are listed as keywords, whereas `String` is coloured as a type for its capital.
const SyntaxLanguage& SyntaxLanguage::csharp() {
    static const SyntaxLanguage language{
        .id = "csharp",
        .name = "C#",
        .extensions = {"cs", "csx"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"@\"", "\"", false, true}, {"\"\"\"", "\"\"\"", false, true}}),
        .keywords = {"abstract", "as",       "async",    "await",     "base",    "bool",      "break",     "byte",
                     "case",     "catch",    "char",     "checked",   "class",   "const",     "continue",  "decimal",
                     "default",  "delegate", "do",       "double",    "else",    "enum",      "event",     "explicit",
                     "extern",   "false",    "finally",  "fixed",     "float",   "for",       "foreach",   "get",
                     "goto",     "if",       "implicit", "in",        "init",    "int",       "interface", "internal",
                     "is",       "lock",     "long",     "namespace", "new",     "null",      "object",    "operator",
                     "out",      "override", "params",   "partial",   "private", "protected", "public",    "readonly",
                     "record",   "ref",      "return",   "sbyte",     "sealed",  "set",       "short",     "sizeof",
                     "static",   "string",   "struct",   "switch",    "this",    "throw",     "true",      "try",
                     "typeof",   "uint",     "ulong",    "unchecked", "unsafe",  "ushort",    "using",     "var",
                     "virtual",  "void",     "volatile", "when",      "where",   "while",     "yield"},
        .capitalizedTypes = true,
        .preprocessor = true,
        .highlightsNumbers = true,
    };
    return language;
}

const SyntaxLanguage& SyntaxLanguage::java() {
    static const SyntaxLanguage language{
        .id = "java",
        .name = "Java",
        .extensions = {"java"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"\"\"\"", "\"\"\"", true, true}}),
        .keywords = {"abstract", "assert",     "boolean",  "break",        "byte",   "case",   "catch",  "char",
                     "class",    "const",      "continue", "default",      "do",     "double", "else",   "enum",
                     "extends",  "final",      "finally",  "float",        "for",    "goto",   "if",     "implements",
                     "import",   "instanceof", "int",      "interface",    "long",   "native", "new",    "package",
                     "private",  "protected",  "public",   "record",       "return", "sealed", "short",  "static",
                     "strictfp", "super",      "switch",   "synchronized", "this",   "throw",  "throws", "transient",
                     "try",      "var",        "void",     "volatile",     "while",  "yield",  "true",   "false",
                     "null",     "permits"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .highlightsNumbers = true,
    };
    return language;
}

// Differs from Java in two rules that are easy to mix up: comments nest, and the triple-quoted
// string has no escapes, so `"""a\"""` closes right after the backslash. The keyword list takes in
// words that are special just in some places, such as `value`, `file`, `data` and `field`; they
// are coloured as ordinary names too.
const SyntaxLanguage& SyntaxLanguage::kotlin() {
    static const SyntaxLanguage language{
        .id = "kotlin",
        .name = "Kotlin",
        .extensions = {"kt", "kts"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .nestedComments = true,
        .strings = withCommonStrings({{"\"\"\"", "\"\"\"", false, true}}),
        .keywords = {"as",          "break",     "class",       "continue",  "do",         "else",      "false",
                     "for",         "fun",       "if",          "in",        "interface",  "is",        "null",
                     "object",      "package",   "return",      "super",     "this",       "throw",     "true",
                     "try",         "typealias", "typeof",      "val",       "var",        "when",      "while",
                     "by",          "catch",     "constructor", "delegate",  "dynamic",    "field",     "file",
                     "finally",     "get",       "import",      "init",      "param",      "property",  "receiver",
                     "set",         "setparam",  "where",       "abstract",  "annotation", "companion", "const",
                     "crossinline", "data",      "enum",        "expect",    "external",   "final",     "infix",
                     "inline",      "inner",     "internal",    "lateinit",  "noinline",   "open",      "operator",
                     "out",         "override",  "private",     "protected", "public",     "reified",   "sealed",
                     "suspend",     "tailrec",   "vararg",      "value"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .highlightsNumbers = true,
    };
    return language;
}

// The two file names are needed because neither `mod` nor `sum` is listed as an extension.
// `capitalizedTypes` stays off: in Go a capital first letter marks an exported name, a function as
// much as a type, so `Println` would be coloured wrongly. The built-in types are lower case and
// therefore listed one by one. Between backticks a backslash has no meaning and line feeds are
// allowed.
const SyntaxLanguage& SyntaxLanguage::go() {
    static const SyntaxLanguage language{
        .id = "go",
        .name = "Go",
        .extensions = {"go"},
        .fileNames = {"go.mod", "go.sum"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"`", "`", false, true}}),
        .keywords = {"break",       "case",    "chan",  "const",  "continue", "default", "defer",  "else",
                     "fallthrough", "for",     "func",  "go",     "goto",     "if",      "import", "interface",
                     "map",         "package", "range", "return", "select",   "struct",  "switch", "type",
                     "var",         "true",    "false", "nil",    "iota"},
        .types = {"bool", "byte",  "complex64", "complex128", "error",  "float32", "float64",
                  "int",  "int8",  "int16",     "int32",      "int64",  "rune",    "string",
                  "uint", "uint8", "uint16",    "uint32",     "uint64", "uintptr", "any"},
        .highlightsNumbers = true,
    };
    return language;
}

// Does not use `withCommonStrings`, because that would add the single quote. Rust writes lifetimes
// as `'a`, and with such a rule `'a u8 return` would be one string to the end of the line. The
// price is that a character literal such as `'x'` is not coloured as a string. The raw form closes
// at `"#`, so in `r#"a"b"#` the quote before `b` does not end it. Ordinary strings may hold line
// feeds as well.
const SyntaxLanguage& SyntaxLanguage::rust() {
    static const SyntaxLanguage language{
        .id = "rust",
        .name = "Rust",
        .extensions = {"rs"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .nestedComments = true,
        .strings = {{"r#\"", "\"#", false, true}, {"\"", "\"", true, true}},
        .keywords = {"as",     "async", "await", "break", "const",  "continue", "crate", "dyn",   "else",   "enum",
                     "extern", "false", "fn",    "for",   "if",     "impl",     "in",    "let",   "loop",   "match",
                     "mod",    "move",  "mut",   "pub",   "ref",    "return",   "self",  "Self",  "static", "struct",
                     "super",  "trait", "true",  "type",  "unsafe", "use",      "where", "while", "union"},
        .types = {"i8", "i16", "i32", "i64", "i128", "isize", "u8", "u16", "u32", "u64", "u128", "usize", "f32", "f64",
                  "bool", "char", "str"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'#'},
        .highlightsNumbers = true,
    };
    return language;
}

// A template literal is one string from backtick to backtick, over several lines if need be; a
// rule has just an opener and a closer, so code inside `${...}` gets the string colour too. `$`
// may stand inside a word but not start one: `a$for` is read as a single word, and its `for` is
// not taken for a keyword. Files with `jsx` use this same code grammar, without markup tags.
const SyntaxLanguage& SyntaxLanguage::javascript() {
    static const SyntaxLanguage language{
        .id = "javascript",
        .name = "JavaScript",
        .extensions = {"js", "mjs", "cjs", "jsx"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"`", "`", true, true}}),
        .keywords = jsKeywords(),
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .identifierCharacters = {u'$'},
        .highlightsNumbers = true,
    };
    return language;
}

// Shares strings, prefix and `$` handling with JavaScript and adds words of its own, so a rule
// changed in one of the two usually belongs in the other. `never` and `void` are found among the
// keywords, `unknown` and `any` among the types. A word put into both lists would be coloured as a
// keyword.
const SyntaxLanguage& SyntaxLanguage::typescript() {
    static const SyntaxLanguage language{
        .id = "typescript",
        .name = "TypeScript",
        .extensions = {"ts", "tsx", "mts", "cts"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings({{"`", "`", true, true}}),
        .keywords = united(jsKeywords(),
                           {"abstract",  "as",        "asserts", "declare",  "enum",      "implements", "infer",
                            "interface", "is",        "keyof",   "module",   "namespace", "never",      "override",
                            "private",   "protected", "public",  "readonly", "satisfies", "type",       "unique"}),
        .types = {"any", "boolean", "number", "string", "symbol", "unknown", "object", "bigint"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .identifierCharacters = {u'$'},
        .highlightsNumbers = true,
    };
    return language;
}

// There is no block comment; a docstring is coloured as a string through the triple quotes.
// Keywords respect case, so `True` is coloured and `true` is not, and `None` is a keyword rather
// than a capitalised type because the keyword list comes first. `self`, `cls`, `match` and `case`
// are coloured wherever they appear. The `@` prefix covers decorators.
const SyntaxLanguage& SyntaxLanguage::python() {
    static const SyntaxLanguage language{
        .id = "python",
        .name = "Python",
        .extensions = {"py", "pyw", "pyi"},
        .lineComments = {"#"},
        .strings = withCommonStrings({{"\"\"\"", "\"\"\"", true, true}, {"'''", "'''", true, true}}),
        .keywords = {"False",    "None",   "True",  "and",  "as",     "assert",   "async",   "await", "break", "class",
                     "continue", "def",    "del",   "elif", "else",   "except",   "finally", "for",   "from",  "global",
                     "if",       "import", "in",    "is",   "lambda", "nonlocal", "not",     "or",    "pass",  "raise",
                     "return",   "try",    "while", "with", "yield",  "match",    "case",    "self",  "cls"},
        .types = {"int", "float", "str", "bool", "bytes", "list", "dict", "set", "tuple", "object"},
        .capitalizedTypes = true,
        .attributePrefixes = {u'@'},
        .highlightsNumbers = true,
    };
    return language;
}

// `?` in `identifierCharacters` is what lets `defined?` match: without it the word would end at
// `defined`, which is not in the list. It also keeps method names such as `empty?` or `save!` in
// one piece. The file names are written in lower case because `detect` lowers the name before it
// compares, so `Gemfile` is found as `gemfile`. The `:` prefix colours symbols, the `@` prefix
// instance variables.
const SyntaxLanguage& SyntaxLanguage::ruby() {
    static const SyntaxLanguage language{
        .id = "ruby",
        .name = "Ruby",
        .extensions = {"rb", "rake", "gemspec"},
        .fileNames = {"gemfile", "rakefile", "podfile"},
        .lineComments = {"#"},
        .blockComments = {{"=begin", "=end"}},
        .strings = withCommonStrings(),
        .keywords = {"BEGIN",       "END",      "alias",    "and",    "begin", "break", "case",    "class",
                     "def",         "defined?", "do",       "else",   "elsif", "end",   "ensure",  "false",
                     "for",         "if",       "in",       "module", "next",  "nil",   "not",     "or",
                     "redo",        "rescue",   "retry",    "return", "self",  "super", "then",    "true",
                     "undef",       "unless",   "until",    "when",   "while", "yield", "require", "attr_accessor",
                     "attr_reader", "private",  "protected"},
        .capitalizedTypes = true,
        .attributePrefixes = {u':', u'@'},
        .identifierCharacters = {u'?', u'!'},
        .highlightsNumbers = true,
    };
    return language;
}

// Case is ignored for the keywords, so `ECHO` and `Echo` both match `echo`; a capitalised word
// that is not listed, such as `Foo`, then becomes a type. The `$` prefix takes the word after it
// into one attribute token, so a variable like `$name` is coloured as a whole. Two line comment
// forms are listed, `//` and `#`, besides the block form.
const SyntaxLanguage& SyntaxLanguage::php() {
    static const SyntaxLanguage language{
        .id = "php",
        .name = "PHP",
        .extensions = {"php", "phtml"},
        .lineComments = {"//", "#"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings(),
        .keywords = {"abstract", "and",     "array",      "as",        "break",        "callable",   "case",
                     "catch",    "class",   "clone",      "const",     "continue",     "declare",    "default",
                     "do",       "echo",    "else",       "elseif",    "empty",        "enum",       "extends",
                     "false",    "final",   "finally",    "fn",        "for",          "foreach",    "function",
                     "global",   "if",      "implements", "include",   "include_once", "instanceof", "interface",
                     "isset",    "list",    "match",      "namespace", "new",          "null",       "or",
                     "print",    "private", "protected",  "public",    "readonly",     "require",    "require_once",
                     "return",   "static",  "switch",     "throw",     "trait",        "true",       "try",
                     "unset",    "use",     "var",        "while",     "yield"},
        .caseInsensitiveKeywords = true,
        .capitalizedTypes = true,
        .attributePrefixes = {u'$'},
        .highlightsNumbers = true,
    };
    return language;
}

// Spells out both quote rules, since the common ones stop at the line end and shell strings may
// run over several lines. They differ in escapes: `"a\"b"` is one string, but `'a\'` is closed by
// the quote after the backslash, because a backslash means nothing between single quotes. The file
// names keep their leading dot, as `detect` compares the whole name.
const SyntaxLanguage& SyntaxLanguage::shell() {
    static const SyntaxLanguage language{
        .id = "shell",
        .name = "Shell",
        .extensions = {"sh", "bash", "zsh", "ksh", "command"},
        .fileNames = {".bashrc", ".zshrc", ".profile", ".bash_profile", ".zprofile"},
        .lineComments = {"#"},
        .strings = {{"\"", "\"", true, true}, {"'", "'", false, true}},
        .keywords = {"if",      "then", "else",  "elif",     "fi",     "case",   "esac", "for",   "while",  "until",
                     "do",      "done", "in",    "function", "select", "return", "exit", "local", "export", "readonly",
                     "declare", "set",  "unset", "shift",    "source", "alias",  "echo", "cd",    "true",   "false"},
        .attributePrefixes = {u'$'},
        .highlightsNumbers = true,
    };
    return language;
}

// Neither quote form has escapes. A doubled quote still comes out evenly coloured: `'it''s'` is
// read as `'it'` followed directly by `'s'`. Single-quoted text may span lines, double-quoted
// names may not. Case is ignored for both word lists, so `VARCHAR` is found as `varchar`. `date`
// or `text` used as a column name is coloured as a type all the same.
const SyntaxLanguage& SyntaxLanguage::sql() {
    static const SyntaxLanguage language{
        .id = "sql",
        .name = "SQL",
        .extensions = {"sql"},
        .lineComments = {"--"},
        .blockComments = {kSlashStar},
        .strings = {{"'", "'", false, true}, {"\"", "\"", false, false}},
        .keywords = {"add",     "all",      "alter",   "and",         "any",       "as",       "asc",        "begin",
                     "between", "by",       "case",    "check",       "column",    "commit",   "constraint", "create",
                     "cross",   "database", "default", "delete",      "desc",      "distinct", "drop",       "else",
                     "end",     "exists",   "foreign", "from",        "full",      "group",    "having",     "if",
                     "in",      "index",    "inner",   "insert",      "into",      "is",       "join",       "key",
                     "left",    "like",     "limit",   "not",         "null",      "offset",   "on",         "or",
                     "order",   "outer",    "primary", "references",  "returning", "right",    "rollback",   "select",
                     "set",     "table",    "then",    "transaction", "trigger",   "union",    "unique",     "update",
                     "values",  "view",     "when",    "where",       "with",      "true",     "false"},
        .types = {"int", "integer", "bigint", "smallint", "text", "varchar", "char", "boolean", "date", "timestamp",
                  "real", "float", "double", "decimal", "numeric", "blob", "json", "uuid"},
        .caseInsensitiveKeywords = true,
        .highlightsNumbers = true,
    };
    return language;
}

// With `stringKeys`, a string that is followed by a colon on the same line is a property, and
// other strings keep the string colour: in `{"a": "b"}` the first is a key and the second a value.
// Single quotes open nothing here. The comment forms serve variants such as `jsonc`, which shares
// this entry with strict JSON.
const SyntaxLanguage& SyntaxLanguage::json() {
    static const SyntaxLanguage language{
        .id = "json",
        .name = "JSON",
        .extensions = {"json", "jsonc", "json5", "geojson", "webmanifest"},
        .lineComments = {"//"},
        .blockComments = {kSlashStar},
        .strings = {kDoubleQuoted},
        .keywords = {"true", "false", "null"},
        .stringKeys = true,
        .highlightsNumbers = true,
    };
    return language;
}

// `-` and `.` may stand inside a word, so `my-key.x` is one key and `no` in `no-cache` is not
// taken for a keyword. Neither can start a word, which is why the dash of a list item stays
// outside the key in `- name: x`. The prefixes colour anchors, aliases and tags: `&base`, `*base`,
// `!tag`. A keyword at the start of a line, as in `on: x`, keeps the keyword colour in place of
// the key's.
const SyntaxLanguage& SyntaxLanguage::yaml() {
    static const SyntaxLanguage language{
        .id = "yaml",
        .name = "YAML",
        .extensions = {"yml", "yaml"},
        .lineComments = {"#"},
        .strings = withCommonStrings(),
        .keywords = {"true", "false", "null", "yes", "no", "on", "off"},
        .attributePrefixes = {u'&', u'*', u'!'},
        .identifierCharacters = {u'-', u'.'},
        .lineKeys = true,
        .highlightsNumbers = true,
    };
    return language;
}

// One entry serves TOML and the INI family, hence two comment signs, and keys that end in `=` or
// `:`. The dot inside words makes `server.port` a single property rather than two words. Of the
// triple-quoted forms, `"""` has escapes and `'''` takes a backslash literally; both are tried
// before the plain quotes.
const SyntaxLanguage& SyntaxLanguage::toml() {
    static const SyntaxLanguage language{
        .id = "toml",
        .name = "TOML / INI",
        .extensions = {"toml", "ini", "cfg", "conf", "properties"},
        .lineComments = {"#", ";"},
        .strings = withCommonStrings({{"\"\"\"", "\"\"\"", true, true}, {"'''", "'''", false, true}}),
        .keywords = {"true", "false"},
        .identifierCharacters = {u'-', u'.'},
        .lineKeys = true,
        .highlightsNumbers = true,
    };
    return language;
}

// `Grammar::markup` chooses the other set of rules, which knows comments, CDATA, entities, tags
// and quoted values by itself. That is why no comment, string or keyword lists are given here. A
// new format based on XML needs just its extension added, in lower case and without the dot.
const SyntaxLanguage& SyntaxLanguage::xml() {
    static const SyntaxLanguage language{
        .id = "xml",
        .name = "XML",
        .extensions = {"xml", "plist", "xsd", "xsl", "xslt", "svg", "storyboard", "xib", "csproj", "entitlements",
                       "strings", "xcscheme", "resx"},
        .grammar = Grammar::markup,
        .highlightsNumbers = true,
    };
    return language;
}

// Has the same settings as XML; id, name and extensions are what sets it apart. Whole `vue` and
// `svelte` files go through the markup grammar as well, and the entry has no field to name another
// language for what stands inside script or style elements.
const SyntaxLanguage& SyntaxLanguage::html() {
    static const SyntaxLanguage language{
        .id = "html",
        .name = "HTML",
        .extensions = {"html", "htm", "xhtml", "vue", "svelte"},
        .grammar = Grammar::markup,
        .highlightsNumbers = true,
    };
    return language;
}

// The dash inside words keeps `margin-top` and `.main-nav` whole. `lineKeys` colours a property
// name that is the first word on its line, as in `color: red;`; in `a { color: red }` the first
// word is `a`, so `color` stays plain. The prefixes serve at-rules, ids and classes. `!` is not
// one of them, so in `!important` the word alone is coloured, as a keyword.
const SyntaxLanguage& SyntaxLanguage::css() {
    static const SyntaxLanguage language{
        .id = "css",
        .name = "CSS",
        .extensions = {"css", "scss", "sass", "less"},
        .blockComments = {kSlashStar},
        .strings = withCommonStrings(),
        .keywords = {"important", "inherit", "initial", "unset", "none", "auto"},
        .attributePrefixes = {u'@', u'#', u'.'},
        .identifierCharacters = {u'-'},
        .lineKeys = true,
        .highlightsNumbers = true,
    };
    return language;
}

// The fence has to be tried before the single backtick, or three backticks would be read as an
// empty code span followed by an opener. A fenced block may span lines; a code span stops at the
// end of its line, so a forgotten backtick does not colour the rest of the text. Headings and
// quotes come from `markdownLines` and borrow the keyword and comment colours. Numbers are left
// off, so a year in the prose stays plain.
const SyntaxLanguage& SyntaxLanguage::markdown() {
    static const SyntaxLanguage language{
        .id = "markdown",
        .name = "Markdown",
        .extensions = {"md", "markdown", "mdown", "mkd"},
        .strings = {{"```", "```", false, true}, {"`", "`", false, false}},
        .markdownLines = true,
    };
    return language;
}

}  // namespace brindleaf
