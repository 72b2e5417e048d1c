// SPDX-License-Identifier: GPL-3.0-or-later
// Every window of the ui layer against the table of named ids, and the mnemonics of each
// page, in every interface language. The table of ids:
// each control carries an id the table declares for that window, so no control can show a
// string meant for a control of another window (as the Translate Files progress line once
// showed a note of the options pages).

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/resources/string_tables.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/profile_editor_page.h"
#include "zelvano/ui/translate_files_dialog.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelvano::ui {
namespace {

using namespace Qt::Literals::StringLiterals;

storage::PersistentState FreshState() {
    storage::PersistentState state = storage::DefaultState();
    state.profiles = core::BuiltinProfileSet();
    return state;
}

using testing::CollectControls;
using testing::FoundControl;

// Every window of the layer, by its id: the two dialogs and every widget inside them
// that is a window of its own.
std::map<int, const QWidget*> Windows(const OptionsDialog& options, const TranslateFilesDialog& translate) {
    std::map<int, const QWidget*> windows = {{kOptionsDialogId, &options},
                                             {ids::translate_files::kWindow, &translate}};
    for (const QWidget* widget : options.findChildren<const QWidget*>()) {
        if (const auto id = WindowId(widget))
            windows[*id] = widget;
    }
    return windows;
}

TEST(WindowIds, EveryControlOfEveryWindowIsDeclaredForThatWindow) {
    storage::PersistentState state = FreshState();
    OptionsDialog options(state);
    options.SetProfilePage(new ProfileEditorPage(state.interfaceLanguage));
    TranslateFilesDialog translate(state, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page the editor replaced

    // The desktop program's windows are checked with the main window (main_window_test).
    const std::set<int> programWindows = {ids::main_window::kWindow, ids::profile_details::kWindow,
                                          ids::about::kWindow};
    std::map<int, std::map<int, const ids::DeclaredControl*>> declared;
    for (const ids::DeclaredControl& control : ids::kDeclaredControls) {
        if (!programWindows.contains(control.window))
            declared[control.window][control.id] = &control;
    }

    const auto windows = Windows(options, translate);
    std::set<int> windowIds;
    for (const auto& [id, window] : windows)
        windowIds.insert(id);
    std::set<int> declaredWindows;
    for (const auto& [id, controls] : declared)
        declaredWindows.insert(id);
    EXPECT_EQ(windowIds, declaredWindows) << "the table and the windows name the same windows";

    for (const resources::LanguageId language :
         {resources::kLanguageEnglish, resources::kLanguageRussian, resources::kLanguageTranslit}) {
        SCOPED_TRACE(language);
        state.interfaceLanguage = language;
        options.Relocalize();
        translate.Localize();
        const resources::InterfaceStrings strings(language);
        for (const auto& [windowId, window] : windows) {
            std::vector<FoundControl> found;
            CollectControls(window, found);
            std::set<int> seen;
            for (const FoundControl& control : found) {
                seen.insert(control.id);
                const auto at = declared[windowId].find(control.id);
                ASSERT_NE(at, declared[windowId].end())
                    << "window " << windowId << ": control " << control.id << " (" << control.className.toStdString()
                    << ") is not in the table of ids for this window"
                    << (strings.LoadString(resources::StringSet::Control, static_cast<std::uint16_t>(control.id))
                            ? ", and shows the string meant for another control"
                            : "");
                if (!at->second->field)
                    continue;
                // A field's text is its owner's: no table has a string for it.
                EXPECT_FALSE(strings.LoadString(resources::StringSet::Control, static_cast<std::uint16_t>(control.id)))
                    << at->second->name;
            }
            for (const auto& [id, control] : declared[windowId])
                EXPECT_TRUE(seen.contains(id)) << control->name << " is declared but no control of the window has it";
        }
    }
}

// The Alt+letter of a text ("&Apply" gives 'a'), or none.
std::optional<QChar> Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i; // "&&" is a plain '&'
    }
    return std::nullopt;
}

// The controls of one page as the user meets them: the window's own controls and those of
// the windows shown inside it.
void CollectWidgets(const QWidget* parent, std::vector<const QWidget*>& found) {
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || WindowId(widget))
            continue;
        found.push_back(widget);
        CollectWidgets(widget, found);
    }
}

// Every button and every label of a field takes an Alt+letter from the "&" in its text,
// unique within what is on screen at once: a page of the options with the dialog's buttons
// (with the profile editor, each of its tabs), the Translate Files dialog; in all three
// languages, Translit deriving its letters from Russian.
TEST(WindowTexts, MnemonicsAreUniqueWithinEveryPage) {
    storage::PersistentState state = FreshState();
    OptionsDialog options(state);
    auto* profilePage = new ProfileEditorPage(state.interfaceLanguage);
    options.SetProfilePage(profilePage);
    TranslateFilesDialog translate(state, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    struct Page {
        std::string name;
        std::vector<const QWidget*> windows;
    };
    std::vector<Page> pages = {{"Translate Files", {&translate}}};
    for (int page : {kGeneralPage, kViewPage, kHotKeysPage})
        pages.push_back({"options page " + std::to_string(page), {&options, &options.Page(page)}});
    for (const QWidget* tab : profilePage->findChildren<const QWidget*>()) {
        if (const auto id = WindowId(tab); id && tab != profilePage)
            pages.push_back({"profile tab " + std::to_string(*id), {&options, profilePage, tab}});
    }
    ASSERT_EQ(pages.size(), 10u);

    for (const resources::LanguageId language :
         {resources::kLanguageEnglish, resources::kLanguageRussian, resources::kLanguageTranslit}) {
        state.interfaceLanguage = language;
        options.Relocalize();
        translate.Localize();
        const resources::InterfaceStrings strings(language);
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name + " in language " + std::to_string(language));
            std::vector<const QWidget*> widgets;
            for (const QWidget* window : page.windows)
                CollectWidgets(window, widgets);
            std::map<QChar, QString> taken;
            for (const QWidget* widget : widgets) {
                if (widget->isHidden())
                    continue;
                QString text;
                if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                    text = button->text();
                } else if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy()) {
                    text = label->text();
                } else {
                    continue;
                }
                const auto mnemonic = Mnemonic(text);
                if (mnemonic) {
                    const auto [at, added] = taken.emplace(*mnemonic, text);
                    EXPECT_TRUE(added) << "Alt+" << QString(*mnemonic).toStdString() << " of \"" << text.toStdString()
                                       << "\" is already \"" << at->second.toStdString() << "\"";
                    continue;
                }
                // A text of the tables has its letter; OK and Cancel are Enter and Esc, and
                // Belarusian can never be chosen.
                const auto id = ControlId(widget);
                if (!id || *id == ids::options::kOk || *id == ids::options::kCancel ||
                    *id == ids::general_page::kBelarusian)
                    continue;
                const auto own = strings.LoadString(resources::StringSet::Control, static_cast<std::uint16_t>(*id));
                if (own && QString::fromStdString(*own) == text && text.contains(QRegularExpression(u"\\w"_qs)))
                    ADD_FAILURE() << "no Alt+letter in \"" << text.toStdString() << "\" (control " << *id << ")";
            }
        }
    }
}

} // namespace
} // namespace zelvano::ui
