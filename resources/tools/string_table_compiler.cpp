// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: turns the editable language files (resources/strings/*.txt) into a C++
// source with one constant array of entries per language, so the tables are part of the
// program and never looked up at run time.
//
// It also turns the table of named ids (resources/strings/ids.txt) into a header, so the
// program names every string and control id instead of writing its number, and checks that
// no control id can pick up a string meant for another control.
//
// The two jobs stay in one file, a little over 500 lines: they share the line reader and
// the checks that tie each language's strings to the named ids, and the build runs the
// tool once for both.
//
// Usage: zelvano_string_table_compiler OUTPUT.cpp [--ids IDS.txt HEADER.h] [-D NAME=VALUE]...
//        TABLE=FILE...
// OUTPUT (or HEADER) "-" writes the source (or the header) to standard output.
// Each TABLE names the arrays k<TABLE>StringEntries and k<TABLE>StringEntryCount; the
// first TABLE is the one the named ids are checked against.
// {NAME} in a text is replaced by VALUE; an unknown {NAME} is an error.

#include "zelvano/core/unicode.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string set; // "Message", "Control" or "Popup"
    std::uint16_t id = 0;
    std::u16string text;
};

struct Table {
    std::string name;
    std::string path;
    std::vector<Entry> entries;
};

class ParseError {
public:
    explicit ParseError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view NextWord(std::string_view& rest) {
    rest = TrimLeft(rest);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::string SetName(std::string_view word) {
    if (word == "message")
        return "Message";
    if (word == "control")
        return "Control";
    if (word == "popup")
        return "Popup";
    throw ParseError("unknown set \"" + std::string(word) + "\" (message, control or popup)");
}

std::uint16_t ParseId(std::string_view word) {
    if (word.empty() || word.size() > 5)
        throw ParseError("the id must be a number from 0 to 65535");
    std::uint32_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            throw ParseError("the id must be a number from 0 to 65535");
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 0xFFFF)
        throw ParseError("the id must be a number from 0 to 65535");
    return static_cast<std::uint16_t>(value);
}

// The quoted text with its escapes resolved and its placeholders replaced (UTF-8).
std::string ParseText(std::string_view rest, const std::map<std::string, std::string>& defines) {
    rest = TrimRight(TrimLeft(rest));
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
        throw ParseError("the text must stand in double quotes at the end of the line");
    }
    rest = rest.substr(1, rest.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"')
            throw ParseError("a double quote inside the text must be written \\\"");
        if (c == '\\') {
            if (i + 1 >= rest.size())
                throw ParseError("the text ends with a lone backslash");
            const char e = rest[++i];
            switch (e) {
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                throw ParseError(std::string("unknown escape \\") + e);
            }
            continue;
        }
        if (c == '{') {
            std::size_t end = i + 1;
            while (end < rest.size() && IsNameChar(rest[end]))
                ++end;
            if (end < rest.size() && rest[end] == '}' && end > i + 1) {
                const std::string name(rest.substr(i + 1, end - i - 1));
                const auto found = defines.find(name);
                if (found == defines.end())
                    throw ParseError("unknown placeholder {" + name + "}");
                text += found->second;
                i = end;
                continue;
            }
        }
        text += c;
    }
    if (const auto bad = zelvano::core::FindInvalidUtf8(text)) {
        throw ParseError("the text is not valid UTF-8 (byte " + std::to_string(*bad) + ")");
    }
    return text;
}

// Calls `take(rest, lineNumber)` for each line of the file that is neither blank nor a
// comment, trimmed and without a leading byte-order mark; an error it raises is reported
// with the file and the line.
template <typename Take> void ForEachLine(const std::string& path, Take take) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ParseError(path + ": cannot open");
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        try {
            std::string_view rest = TrimLeft(TrimRight(line));
            if (lineNumber == 1 && rest.substr(0, 3) == "\xEF\xBB\xBF")
                rest.remove_prefix(3);
            if (rest.empty() || rest.front() == '#')
                continue;
            take(rest, lineNumber);
        } catch (const ParseError& error) {
            throw ParseError(path + ":" + std::to_string(lineNumber) + ": " + error.Message());
        }
    }
}

Table ReadTable(const std::string& name, const std::string& path, const std::map<std::string, std::string>& defines) {
    Table table{name, path, {}};
    std::set<std::pair<std::string, std::uint16_t>> seen;
    ForEachLine(path, [&](std::string_view rest, int) {
        Entry entry;
        entry.set = SetName(NextWord(rest));
        entry.id = ParseId(NextWord(rest));
        entry.text = zelvano::core::Utf8ToUtf16(ParseText(rest, defines));
        if (!seen.emplace(entry.set, entry.id).second) {
            throw ParseError("id " + std::to_string(entry.id) + " appears twice in this set");
        }
        table.entries.push_back(std::move(entry));
    });
    return table;
}

// A u"" literal that holds `text` exactly, whatever the compiler's source character set.
std::string Literal(std::u16string_view text) {
    std::string out = "u\"";
    char buffer[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else if (unit < 0x80) {
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(unit));
            out += buffer;
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] < 0xE000) {
            const auto codePoint = 0x10000u + ((static_cast<unsigned>(unit) - 0xD800u) << 10) +
                                   (static_cast<unsigned>(text[i + 1]) - 0xDC00u);
            std::snprintf(buffer, sizeof buffer, "\\U%08X", codePoint);
            out += buffer;
            ++i;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(unit));
            out += buffer;
        }
    }
    out += '"';
    return out;
}

std::string Generate(const std::vector<Table>& tables) {
    std::ostringstream out;
    out << "// Generated by zelvano_string_table_compiler from";
    for (const auto& table : tables)
        out << ' ' << table.path;
    out << ".\n// Edit the language files, not this file.\n\n";
    out << "#include \"builtin_string_entries.h\"\n\nnamespace zelvano::resources::detail {\n";
    for (const auto& table : tables) {
        out << "\nconst BuiltinStringEntry k" << table.name << "StringEntries[] = {\n";
        for (const auto& entry : table.entries) {
            out << "    {StringSet::" << entry.set << ", " << entry.id << ", " << Literal(entry.text) << "},\n";
        }
        out << "};\nconst std::size_t k" << table.name << "StringEntryCount = " << table.entries.size() << ";\n";
    }
    out << "\n} // namespace zelvano::resources::detail\n";
    return out.str();
}

// ---- The table of named ids ----------------------------------------------------------------
//
// One line per id:  KIND NAME NUMBER
//   message  a string of the message set the program asks for by name
//   menu     a menu; the popup-set string with its number titles its popups
//   window   a window (a dialog, a page, a tab); the lines below it, up to the next window
//            line, are its controls
//   control  a control that shows the control-set string with its number
//   field    a control whose owner gives it its text (an edit box, a list, a status line):
//            no language may hold a control-set string with its number, or the control
//            would show a text meant for another one
// A window's name is lower case with underscores (it becomes a namespace); the others are
// capitalised words (NAME becomes kNAME).

enum class IdKind { Message, Menu, Window, Control, Field };

struct IdDeclaration {
    IdKind kind = IdKind::Message;
    std::string name;
    std::uint16_t number = 0;
    int line = 0;
};

struct WindowDeclaration {
    IdDeclaration window;
    std::vector<IdDeclaration> controls;
};

struct IdTable {
    std::string path;
    std::vector<IdDeclaration> messages;
    std::vector<IdDeclaration> menus;
    std::vector<WindowDeclaration> windows;
};

bool IsWindowName(std::string_view name) {
    if (name.empty() || name.front() < 'a' || name.front() > 'z')
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

bool IsIdName(std::string_view name) {
    if (name.empty() || name.front() < 'A' || name.front() > 'Z')
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

IdTable ReadIdTable(const std::string& path) {
    IdTable table{path, {}, {}, {}};
    std::map<std::string, int> messageNames;
    std::map<std::uint16_t, std::string> messageNumbers;
    std::map<std::string, int> menuNames;
    std::map<std::uint16_t, std::string> menuNumbers;
    std::map<std::string, int> windowNames;
    std::map<std::uint16_t, std::string> windowNumbers;
    std::map<std::string, int> controlNames;                // within the current window
    std::map<std::uint16_t, std::string> controlNumbers; // within the current window
    ForEachLine(path, [&](std::string_view rest, int lineNumber) {
        const std::string_view kind = NextWord(rest);
        IdDeclaration declaration;
        declaration.name = std::string(NextWord(rest));
        declaration.number = ParseId(NextWord(rest));
        declaration.line = lineNumber;
        if (!TrimLeft(rest).empty())
            throw ParseError("a line is KIND NAME NUMBER and nothing after it");
        if (kind == "window") {
            declaration.kind = IdKind::Window;
            if (!IsWindowName(declaration.name))
                throw ParseError("a window's name is lower case letters, digits and underscores");
            if (!windowNames.emplace(declaration.name, lineNumber).second)
                throw ParseError("window " + declaration.name + " is declared twice");
            if (const auto [at, added] = windowNumbers.emplace(declaration.number, declaration.name); !added)
                throw ParseError("window " + std::to_string(declaration.number) + " is already " + at->second);
            table.windows.push_back({declaration, {}});
            controlNames.clear();
            controlNumbers.clear();
            return;
        }
        if (!IsIdName(declaration.name))
            throw ParseError("a name is capitalised words of letters and digits");
        if (kind == "message") {
            declaration.kind = IdKind::Message;
            if (!messageNames.emplace(declaration.name, lineNumber).second)
                throw ParseError("message " + declaration.name + " is declared twice");
            if (const auto [at, added] = messageNumbers.emplace(declaration.number, declaration.name); !added)
                throw ParseError("message " + std::to_string(declaration.number) + " is already " + at->second);
            table.messages.push_back(declaration);
            return;
        }
        if (kind == "menu") {
            declaration.kind = IdKind::Menu;
            if (!menuNames.emplace(declaration.name, lineNumber).second)
                throw ParseError("menu " + declaration.name + " is declared twice");
            if (const auto [at, added] = menuNumbers.emplace(declaration.number, declaration.name); !added)
                throw ParseError("menu " + std::to_string(declaration.number) + " is already " + at->second);
            table.menus.push_back(declaration);
            return;
        }
        if (kind == "control")
            declaration.kind = IdKind::Control;
        else if (kind == "field")
            declaration.kind = IdKind::Field;
        else
            throw ParseError("unknown kind \"" + std::string(kind) + "\" (message, menu, window, control or field)");
        if (table.windows.empty())
            throw ParseError("a control comes after the window line it belongs to");
        if (!controlNames.emplace(declaration.name, lineNumber).second)
            throw ParseError(declaration.name + " is declared twice in this window");
        if (const auto [at, added] = controlNumbers.emplace(declaration.number, declaration.name); !added) {
            throw ParseError("control " + std::to_string(declaration.number) + " is already " + at->second +
                             " in this window");
        }
        table.windows.back().controls.push_back(declaration);
    });
    return table;
}

bool HasString(const Table& table, const std::string& set, std::uint16_t id) {
    for (const Entry& entry : table.entries) {
        if (entry.set == set && entry.id == id)
            return true;
    }
    return false;
}

// The named ids against the language files: a named string exists in the reference
// language, and no field shares its number with a control-set string of any language.
void CheckIds(const IdTable& ids, const std::vector<Table>& tables) {
    if (tables.empty())
        return;
    const Table& reference = tables.front();
    const auto fail = [&](const IdDeclaration& declaration, const std::string& what) {
        throw ParseError(ids.path + ":" + std::to_string(declaration.line) + ": " + what);
    };
    for (const IdDeclaration& message : ids.messages) {
        if (!HasString(reference, "Message", message.number))
            fail(message, reference.path + " has no message " + std::to_string(message.number));
    }
    for (const WindowDeclaration& window : ids.windows) {
        for (const IdDeclaration& control : window.controls) {
            if (control.kind == IdKind::Control && !HasString(reference, "Control", control.number)) {
                fail(control, reference.path + " has no control string " + std::to_string(control.number) +
                                  " (declare a control whose owner gives it its text as a field)");
            }
            if (control.kind != IdKind::Field)
                continue;
            for (const Table& table : tables) {
                if (HasString(table, "Control", control.number)) {
                    fail(control, "field " + control.name + " " + std::to_string(control.number) +
                                      " would show the control string " + std::to_string(control.number) + " of " +
                                      table.path + ": give the field a number of its own");
                }
            }
        }
    }
}

std::string GenerateIdHeader(const IdTable& ids) {
    std::ostringstream out;
    out << "#pragma once\n// Generated by zelvano_string_table_compiler from " << ids.path
        << ".\n// Edit that table, not this file.\n\n#include <cstdint>\n\nnamespace zelvano::ids {\n\n";
    out << "// Strings of the message set.\n";
    for (const IdDeclaration& message : ids.messages)
        out << "inline constexpr std::uint16_t k" << message.name << " = " << message.number << ";\n";
    if (!ids.menus.empty())
        out << "\n// Menus; the popup-set string with a menu's number titles its popups.\n";
    for (const IdDeclaration& menu : ids.menus)
        out << "inline constexpr int k" << menu.name << " = " << menu.number << ";\n";
    for (const WindowDeclaration& window : ids.windows) {
        out << "\nnamespace " << window.window.name << " {\n";
        out << "inline constexpr int kWindow = " << window.window.number << ";\n";
        for (const IdDeclaration& control : window.controls)
            out << "inline constexpr int k" << control.name << " = " << control.number << ";\n";
        out << "} // namespace " << window.window.name << "\n";
    }
    out << "\n// Every named string of the message set, for the checks of the language tables.\n"
        << "struct DeclaredMessage {\n    std::uint16_t id;\n    const char* name;\n};\n"
        << "inline constexpr DeclaredMessage kDeclaredMessages[] = {\n";
    for (const IdDeclaration& message : ids.messages)
        out << "    {" << message.number << ", \"" << message.name << "\"},\n";
    out << "};\n";
    out << "\n// Every control of every window, for the checks of the windows against this table.\n"
        << "struct DeclaredControl {\n    int window;\n    int id;\n    bool field; // its owner gives it its text\n"
        << "    const char* name;\n};\ninline constexpr DeclaredControl kDeclaredControls[] = {\n";
    for (const WindowDeclaration& window : ids.windows) {
        for (const IdDeclaration& control : window.controls) {
            out << "    {" << window.window.number << ", " << control.number << ", "
                << (control.kind == IdKind::Field ? "true" : "false") << ", \"" << window.window.name
                << "::" << control.name << "\"},\n";
        }
    }
    out << "};\n\n} // namespace zelvano::ids\n";
    return out.str();
}

bool WriteWhole(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zelvano_string_table_compiler OUTPUT.cpp [--ids IDS.txt HEADER.h] [-D NAME=VALUE]... "
                     "TABLE=FILE...\n";
        return 2;
    }
    const std::string output = argv[1];
    std::map<std::string, std::string> defines;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string idsPath;
    std::string headerPath;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ids" && i + 2 < argc) {
            idsPath = argv[++i];
            headerPath = argv[++i];
            continue;
        }
        if (arg == "-D" && i + 1 < argc) {
            const std::string define = argv[++i];
            const auto eq = define.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::cerr << "zelvano_string_table_compiler: bad define \"" << define << "\"\n";
                return 2;
            }
            defines[define.substr(0, eq)] = define.substr(eq + 1);
            continue;
        }
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "zelvano_string_table_compiler: expected TABLE=FILE, got \"" << arg << "\"\n";
            return 2;
        }
        inputs.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    std::vector<Table> tables;
    std::optional<IdTable> ids;
    try {
        for (const auto& [name, path] : inputs)
            tables.push_back(ReadTable(name, path, defines));
        if (!idsPath.empty()) {
            ids = ReadIdTable(idsPath);
            CheckIds(*ids, tables);
        }
    } catch (const ParseError& error) {
        std::cerr << error.Message() << '\n';
        return 1;
    }
    if (ids && headerPath == "-") {
        std::cout << GenerateIdHeader(*ids);
    } else if (ids && !WriteWhole(headerPath, GenerateIdHeader(*ids))) {
        std::cerr << "zelvano_string_table_compiler: cannot write " << headerPath << '\n';
        return 1;
    }
    if (output == "-") {
        std::cout << Generate(tables);
        return std::cout ? 0 : 1;
    }
    if (!WriteWhole(output, Generate(tables))) {
        std::cerr << "zelvano_string_table_compiler: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
