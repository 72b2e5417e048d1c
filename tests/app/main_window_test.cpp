// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Qt's offscreen platform: keys, menus, command states and texts.

#include "about_box.h"
#include "command_ids.h"
#include "command_line.h"
#include "main_window.h"
#include "pane_edit.h"
#include "profile_details_window.h"
#include "start_up.h"
#include "test_text.h"
#include "tray_icon.h"
#include "widget_test_support.h"
#include "window_controls.h"
#include "window_geometry.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/resources/product_info.h"
#include "zelvano/ui/hot_keys_page.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace zelvano::app {
namespace {

using zelvano::testing::LoadedState;

using namespace ids;
using zelvano::testing::Utf8;

std::string Text(const PaneEdit& pane) {
    return Utf8(pane.Text());
}

// Types each character as one key press with that text (QTest's own helper takes ASCII only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    void Create() {
        window = std::make_unique<MainWindow>(state);
        window->ShowAtStartUp(1);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void SetUp() override { Create(); }

    PaneEdit& Top() { return window->Pane(core::PaneSide::Top); }
    PaneEdit& Bottom() { return window->Pane(core::PaneSide::Bottom); }
    void Focus(PaneEdit& pane) {
        pane.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pane.hasFocus());
    }

    storage::PersistentState state = LoadedState();
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, TypingInTheTopPaneFillsTheBottomPane) {
    Focus(Top());
    QTest::keyClicks(&Top(), "Privet, mir!");
    EXPECT_EQ(Text(Bottom()), "Привет, мир!");
    QTest::keyClick(&Top(), Qt::Key_Return);
    QTest::keyClicks(&Top(), "da");
    EXPECT_EQ(Text(Bottom()), "Привет, мир!\rда");
    EXPECT_EQ(window->StatusPane(kStatusTop).text(), "Translit - 16");
    EXPECT_EQ(window->StatusPane(kStatusBottom).text(), "Cyrillic - 16");
    EXPECT_EQ(window->StatusPane(kStatusProfile).text(), "Standard");

    // Typing in the bottom pane converts the other way.
    Focus(Bottom());
    QTest::keyClick(&Bottom(), Qt::Key_A, Qt::ControlModifier);
    Type(&Bottom(), "мир");
    EXPECT_EQ(Text(Top()), "mir");
}

// After a keystroke the status bar counts the texts the conversion had in hand; a Qt
// box may store a text differently (line and paragraph separators, CR LF), and the count
// must still be the one the box's own text gives.
TEST_F(MainWindowTest, CountsAfterAnEditAreThoseOfTheBoxes) {
    const std::u16string texts[] = {u"a\r\nb\rc\nd", u"x\u2028y\u2029z", u"\u00A0nbsp", u"a\U0001F600b", u""};
    for (const auto& text : texts) {
        SCOPED_TRACE(Utf8(text));
        Top().SetText(text);
        EXPECT_EQ(window->StatusPane(kStatusTop).text(), "Translit - " + QString::number(Top().WindowTextLength()));
        EXPECT_EQ(window->StatusPane(kStatusBottom).text(),
                  "Cyrillic - " + QString::number(Bottom().WindowTextLength()));
    }
}

TEST_F(MainWindowTest, CtrlDigitSwitchesProfileAndReconvertsFromTheFocusedPane) {
    Focus(Bottom());
    Type(&Bottom(), "щука");
    QTest::keyClick(&Bottom(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(state.profiles.current, 1u);
    EXPECT_EQ(storage::SettingsToStore(state).currentProfile, 1u);
    EXPECT_EQ(Top().Text(),
              core::Convert(u"щука", core::Direction::BottomToTop, core::BuiltinProfile(1), state.settings.Switches()));
    EXPECT_EQ(window->windowTitle(), "Zelvano - Fonetic");
    EXPECT_EQ(window->StatusPane(kStatusProfile).text(), "Fonetic");

    Focus(Top());
    QTest::keyClick(&Top(), Qt::Key_5, Qt::ControlModifier); // QWER
    EXPECT_EQ(Bottom().Text(), core::Convert(Top().Text(), core::Direction::TopToBottom, core::BuiltinProfile(4),
                                             state.settings.Switches()));
    QTest::keyClick(&Top(), Qt::Key_0, Qt::ControlModifier); // the tenth
    EXPECT_EQ(state.profiles.current, 9u);
}

TEST_F(MainWindowTest, AltShiftIInsertsMarkersAtTheCaretAndOnASelection) {
    Focus(Top());
    QTest::keyClicks(&Top(), "abv");
    QTest::keyClick(&Top(), Qt::Key_I, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(Top()), "abv**");
    QTest::keyClicks(&Top(), "def");
    QTest::keyClick(&Top(), Qt::Key_I, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(Top()), "abv**def**");
    EXPECT_EQ(Text(Bottom()), "абвdef");

    Focus(Bottom());
    Bottom().SetSelection(0, 3);
    QTest::keyClick(&Bottom(), Qt::Key_I, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(Bottom()), "**абв**def");
    EXPECT_EQ(Bottom().textCursor().selectedText(), "**абв**");
    EXPECT_EQ(Text(Top()), "абвdef");

    QTest::keyClick(&Bottom(), Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(Bottom()), "абвdef");
}

TEST_F(MainWindowTest, CopyTopToBottomTurnsTransliterationOff) {
    Focus(Top());
    QTest::keyClicks(&Top(), "Privet");
    window->Action(kCopyTopToBottom)->trigger();
    EXPECT_EQ(Text(Bottom()), "Privet");
    EXPECT_EQ(state.settings.useTransliteration, 0u);
    EXPECT_FALSE(window->Action(kTransliteration)->isChecked());
    QTest::keyClicks(&Top(), "!");
    EXPECT_EQ(Text(Bottom()), "Privet");

    // Transliteration on again reconverts from the focused pane.
    window->Action(kTransliteration)->trigger();
    EXPECT_TRUE(window->Action(kTransliteration)->isChecked());
    EXPECT_EQ(Text(Bottom()), "Привет!");
}

TEST_F(MainWindowTest, CtrlYAndCtrlShiftZRedoInThePanes) {
    const QKeyCombination redoKeys[] = {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)};
    for (const QKeyCombination redo : redoKeys) {
        const struct {
            PaneEdit* pane;
            QString typed;
            std::string top, bottom;
        } cases[] = {{&Top(), "da", "da", "да"}, {&Bottom(), "мир", "mir", "мир"}};
        for (const auto& [pane, text, top, bottom] : cases) {
            SCOPED_TRACE(QKeySequence(redo).toString().toStdString());
            Focus(*pane);
            QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
            Type(pane, text);
            const std::string typed = Text(*pane);
            QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_NE(Text(*pane), typed) << "undo did nothing";
            QTest::keyClick(pane, redo.key(), redo.keyboardModifiers());
            EXPECT_EQ(Text(*pane), typed);
            EXPECT_EQ(Text(Top()), top) << "the redone text is converted into the other pane again";
            EXPECT_EQ(Text(Bottom()), bottom);
        }
    }
}

TEST_F(MainWindowTest, CommandStatesFollowTheState) {
    window->setFocus();
    window->UpdateCommandStates();
    for (const std::uint16_t id : std::initializer_list<std::uint16_t>{
             kUndo, kRedo, kCut, kCopy, kPaste, kDelete, kDeleteAll, kSelectAll, kInsertIgnore, kRemoveIgnore}) {
        EXPECT_FALSE(window->Action(id)->isEnabled()) << id << " is enabled without a focused pane";
    }

    Focus(Top());
    QTest::keyClicks(&Top(), "abc");
    window->UpdateCommandStates();
    EXPECT_TRUE(window->Action(kUndo)->isEnabled());
    EXPECT_FALSE(window->Action(kRedo)->isEnabled());
    EXPECT_FALSE(window->Action(kCut)->isEnabled());
    EXPECT_TRUE(window->Action(kSelectAll)->isEnabled());
    EXPECT_TRUE(window->Action(kInsertIgnore)->isEnabled());
    Top().selectAll();
    window->UpdateCommandStates();
    EXPECT_TRUE(window->Action(kCut)->isEnabled());
    EXPECT_TRUE(window->Action(kDelete)->isEnabled());
    window->Action(kDelete)->trigger();
    EXPECT_EQ(Text(Top()), "");
    EXPECT_EQ(Text(Bottom()), "");

    EXPECT_TRUE(window->Action(kFirstProfile)->isChecked());
    EXPECT_FALSE(window->Action(kFirstProfile + 1)->isChecked());
    window->Action(kFirstProfile + 7)->trigger();
    EXPECT_FALSE(window->Action(kFirstProfile)->isChecked());
    EXPECT_TRUE(window->Action(kFirstProfile + 7)->isChecked());
    EXPECT_EQ(window->Action(kCopyTopToBottom)->text(), "Hebrew -> Russian")
        << "the copy items show the direction labels of the current profile";

    EXPECT_TRUE(window->Action(kIgnore)->isChecked());
    window->Action(kIgnore)->trigger();
    EXPECT_FALSE(window->Action(kIgnore)->isChecked());
    EXPECT_EQ(state.settings.useIgnore, 0u);
    EXPECT_FALSE(window->Action(kCopyIgnore)->isChecked());

    EXPECT_FALSE(window->Action(kShowWindow)->isEnabled());
    EXPECT_TRUE(window->Action(kHideWindow)->isEnabled());
    EXPECT_TRUE(window->Action(kOptions)->isEnabled());
    // Translate Files is shown and hidden by its command.
    ASSERT_TRUE(window->Action(kTranslateFiles)->isEnabled());
    EXPECT_FALSE(window->TranslateFiles().isVisible());
    window->Action(kTranslateFiles)->trigger();
    EXPECT_TRUE(window->TranslateFiles().isVisible());
    EXPECT_TRUE(window->Action(kTranslateFiles)->isChecked());
    window->Action(kTranslateFiles)->trigger();
    EXPECT_FALSE(window->TranslateFiles().isVisible());
    EXPECT_FALSE(window->Action(kTranslateFiles)->isChecked());

    window->Action(kHideWindow)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Action(kShowWindow)->isEnabled());
    EXPECT_FALSE(window->Action(kHideWindow)->isEnabled());
    window->Action(kShowWindow)->trigger();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ProfilesAreRadioItemsAndWindowItemsAreMarkedOnlyWhileShown) {
    QActionGroup* group = window->Action(kFirstProfile)->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions().size(), 10);
    window->Action(kFirstProfile + 3)->trigger();
    window->Action(kFirstProfile + 3)->trigger(); // choosing the current profile again keeps it
    EXPECT_EQ(group->checkedAction(), window->Action(kFirstProfile + 3));

    for (const std::uint16_t id :
         std::initializer_list<std::uint16_t>{kProfileDetails, kAbout, kOptions, kTranslateFiles}) {
        SCOPED_TRACE(id);
        QAction* item = window->Action(id);
        EXPECT_FALSE(item->isCheckable()) << "a closed window's item carries no box";
        item->trigger();
        window->UpdateCommandStates();
        EXPECT_TRUE(item->isCheckable());
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        window->UpdateCommandStates();
        EXPECT_FALSE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
    }
    EXPECT_TRUE(window->Action(kTransliteration)->isCheckable()) << "a switch stays an on/off item";
}

// The desktop program's windows against the table of named ids, as the ui layer's windows
// are in window_ids_test: every control and command carries an id the table declares for
// its window, every declared one is there, and no language has a string for a field.
TEST_F(MainWindowTest, EveryControlOfTheProgramsWindowsIsDeclaredForThatWindow) {
    std::map<int, std::map<int, const zelvano::ids::DeclaredControl*>> declared;
    for (const zelvano::ids::DeclaredControl& control : zelvano::ids::kDeclaredControls)
        declared[control.window][control.id] = &control;
    const std::map<int, const QWidget*> windows = {{kMainWindow, window.get()},
                                                   {kProfileDetailsWindow, &window->ProfileDetails()},
                                                   {kAboutWindow, &window->About()}};
    for (const auto& [windowId, shown] : windows) {
        SCOPED_TRACE(windowId);
        std::vector<testing::FoundControl> found;
        testing::CollectControls(shown, found);
        std::set<int> seen;
        for (const testing::FoundControl& control : found)
            seen.insert(control.id);
        // The main window's commands: the ten profile commands are one range from FirstProfile.
        for (const QAction* action : shown->actions()) {
            if (const auto id = ui::CommandId(action))
                seen.insert(IsProfileCommand(static_cast<std::uint16_t>(*id)) ? kFirstProfile : *id);
        }
        const auto& table = declared[windowId];
        for (const int id : seen)
            EXPECT_TRUE(table.contains(id)) << "control or command " << id << " is not in the table for this window";
        for (const auto& [id, control] : table) {
            EXPECT_TRUE(seen.contains(id)) << control->name << " is declared but the window has no such control";
            for (const resources::LanguageId language : {resources::kLanguageEnglish, resources::kLanguageRussian}) {
                if (control->field) {
                    EXPECT_FALSE(resources::InterfaceStrings(language).LoadString(resources::StringSet::Control,
                                                                                  static_cast<std::uint16_t>(id)))
                        << control->name << " is a field, yet language " << language << " has a string for it";
                }
            }
        }
    }
}

TEST_F(MainWindowTest, MenusCarryTheirTextsAndKeys) {
    EXPECT_EQ(window->Action(kExit)->text(), "Exit\tAlt+F4");
    EXPECT_EQ(window->Action(kInsertIgnore)->text(), "Insert\tAlt+Shift+I");
    EXPECT_EQ(window->Action(kInsertIgnore)->statusTip(), "Insert ignore symbols");
    EXPECT_EQ(window->Action(kFirstProfile)->text(), "Standard\tCtrl+1");
    EXPECT_EQ(window->Action(kFirstProfile + 9)->text(), "User2\tCtrl+0");
    EXPECT_EQ(window->Action(kFirstProfile + 9)->statusTip(), "User2");
    EXPECT_EQ(window->Action(kFirstProfile + 9)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(window->Action(kAbout)->shortcut(), QKeySequence(Qt::Key_F1));

    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles.join(","), "Main,Edit,Profile,Tools,Help");
    EXPECT_EQ(window->PaneMenu().actions().size(), 15);
    QStringList trayItems;
    for (QAction* a : window->TrayMenu().actions()) {
        if (!a->isSeparator())
            trayItems << a->text();
    }
    // Labels without the key after a tab (a StatusNotifierItem host shows the key from
    // the shortcut property); the keys stay on the items.
    EXPECT_EQ(trayItems.join("|").toStdString(),
              "About...|Profile Details...|Translate Files...|Options...|Profile|Show window|Hide window|Exit");
    EXPECT_EQ(window->TrayAction(kAbout)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(window->TrayAction(kExit)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_EQ(window->TrayAction(kFirstProfile + 9)->text(), "User2");
    EXPECT_EQ(window->TrayAction(kFirstProfile + 9)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_TRUE(window->TrayAction(kFirstProfile)->actionGroup()->isExclusive());
    EXPECT_EQ(window->TrayMenu().defaultAction(), window->TrayAction(kHideWindow));

    // The tray items follow the commands' states, and run them.
    EXPECT_FALSE(window->TrayAction(kShowWindow)->isEnabled());
    window->TrayAction(kFirstProfile + 2)->trigger();
    EXPECT_EQ(state.profiles.current, 2u);
    EXPECT_TRUE(window->TrayAction(kFirstProfile + 2)->isChecked());
    EXPECT_FALSE(window->TrayAction(kFirstProfile)->isChecked());
    window->TrayAction(kHideWindow)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->TrayAction(kShowWindow)->isEnabled());
    window->TrayAction(kShowWindow)->trigger();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CaptionAndStatusTextsOfTheExamples) {
    EXPECT_EQ(window->windowTitle(), "Zelvano - Standard");
    EXPECT_EQ(window->StatusPane(kStatusBottom).text(), "Cyrillic - 0");

    state.settings.captionSymbolCount = 1;
    window->ApplySettings();
    Focus(Top());
    QTest::keyClicks(&Top(), "abcdefghijkl");
    EXPECT_EQ(window->windowTitle(), "Zelvano - Standard - Translit - 12 , Cyrillic - 12");

    state.settings.captionProfile = 0;
    state.settings.captionSymbolCount = 0;
    window->ApplySettings();
    EXPECT_EQ(window->windowTitle(), "Zelvano");

    state.settings.statusSymbolCount = 0;
    window->ApplySettings();
    EXPECT_EQ(window->StatusPane(kStatusTop).text(), "Translit");
}

TEST_F(MainWindowTest, DoubleClickOnTheStatusBarSelectsTheNextProfile) {
    QTest::mouseDClick(window->statusBar(), Qt::LeftButton);
    EXPECT_EQ(state.profiles.current, 1u);
    EXPECT_EQ(window->StatusPane(kStatusProfile).text(), "Fonetic");
}

TEST_F(MainWindowTest, ALanguageChangeRetextsEveryWindowInPlace) {
    window->Action(kAbout)->trigger();
    EXPECT_TRUE(window->About().isVisible());
    EXPECT_TRUE(window->Action(kAbout)->isChecked());

    state.interfaceLanguage = storage::kLanguageRussian;
    state.changes.languageChanged = true;
    window->ApplySettings();
    EXPECT_EQ(window->windowTitle(), "Зелвано - Standard");
    EXPECT_EQ(window->About().windowTitle(), "О Программе");
    EXPECT_EQ(window->menuBar()->actions().front()->text(), "Главная");
    EXPECT_EQ(window->ProfileDetails().ViewChoice().itemText(0), "Транслитерация");
    EXPECT_TRUE(window->About().isVisible()) << "re-texting must not close the window";

    state.interfaceLanguage = storage::kLanguageTranslit;
    state.changes.languageChanged = true;
    window->ApplySettings();
    EXPECT_EQ(window->menuBar()->actions().front()->text(), "Glavnaya");
}

TEST_F(MainWindowTest, ModelessWindowsToggleAndTheDetailsListTheProfile) {
    QTest::keyClick(window.get(), Qt::Key_F3);
    ProfileDetailsWindow& details = window->ProfileDetails();
    ASSERT_TRUE(details.isVisible());
    EXPECT_TRUE(details.Listing().toPlainText().startsWith("Standard:\nTranslation\nTranslit -> Cyrillic:\n"));
    details.ViewChoice().setCurrentIndex(1);
    EXPECT_TRUE(details.Listing().toPlainText().startsWith("Standard:\nIgnore:\nTranslit\nBegin:**"));
    QTest::keyClick(&details, Qt::Key_Escape);
    EXPECT_FALSE(details.isVisible());
    details.show();
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_FALSE(details.isVisible());
}

TEST_F(MainWindowTest, ProfileDetailsOpenBesideTheWindowAndStayWhereTheUserPutsThem) {
    ProfileDetailsWindow& details = window->ProfileDetails();
    QTest::keyClick(window.get(), Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    EXPECT_FALSE(details.frameGeometry().intersects(window->frameGeometry())) << "it hides the main window";
    const QSize templateSize = DialogUnitsToPixels(QSize(111, 170), details.font());
    EXPECT_LE(details.width(), templateSize.width() * 5 / 4) << "larger than its template";
    EXPECT_LE(details.height(), templateSize.height() * 5 / 4);
    ASSERT_NE(details.windowHandle(), nullptr);
    EXPECT_EQ(details.windowHandle()->transientParent(), nullptr) << "kept above the main window";

    // Enter and Esc hide it; shown again it is where the user moved it.
    const QPoint moved = details.pos() + QPoint(-40, 30);
    details.move(moved);
    QTest::keyClick(&details.Listing(), Qt::Key_Return);
    EXPECT_FALSE(details.isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F3);
    ASSERT_TRUE(details.isVisible());
    EXPECT_EQ(details.pos(), moved);
    EXPECT_EQ(details.windowHandle()->transientParent(), nullptr);
    QTest::keyClick(&details.ViewChoice(), Qt::Key_Escape);
    EXPECT_FALSE(details.isVisible());
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindowAndExitCapturesTheState) {
    Focus(Top());
    QTest::keyClicks(&Top(), "abv");
    QTest::keyClick(&Top(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());

    bool exited = false;
    QObject::connect(window.get(), &MainWindow::ExitRequested, [&exited] { exited = true; });
    window->close();
    EXPECT_TRUE(exited);
    EXPECT_EQ(state.texts[0], std::u16string(u"abv\0", 4));
    EXPECT_EQ(Utf8(state.texts[1]), std::string("абв\0", 7));
    EXPECT_EQ(state.settings.windowPlacement.length, 44u);
    EXPECT_EQ(state.settings.windowPlacement.showCmd, 1u);
    EXPECT_GT(state.settings.windowPlacement.normalRight, state.settings.windowPlacement.normalLeft);
}

// What the fakes below saw: the clipboard path's uses, whether it is gone, and whether an
// answer came after it had gone.
struct ForeignTextLog {
    std::atomic<int> pastes = 0;
    std::atomic<bool> pasteGone = false;
    std::atomic<bool> answeredAfterPasteGone = false;
};

// Answers every request after `delay` from a thread of its own, as the accessibility
// thread does, without any handshake with the window; the threads are joined when this
// goes.
class ThreadedForeignText final : public platform::ForeignText {
public:
    ThreadedForeignText(std::shared_ptr<ForeignTextLog> log, Outcome outcome, std::chrono::milliseconds delay)
        : log_(std::move(log)), outcome_(outcome), delay_(delay) {}
    ~ThreadedForeignText() override {
        for (std::thread& thread : threads_)
            thread.join();
    }
    void ConvertFocused(platform::TextConversion, Done done) override {
        threads_.emplace_back([log = log_, outcome = outcome_, delay = delay_, done = std::move(done)] {
            std::this_thread::sleep_for(delay);
            if (log->pasteGone)
                log->answeredAfterPasteGone = true;
            done(outcome, u"Привет");
        });
    }

private:
    std::shared_ptr<ForeignTextLog> log_;
    Outcome outcome_;
    std::chrono::milliseconds delay_;
    std::vector<std::thread> threads_;
};

class CountingPaste final : public platform::SelectionPaste {
public:
    explicit CountingPaste(std::shared_ptr<ForeignTextLog> log) : log_(std::move(log)) {}
    ~CountingPaste() override { log_->pasteGone = true; }
    void ConvertSelection(platform::TextConversion) override { ++log_->pastes; }
    void PasteText(std::u16string) override { ++log_->pastes; }

private:
    std::shared_ptr<ForeignTextLog> log_;
};

TEST(MainWindowForeignText, AnAnswerOfTheAccessibilityThreadReachesOnlyALiveWindow) {
    using Outcome = platform::ForeignText::Outcome;
    using std::chrono::milliseconds;
    for (const Outcome outcome : {Outcome::Selected, Outcome::NoTarget}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        storage::PersistentState state = LoadedState();
        {
            // Not shown, so the hot key is for another program.
            const auto log = std::make_shared<ForeignTextLog>();
            MainWindow window(state);
            window.UseForeignText(std::make_unique<ThreadedForeignText>(log, outcome, milliseconds(0)),
                                  std::make_unique<CountingPaste>(log));
            window.RunHotKeyAction(HotKeyAction::TopToBottom);
            EXPECT_TRUE(QTest::qWaitFor([&] { return log->pastes == 1; })) << "the clipboard path was not used";
        }
        // Destroyed while the answer is on its way: the thread is stopped before anything
        // of the window goes, so the answer never meets a window half destroyed, and is
        // never used afterwards.
        const auto log = std::make_shared<ForeignTextLog>();
        {
            MainWindow window(state);
            window.UseForeignText(std::make_unique<ThreadedForeignText>(log, outcome, milliseconds(200)),
                                  std::make_unique<CountingPaste>(log));
            window.RunHotKeyAction(HotKeyAction::TopToBottom);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(log->answeredAfterPasteGone) << "the answer came while the window was being destroyed";
        EXPECT_EQ(log->pastes, 0);
    }
}

TEST(MainWindowStart, StoredTextsAppearUnconvertedAndTheBuffersAreEmptied) {
    storage::PersistentState state = LoadedState();
    state.texts[0] = std::u16string(u"one\rtwo\0", 8);
    state.texts[1] = std::u16string(u"не перевод\0", 11);
    state.settings.saveTextOnExit = 0;
    MainWindow window(state);
    EXPECT_EQ(Utf8(window.Pane(core::PaneSide::Top).Text()), "one\rtwo");
    EXPECT_EQ(window.Pane(core::PaneSide::Top).toPlainText(), "one\ntwo");
    EXPECT_EQ(Utf8(window.Pane(core::PaneSide::Bottom).Text()), "не перевод");
    EXPECT_TRUE(state.texts[0].empty());
    EXPECT_TRUE(state.settings.useTransliteration);
    window.CaptureForSave();
    EXPECT_TRUE(state.texts[0].empty()) << "without Save Text on Exit the buffers stay empty";
}

TEST(MainWindowStart, ShowStatesAndPlacement) {
    storage::PersistentState state = LoadedState();
    state.settings.windowPlacement.normalLeft = 10;
    state.settings.windowPlacement.normalTop = 20;
    state.settings.windowPlacement.normalRight = 810;
    state.settings.windowPlacement.normalBottom = 620;
    {
        MainWindow window(state);
        window.ShowAtStartUp(0); // -hide
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.geometry().size(), QSize(800, 600));
    }
    {
        state.settings.showTrayIcon = 1;
        MainWindow window(state);
        window.ShowAtStartUp(6); // -min with the tray icon: starts in the tray
        EXPECT_FALSE(window.isVisible());
        window.CaptureForSave();
        EXPECT_EQ(state.settings.windowPlacement.showCmd, 2u) << "an exit from the tray starts in the tray again";
        window.ShowWindow(true);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
}

TEST_F(MainWindowTest, MinimisingWithTheTrayIconOnHidesTheWindowAndShowRestoresIt) {
    state.settings.showTrayIcon = 1;
    window->ApplySettings();
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 2000));
    EXPECT_EQ(state.settings.windowPlacement.showCmd, 2u) << "the placement records the minimised state";
    EXPECT_EQ(window->TrayMenu().defaultAction(), window->TrayAction(kShowWindow));
    window->Action(kShowWindow)->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->TrayMenu().defaultAction(), window->TrayAction(kHideWindow));

    // Without the tray icon a minimised window stays minimised.
    state.settings.showTrayIcon = 0;
    window->ApplySettings();
    window->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, AHighlightedMenuItemShowsItsPromptInTheStatusBar) {
    window->Action(kInsertIgnore)->showStatusText(window.get());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Insert ignore symbols");
    EXPECT_FALSE(window->StatusPane(kStatusTop).isVisible()) << "the prompt takes the whole status bar";
    window->Action(kFirstProfile + 2)->showStatusText(window.get());
    EXPECT_EQ(window->statusBar()->currentMessage(), "GOST");
    window->statusBar()->clearMessage();
    EXPECT_TRUE(window->StatusPane(kStatusTop).isVisible());
}

TEST_F(MainWindowTest, ARightClickFocusesThePaneBeforeItsMenuOpens) {
    Focus(Top());
    QTest::keyClicks(&Top(), "abv");
    QTest::mousePress(Bottom().viewport(), Qt::RightButton);
    EXPECT_TRUE(Bottom().hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->PaneMenu().isVisible(); }, 2000));
    EXPECT_TRUE(window->Action(kInsertIgnore)->isEnabled());
    window->PaneMenu().close();
    QTest::mouseRelease(Bottom().viewport(), Qt::RightButton);
    Bottom().SetSelection(0, 3);
    window->Action(kInsertIgnore)->trigger();
    EXPECT_EQ(Text(Bottom()), "**абв**") << "the markers went into the pane that was clicked";
}

TEST_F(MainWindowTest, PanesShareTheHeightAndKeepTheirTextsWhenWrappingChanges) {
    window->resize(window->width() + 200, window->height() + 300);
    QTest::qWait(20);
    const QWidget* topGroup = Top().parentWidget();
    const QWidget* bottomGroup = Bottom().parentWidget();
    EXPECT_LE(std::abs(topGroup->height() - bottomGroup->height()), 1);
    EXPECT_EQ(topGroup->width(), bottomGroup->width());
    window->resize(10, 10);
    QTest::qWait(20);
    EXPECT_EQ(window->size(), window->minimumSize());
    for (PaneEdit* pane : {&Top(), &Bottom()}) {
        EXPECT_GE(pane->viewport()->height(), 2 * pane->fontMetrics().lineSpacing())
            << "at its smallest the window still shows two lines of each pane";
    }

    Focus(Top());
    QTest::keyClicks(&Top(), "Privet");
    state.settings.wrapWords = 0;
    state.changes.controlsChanged = true;
    window->ApplySettings();
    EXPECT_EQ(Top().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Bottom().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Text(Top()), "Privet");
    EXPECT_EQ(Text(Bottom()), "Привет");
    EXPECT_FALSE(state.changes.controlsChanged) << "the changes are cleared once applied";
}

TEST(MainWindowStart, FirstSizeFollowsTheTemplateAndTheMinimumLetsItShrink) {
    storage::PersistentState state = LoadedState();
    MainWindow window(state);
    window.ShowAtStartUp(1);
    const QSize client = window.size() - QSize(0, window.menuBar()->sizeHint().height());
    const QSize expected = DialogUnitsToPixels(QSize(185, 190), window.font());
    EXPECT_NEAR(client.height(), expected.height(), 2) << "the template's height, the menu bar outside it";
    EXPECT_GE(window.width(), expected.width());
    EXPECT_LT(double(window.width()) / client.height(), 1.3) << "the template's proportions, roughly square";
    EXPECT_GT(double(window.width()) / client.height(), 0.8);
    EXPECT_LT(window.minimumSize().height(), window.height() * 3 / 4) << "the first size is not the minimum";
}

TEST_F(MainWindowTest, StatusBarCountsAreAsWideAsTheirTexts) {
    // The longest language names of the built-in profiles, and the narrowest window.
    Focus(Top());
    QTest::keyClick(&Top(), Qt::Key_7, Qt::ControlModifier);
    Top().SetText(std::u16string(100 * 1024, u'a'));
    QTest::qWait(20);
    window->resize(1, window->height());
    QTest::qWait(20);
    for (const std::uint16_t id : std::initializer_list<std::uint16_t>{kStatusTop, kStatusBottom, kStatusProfile}) {
        const QLabel& pane = window->StatusPane(id);
        SCOPED_TRACE(pane.text().toStdString());
        EXPECT_TRUE(pane.text().contains("- 102400") || id == kStatusProfile);
        (void)QTest::qWaitFor([&] { return pane.width() >= pane.fontMetrics().horizontalAdvance(pane.text()); });
        EXPECT_GE(pane.width(), pane.fontMetrics().horizontalAdvance(pane.text())) << "the text is cut off";
        EXPECT_LE(pane.mapTo(window.get(), QPoint(pane.width(), 0)).x(), window->width())
            << "the pane is off the window";
    }
}

TEST_F(MainWindowTest, TrayIconAndZOrderFollowTheOptions) {
    state.settings.showTrayIcon = 1;
    window->ApplySettings();
    EXPECT_TRUE(window->Tray().Shown());
    window->HideWindow();
    state.settings.showTrayIcon = 0;
    window->ApplySettings();
    EXPECT_FALSE(window->Tray().Shown());
    EXPECT_FALSE(window->isVisible()) << "removing the icon leaves the window hidden";
    window->ShowWindow(true);

    state.settings.placementMode = storage::kPlacementOnTop;
    window->ApplySettings();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible()) << "changing the flag must not leave the window hidden";
    state.settings.placementMode = storage::kPlacementOnBottom;
    window->ApplySettings();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    state.settings.placementMode = 7; // any other value acts as Normal
    window->ApplySettings();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    EXPECT_TRUE(window->isVisible());

    // The close box exits also while the tray icon is shown.
    state.settings.showTrayIcon = 1;
    window->ApplySettings();
    bool exited = false;
    QObject::connect(window.get(), &MainWindow::ExitRequested, [&exited] { exited = true; });
    window->close();
    EXPECT_TRUE(exited);
    EXPECT_FALSE(window->Tray().Shown()) << "the icon goes with the window";
}

TEST_F(MainWindowTest, AboutBoxTogglesWithF1AndEscapeHidesIt) {
    QTest::keyClick(window.get(), Qt::Key_F1);
    AboutBox& about = window->About();
    ASSERT_TRUE(about.isVisible());
    window->UpdateCommandStates();
    EXPECT_TRUE(window->Action(kAbout)->isChecked());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    window->UpdateCommandStates();
    EXPECT_FALSE(window->Action(kAbout)->isChecked());

    state.interfaceLanguage = storage::kLanguageRussian;
    state.changes.languageChanged = true;
    window->ApplySettings();
    QStringList labels;
    for (const QLabel* label : about.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Эл.Почта:")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("Сайт:"));
}

TEST_F(MainWindowTest, AboutLinksAnswerSpaceAndLeaveEnterToOk) {
    QTest::keyClick(window.get(), Qt::Key_F1);
    AboutBox& about = window->About();
    ASSERT_TRUE(about.isVisible());
    // This build names no addresses: their lines are left out.
    EXPECT_EQ(about.MailLink().isVisible(), !std::string_view(kContactEmail).empty());
    EXPECT_EQ(about.SiteLink().isVisible(), !std::string_view(kSiteAddress).empty());

    for (QLabel* link : {&about.MailLink(), &about.SiteLink()}) {
        QSignalSpy activated(link, &QLabel::linkActivated);
        QTest::keyClick(link, Qt::Key_Space);
        ASSERT_EQ(activated.size(), 1) << "Space did not open the link";
        EXPECT_EQ(activated.front().front().toString(), link->toolTip());
        QTest::keyClick(link, Qt::Key_Return);
        EXPECT_EQ(activated.size(), 1) << "Enter opened the link";
        EXPECT_FALSE(about.isVisible()) << "Enter did not press OK";
        about.show();
    }
    EXPECT_EQ(AboutBox::MailTarget("a@b.org"), "mailto:a@b.org");
    EXPECT_EQ(AboutBox::SiteTarget("zelvano.org"), "https://zelvano.org");
}

TEST_F(MainWindowTest, ALanguageChangeResetsTheDetailsChoicesButNotTheListing) {
    ProfileDetailsWindow& details = window->ProfileDetails();
    details.show();
    details.ProfileChoice().setCurrentIndex(3);
    details.ViewChoice().setCurrentIndex(2);
    const QString listing = details.Listing().toPlainText();
    EXPECT_TRUE(listing.startsWith("Symbols:"));
    state.interfaceLanguage = storage::kLanguageTranslit;
    state.changes.languageChanged = true;
    window->ApplySettings();
    EXPECT_EQ(details.ProfileChoice().currentIndex(), 0);
    EXPECT_EQ(details.ViewChoice().currentIndex(), 0);
    EXPECT_EQ(details.ProfileChoice().count(), 11);
    EXPECT_EQ(details.Listing().toPlainText(), listing) << "the listing waits for the next selection";
    details.ProfileChoice().setCurrentIndex(10); // All
    EXPECT_TRUE(details.Listing().toPlainText().startsWith("Standard:"));
    EXPECT_TRUE(details.Listing().toPlainText().contains("\nUser2:"));
}

TEST(WindowGeometry, FontsFromStoredRecords) {
    const QFont base;
    storage::LogFontA font = storage::DefaultPaneFont();
    QFont f = FontFromLogFont(font, base);
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_EQ(f.family(), "Verdana");
    EXPECT_EQ(f.weight(), QFont::Normal);
    EXPECT_FALSE(f.italic());

    font.weight = 700;
    font.italic = 1;
    font.strikeOut = 1;
    font.height = 20; // a cell height
    f = FontFromLogFont(font, base);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_EQ(f.pixelSize(), 16);

    font.height = std::numeric_limits<std::int32_t>::min(); // a damaged record
    font.weight = -5;
    f = FontFromLogFont(font, base);
    EXPECT_EQ(f.pixelSize(), 1000);
    EXPECT_EQ(f.weight(), 100);

    const storage::LogFontA back = LogFontFromFont(FontFromLogFont(storage::DefaultDetailsFont(), base));
    EXPECT_EQ(back.height, -10);
    EXPECT_EQ(back.weight, 400);
    EXPECT_EQ(back.FaceNameText(), "Verdana");
}

// The command line as a Linux program takes it: the show switches exactly as written, an
// unknown option or a stray argument a usage error instead of a silent start.
TEST(StartUp, CommandLine) {
    using Request = CommandLine::Request;
    const struct {
        QStringList arguments;
        Request request;
        std::optional<std::uint32_t> show;
    } cases[] = {
        {{}, Request::Start, std::nullopt},
        {{QStringLiteral("-min")}, Request::Start, 6u},
        {{QStringLiteral("-max")}, Request::Start, 3u},
        {{QStringLiteral("-hide")}, Request::Start, 0u},
        {{QStringLiteral("-HIDE")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("hide")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("--bogus")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("-min"), QStringLiteral("-max")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("--help")}, Request::Help, std::nullopt},
        {{QStringLiteral("-h")}, Request::Help, std::nullopt},
        {{QStringLiteral("--version")}, Request::Version, std::nullopt},
        {{QStringLiteral("--action"), QStringLiteral("auto")}, Request::Action, std::nullopt},
        {{QStringLiteral("--action"), QStringLiteral("sideways")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("--action")}, Request::UsageError, std::nullopt},
        {{QStringLiteral("-hide"), QStringLiteral("--action"), QStringLiteral("auto")}, Request::UsageError,
         std::nullopt},
        // Qt's own options stay Qt's: a session manager restarts the program with -session.
        {{QStringLiteral("-session"), QStringLiteral("1234"), QStringLiteral("-hide")}, Request::Start, 0u},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, Request::Start, std::nullopt},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("zelvano")} + c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.request, c.request) << name;
        EXPECT_EQ(line.showCommand, c.show) << name;
        EXPECT_EQ(line.error.isEmpty(), c.request != Request::UsageError) << name;
    }
    EXPECT_EQ(ParseCommandLine({QStringLiteral("zelvano"), QStringLiteral("--action"), QStringLiteral("copy-ignore")})
                  .action,
              HotKeyAction::CopyIgnore);
}

TEST(MainWindowStart, ASavedRectangleOffEveryScreenIsCentred) {
    storage::PersistentState state = LoadedState();
    state.settings.windowPlacement.normalLeft = -30000;
    state.settings.windowPlacement.normalTop = -30000;
    state.settings.windowPlacement.normalRight = -29400;
    state.settings.windowPlacement.normalBottom = -29450;
    MainWindow window(state);
    window.ShowAtStartUp(1);
    EXPECT_NE(QApplication::screenAt(window.geometry().center()), nullptr);
    EXPECT_EQ(window.size(), QSize(600, 550));
}

TEST(WindowGeometry, NormalRectangleOfAPlacement) {
    storage::WindowPlacement p;
    EXPECT_FALSE(NormalRect(p).has_value()) << "never saved";
    p.normalLeft = 100;
    p.normalTop = 50;
    p.normalRight = 90; // inverted: damaged
    p.normalBottom = 400;
    EXPECT_FALSE(NormalRect(p).has_value());
    p.normalRight = 500;
    EXPECT_EQ(NormalRect(p), QRect(100, 50, 400, 350));
}

} // namespace
} // namespace zelvano::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace zelvano::app {
namespace {

// Records each registration; its Press reports a hot key as the desktop would.
class FakeHotKeys final : public platform::HotKeyService {
public:
    explicit FakeHotKeys(std::vector<std::vector<int>>& registrations) : registrations_(registrations) {}
    bool GlobalHotKeysAvailable() const override { return true; }
    void Press(int id) const { Activate(id); }
    // The description of each slot at its last registration.
    std::array<std::string, platform::kHotKeySlotCount> descriptions;

protected:
    bool Register(int id, const core::HotKeyBinding& chord) override {
        registrations_.back().push_back(id);
        registrations_.back().push_back(chord.virtualKey);
        const int slot = id - platform::kFirstHotKeyId;
        descriptions.at(static_cast<std::size_t>(slot)) = Description(slot);
        return true;
    }
    void Unregister(int id) override {
        if (id == platform::kFirstHotKeyId)
            registrations_.emplace_back();
    }

private:
    std::vector<std::vector<int>>& registrations_;
};

class MainWindowHotKeysTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        auto fake = std::make_unique<FakeHotKeys>(registrations);
        keys = fake.get();
        window->UseHotKeyService(std::move(fake));
    }
    std::vector<std::vector<int>> registrations;
    FakeHotKeys* keys = nullptr;
};

TEST_F(MainWindowHotKeysTest, KeysAreRegisteredAgainOnlyWhenTheirSettingsChange) {
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0], (std::vector<int>{1000, 'X', 1001, 'C', 1002, 'Z', 1003, 'S', 1004, 'D'}));
    window->ApplySettings(); // nothing changed
    EXPECT_EQ(registrations.size(), 1u);
    state.settings.hotKeys[1] = {};
    state.settings.hotKeys[4] = {0x70, storage::kHotKeyAlt};
    state.changes.hotKeysChanged = true;
    window->ApplySettings();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1], (std::vector<int>{1000, 'X', 1002, 'Z', 1003, 'S', 1004, 0x70}));
}

TEST_F(MainWindowHotKeysTest, TheKeysCarryDescriptionsInTheInterfaceLanguage) {
    EXPECT_EQ(keys->descriptions[0], "Convert the focused text top to bottom");
    EXPECT_EQ(keys->descriptions[4], "Switch Copy Ignore on or off");
    state.interfaceLanguage = storage::kLanguageRussian;
    state.changes.languageChanged = true;
    state.changes.hotKeysChanged = true;
    window->ApplySettings();
    EXPECT_EQ(keys->descriptions[0], "Перевести текст с фокусом сверху вниз");
    EXPECT_EQ(keys->descriptions[3], "Показать или скрыть Зелвано");
}

TEST_F(MainWindowHotKeysTest, TheHotKeysPageSaysWhenTheDesktopHasNoSystemWideKeys) {
    auto& page = window->Options().HotKeys();
    const auto note = page.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden()); // the fake offers keys
    window->UseHotKeyService(std::make_unique<platform::NoHotKeyService>());
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains(QStringLiteral("zelvano --action")));
}

TEST_F(MainWindowHotKeysTest, ShowHideAndCopyIgnoreKeys) {
    ASSERT_TRUE(window->isVisible());
    keys->Press(1003);
    EXPECT_FALSE(window->isVisible());
    keys->Press(1003);
    EXPECT_TRUE(window->isVisible());
    const bool copyIgnore = state.settings.copyIgnore != 0;
    keys->Press(1004);
    EXPECT_NE(state.settings.copyIgnore != 0, copyIgnore);
    EXPECT_EQ(window->Action(kCopyIgnore)->isChecked(), !copyIgnore);
    keys->Press(999); // not a hot key of this program
    keys->Press(1005);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(state.settings.copyIgnore != 0, copyIgnore);
}

// A chord typed into the Hot Keys field must reach the field, not run the action that has it.
TEST_F(MainWindowHotKeysTest, TheKeysAreReleasedWhileTheHotKeyFieldTakesKeys) {
    ui::OptionsDialog& options = window->Options();
    auto& page = options.HotKeys();
    QTest::keyClick(window.get(), Qt::Key_F2);
    ASSERT_TRUE(options.isVisible());
    options.ShowPage(ui::kHotKeysPage);
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&options] { return QApplication::activeWindow() == &options; }));
    page.actions().setCurrentIndex(storage::kHotKeyShowHide);
    page.actions().setFocus();
    ASSERT_FALSE(keys->Suspended());
    registrations.clear();

    page.KeyField().setFocus();
    EXPECT_TRUE(keys->Suspended());
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_TRUE(registrations[0].empty()) << "a key was registered while the field takes keys";
    keys->Press(1003);
    EXPECT_TRUE(window->isVisible()) << "Show/Hide ran while the field took keys";

    page.actions().setFocus();
    EXPECT_FALSE(keys->Suspended());
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1], (std::vector<int>{1000, 'X', 1001, 'C', 1002, 'Z', 1003, 'S', 1004, 'D'}));
    keys->Press(1003);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowHotKeysTest, TheFocusedOwnPaneIsConvertedAndTheOtherFollows) {
    Focus(Top());
    Type(&Top(), QStringLiteral("Da privet"));
    ASSERT_EQ(Text(Bottom()), "Да привет");
    // A selection: only it changes, and undo brings it back.
    QTextCursor cursor = Top().textCursor();
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    Top().setTextCursor(cursor);
    keys->Press(1000);
    EXPECT_EQ(Text(Top()), "Da привет");
    EXPECT_EQ(Text(Bottom()), "Да привет"); // the live conversion of the new top text
    Top().undo();
    EXPECT_EQ(Text(Top()), "Da privet");
    // No selection: the whole text; auto on Cyrillic goes bottom to top.
    Top().moveCursor(QTextCursor::End);
    keys->Press(1000);
    EXPECT_EQ(Text(Top()), "Да привет");
    keys->Press(1002);
    EXPECT_EQ(Text(Top()), "Da privet");
    EXPECT_EQ(Text(Bottom()), "Да привет");
}

} // namespace
} // namespace zelvano::app
