// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog and its General, View and Hot Keys pages on Qt's offscreen platform,
// driven through their controls by control id.

#include "widget_test_support.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/ui/font_record.h"
#include "zelvano/ui/general_page.h"
#include "zelvano/ui/hot_keys_page.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/profile_editor_page.h"
#include "zelvano/ui/view_page.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zelvano::ui {
namespace {

using zelvano::testing::Control;

storage::PersistentState FreshState() {
    storage::PersistentState state;
    state.profiles = core::BuiltinProfileSet();
    state.profiles.current = 0;
    return state;
}

// Records what the dialog hands the page in the "Profile" slot.
class RecordingPage : public OptionsPage {
public:
    void Fill(const OptionsWorkingCopy& working) override {
        ++fills;
        filledLanguage = working.interfaceLanguage;
    }
    void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) override {
        ++stores;
        languageAtStore = working.interfaceLanguage;
        wrapAtStore = working.settings.wrapWords;
        hotKeyAtStore = working.settings.hotKeys[storage::kHotKeyShowHide];
        working.profiles.profiles[3].LangTop = "Edited";
        changes.profileChanged[3] = true;
        working.profiles.profiles[4].LangTop = "Edited without a flag";
    }
    void Relocalize(storage::LanguageId language) override { relocalizedIn = language; }

    int fills = 0;
    int stores = 0;
    storage::LanguageId filledLanguage = 0;
    storage::LanguageId relocalizedIn = 0;
    storage::LanguageId languageAtStore = 0;
    std::uint32_t wrapAtStore = 99;
    storage::HotKeyBinding hotKeyAtStore;
};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Create(); }
    void Create() {
        dialog = std::make_unique<OptionsDialog>(state);
        dialog->show();
    }

    template <typename T> T* Find(int id) { return Control<T>(dialog.get(), id); }
    QPushButton* Button(int id) { return Find<QPushButton>(id); }
    QCheckBox* Check(int id) { return Find<QCheckBox>(id); }
    QRadioButton* Radio(int id) { return Find<QRadioButton>(id); }
    HotKeysPage& HotKeys() { return dialog->HotKeys(); }
    ViewPage& View() { return static_cast<ViewPage&>(dialog->Page(kViewPage)); }

    // Clicks near the left edge, where a check box or radio button has its mark: a button
    // stretched by its layout takes clicks only on its mark and its text.
    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    storage::PersistentState state = FreshState();
    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(OptionsDialogTest, ThePageListChoosesThePageShown) {
    auto* list = Find<QListWidget>(kPageListId);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(2)->text(), "Hot Keys");
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(dialog->CurrentPage(), kGeneralPage);
    for (int row : {kViewPage, kProfilePage, kHotKeysPage, kGeneralPage}) {
        list->setCurrentRow(row);
        EXPECT_EQ(dialog->CurrentPage(), row);
        EXPECT_TRUE(dialog->Page(row).isVisible());
    }
    EXPECT_FALSE(dialog->isModal());
}

// Tab goes from the page list through the shown page's controls, then OK, Cancel, Apply:
// the buttons are last, also after the profile editor is put in.
TEST_F(OptionsDialogTest, TabGoesThroughThePageThenOkCancelApply) {
    dialog->SetProfilePage(new ProfileEditorPage(state.interfaceLanguage));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* list = Find<QListWidget>(kPageListId);
    const std::vector<QWidget*> buttons = {Button(kOkId), Button(kCancelId), Button(kApplyId)};
    for (int page : {kGeneralPage, kViewPage, kHotKeysPage, kProfilePage}) {
        SCOPED_TRACE(page);
        dialog->ShowPage(page);
        list->setFocus();
        std::vector<QWidget*> order;
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == list)
                break;
            order.push_back(focus);
        }
        ASSERT_GT(order.size(), buttons.size());
        const std::vector<QWidget*> tail(order.end() - static_cast<std::ptrdiff_t>(buttons.size()), order.end());
        EXPECT_EQ(tail, buttons);
        for (std::size_t i = 0; i + buttons.size() < order.size(); ++i) {
            EXPECT_TRUE(dialog->Page(page).isAncestorOf(order[i]))
                << i << ": " << order[i]->metaObject()->className() << " is not on the page";
        }
    }
}

TEST_F(OptionsDialogTest, TheProfilePagePlugsInAndStoresLastOnApply) {
    dialog->ShowPage(kProfilePage);
    auto* profilePage = new RecordingPage;
    dialog->SetProfilePage(profilePage);
    EXPECT_EQ(&dialog->Page(kProfilePage), profilePage);
    EXPECT_EQ(dialog->CurrentPage(), kProfilePage) << "the slot shown stays shown";
    EXPECT_EQ(profilePage->fills, 1);
    EXPECT_EQ(profilePage->relocalizedIn, storage::kLanguageEnglish);
    EXPECT_EQ(profilePage->parent() != nullptr, true);

    // Edits on the first three pages are in the working copy before the Profile page stores.
    Click(Radio(1045)); // Russian
    Click(Check(1070)); // Wrap words off
    dialog->ShowPage(kHotKeysPage);
    HotKeys().actions().setCurrentIndex(storage::kHotKeyShowHide);
    HotKeys().KeyField().setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_F5));

    QSignalSpy applied(dialog.get(), &OptionsDialog::SettingsApplied);
    Click(Button(kApplyId));
    EXPECT_EQ(profilePage->stores, 1);
    EXPECT_EQ(profilePage->languageAtStore, storage::kLanguageRussian);
    EXPECT_EQ(profilePage->wrapAtStore, 0u);
    EXPECT_EQ(profilePage->hotKeyAtStore, (storage::HotKeyBinding{0x74, storage::kHotKeyControl}));
    EXPECT_EQ(applied.count(), 1);

    // Only the flagged profile is published.
    EXPECT_EQ(state.profiles.profiles[3].LangTop, "Edited");
    EXPECT_NE(state.profiles.profiles[4].LangTop, "Edited without a flag");
    EXPECT_EQ(state.interfaceLanguage, storage::kLanguageRussian);
    EXPECT_TRUE(state.changes.languageChanged);
    EXPECT_TRUE(state.changes.controlsChanged);
    EXPECT_TRUE(state.changes.hotKeysChanged);
    EXPECT_EQ(state.settings.wrapWords, 0u);
    EXPECT_EQ(state.settings.hotKeys[storage::kHotKeyShowHide],
              (storage::HotKeyBinding{0x74, storage::kHotKeyControl}));
}

TEST_F(OptionsDialogTest, CancelAndHidingDropUnappliedEdits) {
    QSignalSpy applied(dialog.get(), &OptionsDialog::SettingsApplied);
    dialog->ShowPage(kViewPage);
    Click(Check(1070)); // Wrap words off
    Click(Radio(1067)); // On Top
    Click(Button(kCancelId));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(state.settings.wrapWords, 1u);
    EXPECT_EQ(state.settings.placementMode, storage::kPlacementNormal);
    EXPECT_FALSE(state.changes.controlsChanged);

    dialog->show();
    EXPECT_TRUE(Check(1070)->isChecked()) << "the box shows the old value again";
    EXPECT_TRUE(Radio(1066)->isChecked());

    // Hiding by other means (the close box, F2) drops edits too.
    Click(Check(1058));
    dialog->hide();
    dialog->show();
    EXPECT_FALSE(Check(1058)->isChecked());
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.captionSymbolCount, 0u);
}

TEST_F(OptionsDialogTest, OkAppliesAndHides) {
    QSignalSpy applied(dialog.get(), &OptionsDialog::SettingsApplied);
    dialog->ShowPage(kViewPage);
    Click(Check(1062)); // tray icon on
    Click(Check(1071)); // Scroll text off
    Click(Button(kOkId));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.settings.showTrayIcon, 1u);
    EXPECT_EQ(state.settings.scrollText, 0u);
    EXPECT_TRUE(state.changes.controlsChanged);
    EXPECT_FALSE(state.changes.fontsChanged);
    EXPECT_FALSE(state.changes.hotKeysChanged);
    EXPECT_FALSE(state.changes.languageChanged);

    // Applying the same values again flags nothing.
    state.changes.Clear();
    dialog->show();
    Click(Button(kApplyId));
    EXPECT_EQ(state.changes, storage::SettingsChanges{});
}

TEST_F(OptionsDialogTest, ApplyKeepsTheLiveValuesOfFieldsNoPageShows) {
    // While the dialog is open the main window changes the profile, the switches and the
    // placement directly.
    Click(Check(1083)); // an unrelated edit: Save Text on Exit off
    state.settings.currentProfile = 1;
    state.profiles.current = 1;
    state.settings.useTransliteration = 0;
    state.settings.useIgnore = 0;
    state.settings.useIgnoreText = 0;
    state.settings.copyIgnore = 1;
    state.settings.windowPlacement.length = 44;
    state.settings.windowPlacement.normalRight = 640;
    const storage::WindowPlacement placement = state.settings.windowPlacement;

    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.saveTextOnExit, 0u);
    EXPECT_EQ(state.settings.currentProfile, 1u);
    EXPECT_EQ(state.profiles.current, 1u);
    EXPECT_EQ(state.settings.useTransliteration, 0u);
    EXPECT_EQ(state.settings.useIgnore, 0u);
    EXPECT_EQ(state.settings.useIgnoreText, 0u);
    EXPECT_EQ(state.settings.copyIgnore, 1u);
    EXPECT_EQ(state.settings.windowPlacement, placement);
}

TEST_F(OptionsDialogTest, TheLanguageRadioShowsAndStoresOneOfTheFour) {
    struct Case {
        storage::LanguageId stored;
        int checkedRadio;
        storage::LanguageId afterStore;
        bool languageChanged;
    };
    const Case cases[] = {
        {storage::kLanguageEnglish, 1044, storage::kLanguageEnglish, false},
        {storage::kLanguageRussian, 1045, storage::kLanguageRussian, false},
        {storage::kLanguageBelarusian, 1046, storage::kLanguageBelarusian, false},
        {storage::kLanguageTranslit, 1047, storage::kLanguageTranslit, false},
        // None of the four: shown as English, and storing selects English.
        {0x0407, 1044, storage::kLanguageEnglish, true},
        {0, 1044, storage::kLanguageEnglish, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        state = FreshState();
        state.interfaceLanguage = c.stored;
        Create();
        for (int id : {1044, 1045, 1046, 1047})
            EXPECT_EQ(Radio(id)->isChecked(), id == c.checkedRadio) << id;
        EXPECT_FALSE(Radio(1046)->isEnabled()) << "Belarusian can never be chosen";
        Click(Button(kApplyId));
        EXPECT_EQ(state.interfaceLanguage, c.afterStore);
        EXPECT_EQ(state.changes.languageChanged, c.languageChanged);
    }
}

TEST_F(OptionsDialogTest, RussianRetextsEveryPageAndKeepsThePageShown) {
    dialog->ShowPage(kHotKeysPage);
    HotKeys().actions().setCurrentIndex(storage::kHotKeyCopyIgnore);
    state.interfaceLanguage = storage::kLanguageRussian;
    dialog->Relocalize();

    EXPECT_EQ(dialog->CurrentPage(), kHotKeysPage);
    EXPECT_EQ(Find<QListWidget>(kPageListId)->currentRow(), kHotKeysPage);
    EXPECT_EQ(Find<QListWidget>(kPageListId)->item(0)->text(), QString::fromUtf8("Общие"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Настройки"));
    EXPECT_EQ(Button(kCancelId)->text(), QString::fromUtf8("Отмена"));
    EXPECT_EQ(Button(kApplyId)->text(), QString::fromUtf8("&Применить"));
    // One control of each page.
    EXPECT_EQ(Radio(1045)->text(), QString::fromUtf8("Р&усский"));
    EXPECT_EQ(Check(1070)->text(), QString::fromUtf8("П&еренос слов"));
    EXPECT_EQ(Find<QGroupBox>(1049)->title(), QString::fromUtf8("Авто Транслитерация"));
    // The notes about what the desktop does not allow, shown or not.
    EXPECT_TRUE(Find<QLabel>(1202)->text().startsWith(QString::fromUtf8("Этот рабочий стол не даёт")));
    EXPECT_TRUE(Find<QLabel>(1203)->text().startsWith(QString::fromUtf8("Эта оконная система")));
    // The action list keeps its selection and its direction labels.
    QComboBox& actions = HotKeys().actions();
    EXPECT_EQ(actions.currentIndex(), static_cast<int>(storage::kHotKeyCopyIgnore));
    EXPECT_EQ(actions.itemText(0), "Translit -> Cyrillic");
    EXPECT_EQ(actions.itemText(2), QString::fromUtf8("Авто Транслитерация"));
    EXPECT_EQ(HotKeys().KeyField().keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
}

TEST_F(OptionsDialogTest, SaveTextOnExitGovernsItsGroup) {
    const int governed[] = {1086, 1087, 1093, 1094};
    auto enabled = [this](int id) {
        QWidget* widget = id >= 1093 ? static_cast<QWidget*>(Find<QLineEdit>(id)) : Radio(id);
        return widget->isEnabled();
    };
    for (int id : governed)
        EXPECT_TRUE(enabled(id)) << id;
    Click(Check(1083));
    for (int id : governed)
        EXPECT_FALSE(enabled(id)) << id;
    Click(Check(1083));
    for (int id : governed)
        EXPECT_TRUE(enabled(id)) << id;

    // Filled from a record with the box cleared: disabled from the start.
    state.settings.saveTextOnExit = 0;
    dialog->hide();
    dialog->show();
    for (int id : governed)
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(OptionsDialogTest, TextNamesAreStoredOnlyWhenBothAreUsableFileNames) {
    auto* top = Find<QLineEdit>(1093);
    auto* bottom = Find<QLineEdit>(1094);
    // A folder part cannot be typed at all.
    top->clear();
    QTest::keyClicks(top, "../up/top.txt");
    EXPECT_EQ(top->text(), "..uptop.txt");

    struct Case {
        std::string top, bottom;
        bool stored;
    };
    const Case cases[] = {
        {"Mine.txt", "Другой.txt", true},
        {"", "Bottom", false},
        {".", "Bottom", false},
        {"..", "Bottom", false},
        {"Same", "Same", false},
        {std::string(256, 'x'), "Bottom", false},
        {std::string(255, 'x'), "Bottom", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        state.storage.textNames = {"TopText.txt", "BottomText.txt"};
        dialog->hide();
        dialog->show();
        top->setText(QString::fromStdString(c.top));
        bottom->setText(QString::fromStdString(c.bottom));
        Click(Button(kApplyId));
        const std::array<std::string, 2> expected = c.stored
                                                        ? std::array<std::string, 2>{c.top, c.bottom}
                                                        : std::array<std::string, 2>{"TopText.txt", "BottomText.txt"};
        EXPECT_EQ(state.storage.textNames, expected);
        EXPECT_EQ(top->text().toStdString(), expected[0]) << "the edit shows what was kept";
    }
}

TEST_F(OptionsDialogTest, GeneralRadiosStoreTheStorageAndStartUpChoices) {
    Click(Radio(1087));
    Click(Radio(1090));
    Click(Radio(1082));
    Click(Button(kApplyId));
    EXPECT_EQ(state.storage.textStorage, storage::kStoreInFiles);
    EXPECT_EQ(state.storage.profilesStorage, storage::kStoreInFiles);
    EXPECT_EQ(state.settings.loadOnStartUp, storage::kStartUpHidden);
    Click(Radio(1081));
    Click(Radio(1086));
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.loadOnStartUp, storage::kStartUpShown);
    EXPECT_EQ(state.storage.textStorage, storage::kStoreInRegistry);
}

TEST_F(OptionsDialogTest, HotKeyOfAnActionIsStoredWhenAnotherActionIsSelected) {
    dialog->ShowPage(kHotKeysPage);
    QComboBox& actions = HotKeys().actions();
    QKeySequenceEdit& field = HotKeys().KeyField();
    ASSERT_EQ(actions.count(), 5);
    EXPECT_EQ(actions.currentIndex(), -1) << "at first no action is selected";
    EXPECT_FALSE(field.isEnabled());
    EXPECT_EQ(actions.itemText(0), "Translit -> Cyrillic");
    EXPECT_EQ(actions.itemText(1), "Cyrillic -> Translit");
    EXPECT_EQ(Radio(1054)->text(), "Translit -> Cyrillic");
    EXPECT_EQ(Radio(1055)->text(), "Cyrillic -> Translit");

    // Looking at entries without changing them flags nothing.
    for (int i = 0; i < 5; ++i)
        actions.setCurrentIndex(i);
    EXPECT_FALSE(state.changes.hotKeysChanged);

    actions.setCurrentIndex(2);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q)) << "one combination only";
    EXPECT_FALSE(state.changes.hotKeysChanged);
    actions.setCurrentIndex(3);
    EXPECT_TRUE(state.changes.hotKeysChanged);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // Backspace alone clears the field: no hot key for that action.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.keySequence().isEmpty());
    Click(Radio(1055));
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[2], (storage::HotKeyBinding{'Q', storage::kHotKeyAlt | storage::kHotKeyControl}));
    EXPECT_EQ(state.settings.hotKeys[3], (storage::HotKeyBinding{0, 0}));
    EXPECT_EQ(state.settings.hotKeys[0], (storage::HotKeyBinding{'X', 6}));
    EXPECT_EQ(state.settings.autoDirection, 1u);
}

// One chord as the keyboard sends it to the focused field: its press, then its release.
void Type(QKeySequenceEdit& field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&field, &up);
}

// What the field shows the user.
QString FieldText(QKeySequenceEdit& field) {
    auto* line = field.findChild<QLineEdit*>();
    return line != nullptr ? line->text() : QString();
}

// The note the Hot Keys group shows under the field, or an empty string.
QString ShownNote(HotKeysPage& page) {
    QString shown;
    for (QLabel* label : Control<QGroupBox>(&page, 1048)->findChildren<QLabel*>()) {
        if (!ControlId(label) && label->isVisible())
            shown += label->text();
    }
    return shown;
}

TEST_F(OptionsDialogTest, TheFieldShowsTheKeyAsItWillBeStored) {
    dialog->ShowPage(kHotKeysPage);
    HotKeys().actions().setCurrentIndex(0);
    QKeySequenceEdit& field = HotKeys().KeyField();
    // Shift+1 arrives as "!": shown and stored as Shift+1.
    Type(field, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1))
        << field.keySequence().toString().toStdString();
    // A key without a virtual-key code changes nothing.
    Type(field, Qt::Key_Hangul, Qt::ControlModifier);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1))
        << field.keySequence().toString().toStdString();
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[0], (storage::HotKeyBinding{'1', 6}));
    EXPECT_TRUE(state.changes.hotKeysChanged);
}

// Qt's own field waits a second for up to three more chords ("Ctrl+Alt+Q, ...") and keeps
// a sequence, of which only one chord could be stored.
TEST_F(OptionsDialogTest, TheFieldTakesOneChordAtOnceAndANextOneReplacesIt) {
    dialog->ShowPage(kHotKeysPage);
    HotKeys().actions().setCurrentIndex(2);
    QKeySequenceEdit& field = HotKeys().KeyField();
    Type(field, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(FieldText(field), "Ctrl+Alt+Q");
    Type(field, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(FieldText(field), "Ctrl+Alt+W");
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[2], (storage::HotKeyBinding{'W', storage::kHotKeyAlt | storage::kHotKeyControl}));
}

TEST_F(OptionsDialogTest, TheFieldsPromptIsInTheInterfaceLanguage) {
    dialog->ShowPage(kHotKeysPage);
    auto* line = HotKeys().KeyField().findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    const auto translit = resources::LoadStringUtf16(storage::kLanguageTranslit, resources::StringSet::Message, 62510);
    ASSERT_TRUE(translit.has_value());
    const std::pair<storage::LanguageId, QString> cases[] = {
        {storage::kLanguageRussian, QString::fromUtf8("Нажмите сочетание клавиш")},
        {storage::kLanguageTranslit, QString::fromStdU16String(*translit)},
        {storage::kLanguageEnglish, QStringLiteral("Press a hot key")},
    };
    for (const auto& [language, prompt] : cases) {
        state.interfaceLanguage = language;
        dialog->Relocalize();
        EXPECT_EQ(line->placeholderText(), prompt) << language;
    }
}

// Taken for the whole desktop, a bare key (Esc, a letter) would be lost to every program.
TEST_F(OptionsDialogTest, AChordWithoutCtrlAltOrSuperIsRefusedWithANote) {
    dialog->ShowPage(kHotKeysPage);
    HotKeys().actions().setCurrentIndex(1);
    QKeySequenceEdit& field = HotKeys().KeyField();
    const QKeySequence before(Qt::CTRL | Qt::ALT | Qt::Key_K);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<storage::HotKeyBinding> stored; // nothing: refused
    };
    const Case cases[] = {
        {Qt::Key_Q, Qt::NoModifier, std::nullopt},
        {Qt::Key_Q, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Return, Qt::NoModifier, std::nullopt},
        {Qt::Key_Space, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_F13, Qt::NoModifier, std::nullopt},
        {Qt::Key_5, Qt::KeypadModifier, std::nullopt},
        {Qt::Key_F5, Qt::NoModifier, storage::HotKeyBinding{0x74, 0}},
        {Qt::Key_F12, Qt::ShiftModifier, storage::HotKeyBinding{0x7B, storage::kHotKeyShift}},
        {Qt::Key_Q, Qt::MetaModifier, storage::HotKeyBinding{'Q', core::kHotKeyWin}},
        {Qt::Key_Escape, Qt::AltModifier, storage::HotKeyBinding{0x1B, storage::kHotKeyAlt}},
        {Qt::Key_5, Qt::KeypadModifier | Qt::ControlModifier, storage::HotKeyBinding{0x65, storage::kHotKeyControl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        field.setKeySequence(before);
        Click(Button(kApplyId));
        Type(field, c.key, c.modifiers);
        Click(Button(kApplyId));
        if (c.stored) {
            EXPECT_EQ(state.settings.hotKeys[1], *c.stored);
            EXPECT_EQ(ShownNote(HotKeys()), "");
        } else {
            EXPECT_EQ(field.keySequence(), before);
            EXPECT_EQ(state.settings.hotKeys[1],
                      (storage::HotKeyBinding{'K', storage::kHotKeyAlt | storage::kHotKeyControl}));
            EXPECT_TRUE(ShownNote(HotKeys()).contains("Ctrl, Alt or Super")) << ShownNote(HotKeys()).toStdString();
        }
    }
    // Nor can such a chord be stored by setting the field some other way.
    field.setKeySequence(before);
    Click(Button(kApplyId));
    field.setKeySequence(QKeySequence(Qt::Key_Escape));
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[1], (storage::HotKeyBinding{'K', storage::kHotKeyAlt | storage::kHotKeyControl}));
}

TEST_F(OptionsDialogTest, EscLeavesTheFieldWithTheChordItHadBefore) {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->ShowPage(kHotKeysPage);
    QComboBox& actions = HotKeys().actions();
    actions.setCurrentIndex(0);
    QKeySequenceEdit& field = HotKeys().KeyField();
    field.setFocus();
    ASSERT_TRUE(field.hasFocus());
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    EXPECT_EQ(FieldText(field), "Ctrl+Shift+X");
    EXPECT_TRUE(actions.hasFocus()) << "the field keeps the focus";
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[0], (storage::HotKeyBinding{'X', 6}));
    EXPECT_FALSE(state.changes.hotKeysChanged);
}

// The usual key-binding editor's way: the chord moves to the action being edited, and the
// note says which action loses it, so Apply never leaves one chord on two actions.
TEST_F(OptionsDialogTest, AChordAnotherActionHasMovesHereWithANote) {
    dialog->ShowPage(kHotKeysPage);
    QComboBox& actions = HotKeys().actions();
    QKeySequenceEdit& field = HotKeys().KeyField();
    actions.setCurrentIndex(storage::kHotKeyShowHide);
    Type(field, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    EXPECT_EQ(ShownNote(HotKeys()), "Ctrl+Shift+X is the hot key of \"Translit -> Cyrillic\": it moves to this action, "
                                    "and \"Translit -> Cyrillic\" will have no hot key.");
    // Its own chord again: no note.
    Type(field, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ShownNote(HotKeys()), "");
    Type(field, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[storage::kHotKeyShowHide], (storage::HotKeyBinding{'X', 6}));
    EXPECT_EQ(state.settings.hotKeys[storage::kHotKeyTopToBottom], (storage::HotKeyBinding{}));
    EXPECT_TRUE(state.changes.hotKeysChanged);
    actions.setCurrentIndex(storage::kHotKeyTopToBottom);
    EXPECT_TRUE(field.keySequence().isEmpty());
    EXPECT_EQ(ShownNote(HotKeys()), "");

    // Moved back by selecting another action, in Russian.
    state.interfaceLanguage = storage::kLanguageRussian;
    dialog->Relocalize();
    Type(field, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    const QString showHide = actions.itemText(storage::kHotKeyShowHide);
    EXPECT_TRUE(ShownNote(HotKeys()).contains(QString::fromUtf8("сочетание действия «") + showHide + "»"))
        << ShownNote(HotKeys()).toStdString();
    Type(field, Qt::Key_Q);
    EXPECT_TRUE(ShownNote(HotKeys()).contains(QString::fromUtf8("Ctrl, Alt или Super")))
        << ShownNote(HotKeys()).toStdString();
    actions.setCurrentIndex(storage::kHotKeyCopyIgnore);
    actions.setCurrentIndex(storage::kHotKeyShowHide);
    EXPECT_TRUE(field.keySequence().isEmpty());
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.hotKeys[storage::kHotKeyTopToBottom], (storage::HotKeyBinding{'X', 6}));
    EXPECT_EQ(state.settings.hotKeys[storage::kHotKeyShowHide], (storage::HotKeyBinding{}));
}

// While the field takes keys, the main window releases its own system-wide keys.
TEST_F(OptionsDialogTest, TheFieldSaysWhenItTakesKeys) {
    std::vector<bool> told;
    HotKeys().SetEditingHandler([&told](bool editing) { told.push_back(editing); });
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->ShowPage(kHotKeysPage);
    QComboBox& actions = HotKeys().actions();
    QKeySequenceEdit& field = HotKeys().KeyField();
    actions.setCurrentIndex(0);
    actions.setFocus();
    EXPECT_TRUE(told.empty());
    field.setFocus();
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(HotKeys().Editing());
    actions.setFocus();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
    field.setFocus();
    dialog->hide();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_FALSE(HotKeys().Editing());
}

// Runs `act` on the font chooser once it is open.
void WhenFontChooserOpens(std::function<void(QFontDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* chooser = qobject_cast<QFontDialog*>(widget);
            if (chooser != nullptr && chooser->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(*chooser);
                return;
            }
        }
    });
    timer->start();
}

TEST_F(OptionsDialogTest, TheFontChooserChangesAFontOnlyWhenConfirmedWithAnotherFont) {
    dialog->ShowPage(kViewPage);
    auto* topDescription = Find<QLineEdit>(1073);
    EXPECT_EQ(topDescription->text(), "Verdana - 11");
    EXPECT_EQ(Button(1076)->text(), "Translit");
    EXPECT_EQ(Button(1077)->text(), "Cyrillic");

    WhenFontChooserOpens([](QFontDialog& chooser) {
        chooser.setCurrentFont(QFont(QStringLiteral("Courier"), 30));
        chooser.reject();
    });
    View().ChooseFont(ViewPage::kTopFont);
    EXPECT_FALSE(state.changes.fontsChanged);
    EXPECT_EQ(topDescription->text(), "Verdana - 11");

    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(18);
    chosen.setBold(true);
    chosen.setUnderline(true);
    WhenFontChooserOpens([chosen](QFontDialog& chooser) {
        chooser.setCurrentFont(chosen);
        chooser.accept();
    });
    View().ChooseFont(ViewPage::kBottomFont);
    EXPECT_TRUE(state.changes.fontsChanged) << "set at once, before Apply";
    const QString description = Find<QLineEdit>(1074)->text();
    EXPECT_TRUE(description.endsWith(" - 18 - Bold - Underline")) << description.toStdString();
    EXPECT_EQ(state.settings.bottomFont, storage::DefaultPaneFont()) << "nothing is live before Apply";
    Click(Button(kApplyId));
    EXPECT_EQ(state.settings.bottomFont.height, -24);
    EXPECT_EQ(state.settings.bottomFont.weight, 700);
    EXPECT_EQ(state.settings.bottomFont.underline, 1);
    EXPECT_EQ(state.settings.topFont, storage::DefaultPaneFont());

    // Confirming the font as it is flags nothing.
    state.changes.Clear();
    WhenFontChooserOpens([](QFontDialog& chooser) { chooser.accept(); });
    View().ChooseFont(ViewPage::kBottomFont);
    EXPECT_FALSE(state.changes.fontsChanged);
}

TEST_F(OptionsDialogTest, FontDescriptionsUseTheStyleWordsOfTheLanguage) {
    state.settings.detailsFont.weight = 800;
    state.settings.detailsFont.italic = 1;
    state.settings.detailsFont.strikeOut = 1;
    state.settings.detailsFont.height = -16;
    dialog->hide();
    dialog->show();
    EXPECT_EQ(Find<QLineEdit>(1075)->text(), "Verdana - 12 - Bold - Italic - StrikeOut");
    state.interfaceLanguage = storage::kLanguageRussian;
    dialog->Relocalize();
    EXPECT_EQ(Find<QLineEdit>(1075)->text(), QString::fromUtf8("Verdana - 12 - Жирный - Курсив - Зачёркнутый"));
}

TEST(FontRecord, PointSizeOfAHeight) {
    struct Case {
        std::int32_t height;
        int pixelsPerInch;
        int points;
    };
    const Case cases[] = {
        {-16, 96, 12}, {-14, 96, 11}, {-10, 96, 8}, {-13, 96, 10}, {-20, 120, 12},
        {16, 96, 12},  {0, 96, 0},    {-1, 96, 1},  {-16, 0, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointSizeOfHeight(c.height, c.pixelsPerInch), c.points) << c.height << " at " << c.pixelsPerInch;
}

TEST_F(OptionsDialogTest, ViewPageFlagsControlsOnlyForWrapAndScroll) {
    struct Case {
        int box;
        bool controlsChanged;
    };
    const Case cases[] = {{1057, false}, {1058, false}, {1060, false}, {1062, false},
                          {1064, false}, {1070, true},  {1071, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        state = FreshState();
        Create();
        dialog->ShowPage(kViewPage);
        const bool before = Check(c.box)->isChecked();
        Click(Check(c.box));
        Click(Button(kApplyId));
        EXPECT_EQ(state.changes.controlsChanged, c.controlsChanged);
        // Every box reaches its field: apply once more with the box as it was.
        Click(Check(c.box));
        state.changes.Clear();
        Click(Button(kApplyId));
        EXPECT_EQ(Check(c.box)->isChecked(), before);
        EXPECT_EQ(state.changes.controlsChanged, c.controlsChanged) << "back to the value of the live record";
        EXPECT_EQ(state.settings, FreshState().settings);
    }
}

TEST_F(OptionsDialogTest, OnTopAndOnBottomAreDisabledWhereTheWindowSystemCannotHonourThem) {
    EXPECT_TRUE(ViewPage::WindowSystemHonoursStacking("xcb"));
    EXPECT_TRUE(ViewPage::WindowSystemHonoursStacking("offscreen"));
    EXPECT_FALSE(ViewPage::WindowSystemHonoursStacking("wayland"));
    EXPECT_FALSE(ViewPage::WindowSystemHonoursStacking("wayland-egl"));

    dialog->ShowPage(kViewPage);
    EXPECT_TRUE(Radio(1067)->isEnabled());
    View().SetStackingAvailable(false);
    EXPECT_FALSE(Radio(1067)->isEnabled());
    EXPECT_FALSE(Radio(1068)->isEnabled());
    EXPECT_TRUE(Radio(1066)->isEnabled());
    const auto labels = View().findChildren<QLabel*>();
    const bool reasonShown = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->isVisible() && label->text().contains("window system");
    });
    EXPECT_TRUE(reasonShown);
}

TEST_F(OptionsDialogTest, EveryControlHasAnAccessibleName) {
    // With the profile editor in its slot, as the main window builds the dialog.
    dialog->SetProfilePage(new ProfileEditorPage(state.interfaceLanguage));
    for (const storage::LanguageId language : {storage::kLanguageEnglish, storage::kLanguageRussian}) {
        state.interfaceLanguage = language;
        dialog->Relocalize();
        HotKeys().actions().setCurrentIndex(1);
        const auto widgets = dialog->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* widget : widgets) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                 qobject_cast<QKeySequenceEdit*>(widget) || qobject_cast<QGroupBox*>(widget);
            // A table's headers and corner button are parts of the table, named by it.
            if (!control || qobject_cast<QAbstractItemView*>(widget->parentWidget()) != nullptr)
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(accessible, nullptr);
            const QString name = accessible->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << widget->metaObject()->className() << " id "
                                         << ControlId(widget).value_or(-1) << " language " << language;
            // A group inside another group is named after itself, not after the outer one.
            if (auto* group = qobject_cast<QGroupBox*>(widget)) {
                EXPECT_EQ(name, group->title()) << ControlId(widget).value_or(-1);
            }
            ++checked;
        }
        EXPECT_GT(checked, 53) << "every control of the four pages and the frame";
    }
}

} // namespace
} // namespace zelvano::ui
