// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Puts the interface language's texts on Qt widgets, by numeric id.
//
// Windows and their controls are built without texts of their own: every control carries
// its control id (SetControlId), every menu action its command id (SetCommandId), and
// LocalizeWindow gives them their texts from the string tables, when the window is built
// and again, in place, after the interface language changes.
//
// Typical use:
//     auto* apply = new QPushButton(dialog);
//     zelvano::ui::SetControlId(apply, 1040);
//     zelvano::ui::LocalizeWindow(dialog, 204, language);   // caption 204 "Options"
//
// By class, a control with an id gets:
//   QLabel, QAbstractButton (push, tool, check and radio buttons), QGroupBox (title),
//   QLineEdit, QPlainTextEdit, QTextEdit (plain text):
//       the control-set string with its id; without a string it keeps its text.
//   QComboBox, QListWidget:
//       its items removed, then the pieces of the "\n"-separated string added in order up
//       to the first empty piece (a blank item is written " "); without a string it stays
//       empty. The owner selects an item afterwards.
//   QTabWidget, QTabBar:
//       its existing tabs get the pieces in order, stopping at the last tab, the end of
//       the string or an empty piece; tabs are neither added nor removed.
//   any other widget: left alone.
// Texts are shown as Unicode; "\r\n" becomes "\n".

#include "zelvano/resources/string_tables.h"

#include <optional>

class QAction;
class QString;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace zelvano::ui {

// A control's text as it reads: the mnemonic mark ("&" before the Alt+letter) gone and
// "&&" one '&'. For texts shown where no mnemonic works (column headers, accessible names).
QString WithoutMnemonic(const QString& text);

// The control id of a widget; SetControlId(widget, id) also serves for dialog buttons.
void SetControlId(QWidget* widget, int id);
std::optional<int> ControlId(const QObject* widget);

// A new control of type W inside `parent`, carrying the control id `id`.
template <class W> W* NewControl(QWidget* parent, int id) {
    auto* control = new W(parent);
    SetControlId(control, id);
    return control;
}

// The command id of a menu action (also its string id in the control and message sets).
void SetCommandId(QAction* action, int id);
std::optional<int> CommandId(const QObject* action);

// Marks a widget that is a window of its own for localisation, although it sits inside
// another (say, a page of the options dialog in a stacked widget): LocalizeWindow on the
// outer window leaves it and its children alone; localise it with its own id.
void SetWindowId(QWidget* widget, int id);
std::optional<int> WindowId(const QObject* widget);

enum class LocalizeParts : unsigned {
    Children = 1, // the controls inside the window
    Menu = 2,     // the menu bar of a QMainWindow
    OwnText = 4,  // the window title
    All = 7,
};
constexpr LocalizeParts operator|(LocalizeParts a, LocalizeParts b) {
    return static_cast<LocalizeParts>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasPart(LocalizeParts parts, LocalizeParts part) {
    return (static_cast<unsigned>(parts) & static_cast<unsigned>(part)) != 0;
}

// Applies the texts of `strings` to `window`, whose own id is `windowId`:
//   Children: every descendant widget with a control id, by class as above; the search
//             does not enter other windows (dialogs, menus) nor widgets with a window id.
//   Menu:     when `window` is a QMainWindow with a QMenuBar, LocalizeMenuBar(bar, windowId).
//   OwnText:  the control-set string `windowId`, if any, becomes the window title.
void LocalizeWindow(QWidget* window, int windowId, const resources::InterfaceStrings& strings,
                    LocalizeParts parts = LocalizeParts::All);
// The same with the built-in tables of `language` (0 and 0x0400: the user's default).
void LocalizeWindow(QWidget* window, int windowId, resources::LanguageId language,
                    LocalizeParts parts = LocalizeParts::All);

// Menus. Every action with a command id gets its control-set string, cut to 126
// characters; an id without a string gets an empty text (the owner fills such items).
// The popup-set string `menuId` split at "\n" titles the popups depth first, a popup
// before the popups inside it, one piece per popup (each cut to 51 characters).
// A menu bar is not a popup: its first piece goes to its first menu. A QMenu used alone
// (a context or tray menu) is the outer popup and takes the first piece itself.
void LocalizeMenuBar(QMenuBar* bar, int menuId, const resources::InterfaceStrings& strings);
void LocalizeMenu(QMenu* menu, int menuId, const resources::InterfaceStrings& strings);

} // namespace zelvano::ui
