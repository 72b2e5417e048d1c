// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog in the main window on Qt's offscreen platform: F2, Apply and OK
// through the settings-applied path, and what the main window changes while it is open.

#include "command_ids.h"
#include "main_window.h"

#include "pane_edit.h"
#include "test_text.h"
#include "window_placement.h"
#include "widget_test_support.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/ui/hot_keys_page.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zelvano::app {
namespace {

using zelvano::testing::Control;
using zelvano::testing::LoadedState;

using namespace ids;
using zelvano::testing::Utf8;

class OptionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(state);
        window->ShowAtStartUp(1);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    ui::OptionsDialog& Options() { return window->Options(); }
    void OpenOptions() {
        QTest::keyClick(window.get(), Qt::Key_F2);
        ASSERT_TRUE(Options().isVisible());
    }
    void Click(int id) {
        auto* button = Control<QAbstractButton>(&Options(), id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    storage::PersistentState state = LoadedState();
    std::unique_ptr<MainWindow> window;
};

TEST_F(OptionsWindowTest, F2ShowsAndHidesTheDialog) {
    EXPECT_FALSE(Options().isVisible()) << "created hidden";
    EXPECT_TRUE(window->Action(kOptions)->isEnabled());
    OpenOptions();
    window->UpdateCommandStates();
    EXPECT_TRUE(window->Action(kOptions)->isChecked());
    EXPECT_EQ(Options().parentWidget(), window.get());
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F2);
    EXPECT_FALSE(Options().isVisible());
    EXPECT_FALSE(window->Action(kOptions)->isChecked());
    window->Action(kOptions)->trigger();
    EXPECT_TRUE(Options().isVisible());
}

// Options opens beside the main window, not over it, so that what Apply changes there can
// be seen; then where the user left it; and a page that widens it never pushes it off the
// screen's available area.
TEST_F(OptionsWindowTest, OptionsOpensBesideTheMainWindowAndStaysOnTheScreen) {
    const QRect area = window->screen()->availableGeometry();
    window->setGeometry(area.left() + 20, area.top() + 30, 260, 200);
    OpenOptions();
    const QRect main = window->frameGeometry();
    // The test screen is too narrow for the dialog beside the window: the nearest place
    // inside it, at the window's top (the table below has the cases with room).
    EXPECT_EQ(Options().frameGeometry().topLeft(), BesideOwner(main, Options().frameGeometry().size(), area));
    EXPECT_EQ(Options().frameGeometry().top(), main.top());
    EXPECT_GT(Options().frameGeometry().right(), main.right()) << "not centred over the main window";
    EXPECT_TRUE(area.contains(Options().frameGeometry()));

    // Moved by the user, hidden and shown again: where it was left.
    const QPoint left = Options().pos() + QPoint(-7, 9);
    Options().move(left);
    QTest::keyClick(window.get(), Qt::Key_F2);
    ASSERT_FALSE(Options().isVisible());
    QTest::keyClick(window.get(), Qt::Key_F2);
    EXPECT_EQ(Options().pos(), left);

    // Near the right edge, a wider page keeps the whole window on the screen.
    Options().move(area.right() + 1 - Options().frameGeometry().width(), area.top());
    Options().resize(Options().width() + 150, Options().height());
    EXPECT_TRUE(area.contains(Options().frameGeometry()))
        << Options().frameGeometry().right() << " past " << area.right();
}

TEST(WindowPlacement, BesideTheOwnerAndInsideTheArea) {
    const QRect area(0, 0, 1000, 700);
    const QSize size(300, 200);
    struct Case {
        QRect owner;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 50, 400, 300}, {500, 50}}, // room on the right
        {{600, 80, 300, 300}, {300, 80}}, // only the left has room
        {{0, 600, 900, 300}, {700, 500}}, // neither side: inside the area, low edge kept
        {{-50, -40, 200, 100}, {150, 0}}, // an owner partly off the area
    };
    for (const Case& c : cases)
        EXPECT_EQ(BesideOwner(c.owner, size, area), c.expected) << c.owner.x() << "," << c.owner.y();
    EXPECT_EQ(KeptInside(QRect(900, 650, 300, 200), area), QPoint(700, 500));
    EXPECT_EQ(KeptInside(QRect(100, 100, 1200, 900), area), QPoint(0, 0)) << "larger than the area";
    EXPECT_EQ(KeptInside(QRect(100, 100, 300, 200), area), QPoint(100, 100));
}

TEST_F(OptionsWindowTest, AProfileChosenWhileTheDialogIsOpenSurvivesApply) {
    OpenOptions();
    // The user goes back to the main window: Ctrl+2 and Transliteration off.
    window->activateWindow();
    window->Pane(core::PaneSide::Top).setFocus();
    QTest::keyClick(&window->Pane(core::PaneSide::Top), Qt::Key_2, Qt::ControlModifier);
    window->Action(kTransliteration)->trigger();
    ASSERT_EQ(state.profiles.current, 1u);
    ASSERT_EQ(state.settings.useTransliteration, 0u);

    Options().ShowPage(ui::kViewPage);
    Click(1058); // an edit in the dialog: caption symbol count on
    Click(ui::kApplyId);
    EXPECT_EQ(state.settings.captionSymbolCount, 1u);
    EXPECT_EQ(state.profiles.current, 1u);
    EXPECT_EQ(storage::SettingsToStore(state).currentProfile, 1u);
    EXPECT_EQ(state.settings.useTransliteration, 0u);
    EXPECT_EQ(window->Document().CurrentProfileIndex(), 1u);
    window->UpdateCommandStates();
    EXPECT_FALSE(window->Action(kTransliteration)->isChecked());
    EXPECT_TRUE(window->Action(kFirstProfile + 1)->isChecked());
}

TEST_F(OptionsWindowTest, ApplyingWrapWordsRewrapsThePanesAndKeepsTheirTexts) {
    window->Pane(core::PaneSide::Top).setFocus();
    QTest::keyClicks(&window->Pane(core::PaneSide::Top), "Privet");
    OpenOptions();
    Options().ShowPage(ui::kViewPage);
    ASSERT_EQ(window->Pane(core::PaneSide::Top).lineWrapMode(), QPlainTextEdit::WidgetWidth);
    Click(1070);
    EXPECT_EQ(window->Pane(core::PaneSide::Top).lineWrapMode(), QPlainTextEdit::WidgetWidth) << "nothing before Apply";
    Click(ui::kApplyId);
    EXPECT_EQ(window->Pane(core::PaneSide::Top).lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(window->Pane(core::PaneSide::Bottom).lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Utf8(window->Pane(core::PaneSide::Top).Text()), "Privet");
    EXPECT_EQ(Utf8(window->Pane(core::PaneSide::Bottom).Text()), "Привет");
    EXPECT_EQ(state.changes, storage::SettingsChanges{}) << "the main window cleared the flags it applied";
    EXPECT_TRUE(Options().isVisible());
}

TEST_F(OptionsWindowTest, RussianAndOkRetextTheMainWindowAndTheDialog) {
    OpenOptions();
    Options().ShowPage(ui::kGeneralPage);
    Click(1045);
    Click(ui::kOkId);
    EXPECT_FALSE(Options().isVisible());
    EXPECT_EQ(state.interfaceLanguage, storage::kLanguageRussian);
    const auto menus = window->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus[0]->text(), QString::fromUtf8("Главная"));
    EXPECT_EQ(Control<QPushButton>(&Options(), ui::kApplyId)->text(), QString::fromUtf8("&Применить"));
    EXPECT_EQ(Options().CurrentPage(), ui::kGeneralPage);
    EXPECT_TRUE(Control<QRadioButton>(&Options(), 1045)->isChecked()) << "the dialog holds the applied state";

    // Back to English with the Hot Keys page shown: it stays shown.
    OpenOptions();
    Options().ShowPage(ui::kHotKeysPage);
    Options().ShowPage(ui::kGeneralPage);
    Click(1044);
    Options().ShowPage(ui::kHotKeysPage);
    Click(ui::kApplyId);
    EXPECT_EQ(menus[0]->text(), "Main");
    EXPECT_EQ(Options().CurrentPage(), ui::kHotKeysPage);
    EXPECT_EQ(Control<QListWidget>(&Options(), ui::kPageListId)->currentRow(), ui::kHotKeysPage);
    EXPECT_EQ(Control<QComboBox>(&Options(), 1050)->itemText(0), "Translit -> Cyrillic");
}

} // namespace
} // namespace zelvano::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
