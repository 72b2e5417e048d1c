// Every window of the ui layer against the table of named ids, in every interface language:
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

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelvano::ui {
namespace {

storage::PersistentState FreshState() {
    storage::PersistentState state = storage::defaultState();
    state.profiles = BuiltinProfileSet();
    return state;
}

// The text a control shows, for the controls the localiser writes a text into.
std::optional<QString> ShownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    return std::nullopt;
}

struct FoundControl {
    int id;
    QString className;
    std::optional<QString> text;
};

// The controls of one window: its descendants with a control id, not entering windows of
// their own (an options page inside the dialog, a tab inside the profile page).
void CollectControls(const QWidget* parent, std::vector<FoundControl>& found) {
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || WindowId(widget))
            continue;
        if (const auto id = ControlId(widget))
            found.push_back({*id, QString::fromLatin1(widget->metaObject()->className()), ShownText(widget)});
        CollectControls(widget, found);
    }
}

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
    options.setProfilePage(new ProfileEditorPage(state.interfaceLanguage));
    TranslateFilesDialog translate(state, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page the editor replaced

    std::map<int, std::map<int, const ids::DeclaredControl*>> declared;
    for (const ids::DeclaredControl& control : ids::kDeclaredControls)
        declared[control.window][control.id] = &control;

    const auto windows = Windows(options, translate);
    std::set<int> windowIds;
    for (const auto& [id, window] : windows)
        windowIds.insert(id);
    std::set<int> declaredWindows;
    for (const auto& [id, controls] : declared)
        declaredWindows.insert(id);
    EXPECT_EQ(windowIds, declaredWindows) << "the table and the windows name the same windows";

    for (const LanguageId language : {kLanguageEnglish, kLanguageRussian, kLanguageTranslit}) {
        SCOPED_TRACE(language);
        state.interfaceLanguage = language;
        options.relocalize();
        translate.Localize();
        const InterfaceStrings strings(language);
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
                    << (strings.loadString(StringSet::Control, static_cast<std::uint16_t>(control.id))
                            ? ", and shows the string meant for another control"
                            : "");
                if (!at->second->field)
                    continue;
                // A field's text is its owner's: no table has a string for it.
                EXPECT_FALSE(strings.loadString(StringSet::Control, static_cast<std::uint16_t>(control.id)))
                    << at->second->name;
            }
            for (const auto& [id, control] : declared[windowId])
                EXPECT_TRUE(seen.contains(id)) << control->name << " is declared but no control of the window has it";
        }
    }
}

} // namespace
} // namespace zelvano::ui
