// SPDX-License-Identifier: GPL-3.0-or-later
// The profile editor page on Qt's offscreen platform, driven through its controls.

#include "profile_action_tabs.h"
#include "profile_list_tabs.h"
#include "temp_dir.h"
#include "widget_test_support.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/profile_editor_page.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zelvano::ui {
namespace {

using zelvano::testing::Control;

using namespace Qt::Literals::StringLiterals;
using zelvano::testing::ReadBytes;
using zelvano::testing::TempDir;

enum Tab { kTranslation = 0, kIgnore = 1, kExportImport = 2, kCopy = 3, kName = 4, kReset = 5 };
constexpr std::size_t kUser1 = 8;

// Answers the message boxes and file dialogs that a click opens, recording what they said.
class ModalAnswerer {
public:
    ModalAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }
    QStringList texts;
    QStringList captions;
    QStringList fileDialogFilters;
    QString fileDialogSuffix;
    QString fileDialogFolder;
    QList<QUrl> fileDialogPlaces;
    QString fileToChoose; // empty: the file dialog is cancelled

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->text();
            captions << box->windowTitle();
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            fileDialogFilters = dialog->nameFilters();
            fileDialogSuffix = dialog->defaultSuffix();
            fileDialogFolder = dialog->directory().absolutePath();
            fileDialogPlaces = dialog->sidebarUrls();
            if (fileToChoose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(fileToChoose);
                static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own accept
            }
        }
    }
    QTimer timer_;
};

core::TranslationPair Pair(std::u16string top, std::u16string bottom, std::uint32_t directions) {
    return {std::move(top), std::move(bottom), directions};
}

// The real page inside the real Options dialog, over a live state of its own.
class ProfileEditorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        live_.profiles = core::BuiltinProfileSet();
        dialog_ = std::make_unique<OptionsDialog>(live_);
        page_ = new ProfileEditorPage(live_.interfaceLanguage);
        dialog_->SetProfilePage(page_);
        dialog_->resize(800, 520);
        dialog_->ShowPage(kProfilePage);
        dialog_->show();
    }

    void Choose(std::size_t slot) { page_->ProfileBox().setCurrentIndex(static_cast<int>(slot)); }
    // Hides and shows the dialog, which takes a fresh working copy of the live state.
    void Reopen() {
        dialog_->hide();
        dialog_->show();
    }
    // Puts `rows` into the live profile of `slot`, reopens the dialog and chooses the slot.
    void StartWith(std::size_t slot, std::vector<core::TranslationPair> rows) {
        live_.profiles.profiles[slot].translation = std::move(rows);
        Reopen();
        Choose(slot);
    }
    QWidget* TabPage(Tab tab) { return page_->Tabs().widget(tab); }
    void Click(Tab tab, int buttonId) {
        page_->Tabs().setCurrentIndex(tab);
        QTest::mouseClick(Control<QPushButton>(TabPage(tab), buttonId), Qt::LeftButton);
    }
    void ClickDialog(int buttonId) { QTest::mouseClick(Control<QPushButton>(dialog_.get(), buttonId), Qt::LeftButton); }
    QLineEdit* Box(Tab tab, int id) { return Control<QLineEdit>(TabPage(tab), id); }
    QCheckBox* Check(Tab tab, int id) { return Control<QCheckBox>(TabPage(tab), id); }
    void SetText(Tab tab, int id, const QString& text) {
        QLineEdit* box = Box(tab, id);
        box->selectAll();
        box->del();
        box->insert(text); // as typed: emits textEdited
    }
    // Presses Apply and returns the change flags it set, clearing them as the main window
    // does when it applies them.
    storage::SettingsChanges Apply() {
        live_.changes.Clear();
        ClickDialog(kApplyId);
        const storage::SettingsChanges changes = live_.changes;
        live_.changes.Clear();
        return changes;
    }
    QString Cell(int row, int column) {
        const auto& model = page_->Translation().Model();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    int CurrentRow() { return page_->Translation().List().selectionModel()->currentIndex().row(); }
    int MarkedRows() { return static_cast<int>(page_->Translation().List().selectionModel()->selectedRows().size()); }

    storage::PersistentState live_;
    std::unique_ptr<OptionsDialog> dialog_;
    ProfileEditorPage* page_ = nullptr; // owned by the dialog
};

// ---- Translation tab: Add ------------------------------------------------------------------

struct AddStep {
    const char* what;
    QString top, bottom;
    bool topToBottom, bottomToTop;
    int rows;         // rows after the click
    int selected;     // selection index after it
    QString arrows;   // columns 1 and 2 of the selected row
    bool focusesList; // a row was added or changed
};

TEST_F(ProfileEditorPageTest, AddAppendsOrUpdatesTheDirectionsOfAnEqualPair) {
    Choose(kUser1);
    const AddStep steps[] = {
        {"only top-to-bottom checked", u"ж"_qs, u"zh"_qs, true, false, 1, 0, u" -> |"_qs, true},
        {"the same pair with both boxes", u"ж"_qs, u"zh"_qs, true, true, 1, 0, u" -> | <- "_qs, true},
        {"the same top, another bottom", u"ж"_qs, u"j"_qs, false, true, 2, 1, u"| <- "_qs, true},
        {"empty top", u""_qs, u"x"_qs, true, false, 3, 2, u" -> |"_qs, true},
        {"no direction checked", u"q"_qs, u"й"_qs, false, false, 3, 2, u" -> |"_qs, false},
        {"both boxes empty", u""_qs, u""_qs, true, true, 3, 2, u" -> |"_qs, false},
    };
    for (const AddStep& step : steps) {
        SCOPED_TRACE(step.what);
        SetText(kTranslation, 1000, step.top);
        SetText(kTranslation, 1001, step.bottom);
        Check(kTranslation, 1112)->setChecked(step.topToBottom);
        Check(kTranslation, 1113)->setChecked(step.bottomToTop);
        Click(kTranslation, 1108);
        EXPECT_EQ(page_->Translation().Model().rowCount(), step.rows);
        EXPECT_EQ(page_->Translation().SelectionIndex(), step.selected);
        EXPECT_EQ(CurrentRow(), step.selected);
        EXPECT_EQ(Cell(step.selected, 1) + u'|' + Cell(step.selected, 2), step.arrows);
        if (step.focusesList) {
            EXPECT_EQ(page_->focusWidget(), &page_->Translation().List());
        }
    }
    EXPECT_EQ(Cell(0, 0), u"ж"_qs);
    EXPECT_EQ(Cell(0, 3), u"zh"_qs);
    EXPECT_EQ(Cell(2, 0), QString());

    const auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[kUser1]);
    EXPECT_EQ(std::count(changes.profileChanged.begin(), changes.profileChanged.end(), true), 1);
    const std::vector<core::TranslationPair> expected = {Pair(u"ж", u"zh", 3), Pair(u"ж", u"j", 2), Pair(u"", u"x", 1)};
    EXPECT_EQ(live_.profiles.profiles[kUser1].translation, expected);
}

// ---- Translation tab: Delete ---------------------------------------------------------------

TEST_F(ProfileEditorPageTest, DeleteOfTheLastRowSelectsTheNewLastRow) {
    StartWith(kUser1, {Pair(u"a", u"а", 3), Pair(u"b", u"б", 3), Pair(u"c", u"ц", 1)});
    QTest::keyClick(&page_->Translation().List(), Qt::Key_End);
    Click(kTranslation, 1109);
    EXPECT_EQ(page_->Translation().Model().rowCount(), 2);
    EXPECT_EQ(page_->Translation().SelectionIndex(), 1);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Box(kTranslation, 1000)->text(), u"b"_qs);
    EXPECT_EQ(Box(kTranslation, 1001)->text(), u"б"_qs);
    EXPECT_TRUE(Apply().profileChanged[kUser1]);
    EXPECT_EQ(live_.profiles.profiles[kUser1].translation.size(), 2u);
}

TEST_F(ProfileEditorPageTest, DeleteOfTheOnlyRowEmptiesTheListAndKeepsTheBoxes) {
    StartWith(kUser1, {Pair(u"a", u"а", 3)});
    QTest::keyClick(&page_->Translation().List(), Qt::Key_Home);
    Click(kTranslation, 1109);
    EXPECT_EQ(page_->Translation().Model().rowCount(), 0);
    EXPECT_EQ(page_->Translation().SelectionIndex(), -1);
    EXPECT_EQ(MarkedRows(), 0);
    EXPECT_EQ(Box(kTranslation, 1000)->text(), u"a"_qs);
    EXPECT_EQ(Box(kTranslation, 1001)->text(), u"а"_qs);

    // With nothing selected Delete does nothing and flags nothing more.
    Apply();
    Click(kTranslation, 1109);
    EXPECT_FALSE(Apply().profileChanged[kUser1]);
}

// ---- Translation tab: incremental search ---------------------------------------------------

TEST_F(ProfileEditorPageTest, TypingSelectsTheFirstRowWithTheLongestMatchingPrefix) {
    StartWith(kUser1, {Pair(u"a", u"а", 3), Pair(u"sh", u"ш", 3), Pair(u"s", u"с", 3), Pair(u"zh", u"ж", 3)});
    QLineEdit* top = Box(kTranslation, 1000);
    QLineEdit* bottom = Box(kTranslation, 1001);
    Check(kTranslation, 1112)->setChecked(false);
    bottom->setText(u"typed"_qs);
    top->clear();

    struct Case {
        QLineEdit* box;
        const char* keys;
        int selected;
    };
    const Case cases[] = {
        {top, "s", 1}, // the first pair beginning with s
        {top, "x", 1}, // "sx": the longest matching prefix is still s
        {top, "\b\bz", 3},
        {top, "\bq", 3}, // no key begins with q: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        for (const char* k = c.keys; *k != 0; ++k) {
            if (*k == '\b')
                QTest::keyClick(c.box, Qt::Key_Backspace);
            else
                QTest::keyClicks(c.box, QString(QChar(*k)));
        }
        EXPECT_EQ(page_->Translation().SelectionIndex(), c.selected);
        EXPECT_EQ(CurrentRow(), c.selected);
    }
    // The search selects; it never fills the other box or the check boxes.
    EXPECT_EQ(bottom->text(), u"typed"_qs);
    EXPECT_FALSE(Check(kTranslation, 1112)->isChecked());

    bottom->clear();
    QTest::keyClicks(bottom, QStringLiteral("a"));
    EXPECT_EQ(page_->Translation().SelectionIndex(), 3); // the Cyrillic "а" is not "a": no match
    bottom->setText(u"ш"_qs);
    EXPECT_EQ(page_->Translation().SelectionIndex(), 1);
}

TEST(ProfileListTabSearch, LongestPrefixAgainstAPlainReference) {
    const std::vector<std::u16string> keys = {u"", u"abc", u"ab", u"b", u"abd", u"ab", u"ba"};
    const auto keyOf = [&](std::size_t i) { return std::u16string_view(keys[i]); };
    for (const std::u16string typed : {u"", u"a", u"ab", u"abx", u"abdq", u"bz", u"c", u"abcabc"}) {
        std::optional<std::size_t> expected;
        for (std::size_t n = typed.size(); n >= 1 && !expected; --n) {
            for (std::size_t i = 0; i < keys.size() && !expected; ++i) {
                if (core::MatchesAt(keys[i], 0, std::u16string_view(typed).substr(0, n)))
                    expected = i;
            }
        }
        EXPECT_EQ(ProfileListTab::SearchLongestPrefix(typed, keys.size(), keyOf), expected)
            << std::string(typed.begin(), typed.end());
    }
}

// ---- Translation tab: keys and clicks ------------------------------------------------------

TEST_F(ProfileEditorPageTest, KeysMoveTheSelectionAndTheHighlightTogether) {
    struct Case {
        const char* what;
        int rows;
        int start; // -1: freshly loaded, nothing clicked
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"Up before any click", 5, -1, Qt::Key_Up, -1},
        {"Page Down on row 3 of 5", 5, 2, Qt::Key_PageDown, 4},
        {"Page Down by ten", 30, 3, Qt::Key_PageDown, 13},
        {"Page Up by ten", 30, 25, Qt::Key_PageUp, 15},
        {"Page Up not above the first row", 30, 4, Qt::Key_PageUp, 0},
        {"Home", 30, 17, Qt::Key_Home, 0},
        {"End", 30, 3, Qt::Key_End, 29},
        {"Down", 5, 1, Qt::Key_Down, 2},
        {"Down on the last row", 5, 4, Qt::Key_Down, 4},
        {"Up on the first row", 5, 0, Qt::Key_Up, 0},
        {"another key", 5, 2, Qt::Key_Right, 2},
        {"a key in an empty list", 0, -1, Qt::Key_End, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<core::TranslationPair> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(Pair(u"k" + std::u16string(1, static_cast<char16_t>(u'A' + i)), u"v", 3));
        StartWith(kUser1, rows);
        auto& list = page_->Translation().List();
        if (c.start >= 0)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
        for (int i = 0; i < c.start; ++i)
            QTest::keyClick(&list, Qt::Key_Down);
        ASSERT_EQ(page_->Translation().SelectionIndex(), c.start);
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(page_->Translation().SelectionIndex(), c.expected);
        EXPECT_EQ(MarkedRows(), c.expected < 0 ? 0 : 1);
        if (c.expected >= 0) {
            EXPECT_EQ(CurrentRow(), c.expected);
            EXPECT_EQ(Box(kTranslation, 1000)->text(),
                      QString::fromStdU16String(rows[static_cast<std::size_t>(c.expected)].top));
        }
    }
}

TEST_F(ProfileEditorPageTest, AClickShowsTheRowAndAClickOutsideTheRowsChangesNothing) {
    StartWith(kUser1, {Pair(u"a", u"а", 1), Pair(u"b", u"б", 2)});
    auto& list = page_->Translation().List();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualRect(list.model()->index(1, 3)).center());
    EXPECT_EQ(page_->Translation().SelectionIndex(), 1);
    EXPECT_EQ(Box(kTranslation, 1001)->text(), u"б"_qs);
    EXPECT_FALSE(Check(kTranslation, 1112)->isChecked());
    EXPECT_TRUE(Check(kTranslation, 1113)->isChecked());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
    EXPECT_EQ(page_->Translation().SelectionIndex(), 1);
    EXPECT_EQ(MarkedRows(), 1);
}

// ---- Ignore tab ----------------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, IgnoreTextAddNeedsTextAndUpdatesAnEqualEntry) {
    Choose(kUser1);
    page_->Tabs().setCurrentIndex(kIgnore);
    struct Step {
        QString text;
        bool topToBottom, bottomToTop;
        int rows;
    };
    const Step steps[] = {{u"http://"_qs, true, true, 1},
                          {u""_qs, true, false, 1},
                          {u"http://"_qs, false, true, 1},
                          {u"HTTP://"_qs, true, false, 2}};
    for (const Step& step : steps) {
        SetText(kIgnore, 1116, step.text);
        Check(kIgnore, 1112)->setChecked(step.topToBottom);
        Check(kIgnore, 1113)->setChecked(step.bottomToTop);
        Click(kIgnore, 1108);
        EXPECT_EQ(page_->Ignore().Model().rowCount(), step.rows);
    }
    SetText(kIgnore, 1116, u"h"_qs);
    EXPECT_EQ(page_->Ignore().SelectionIndex(), 0);
    Apply();
    const std::vector<core::IgnoreTextEntry> expected = {{u"http://", 2}, {u"HTTP://", 1}};
    EXPECT_EQ(live_.profiles.profiles[kUser1].ignoreText, expected);
}

TEST_F(ProfileEditorPageTest, AMarkerEditStaysWithItsProfileAndIsApplied) {
    page_->Tabs().setCurrentIndex(kIgnore);
    SetText(kIgnore, 1104, u"<<"_qs);
    Choose(1);
    EXPECT_EQ(Box(kIgnore, 1104)->text(), u"**"_qs);
    Choose(0);
    EXPECT_EQ(Box(kIgnore, 1104)->text(), u"<<"_qs);

    const auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[0]); // a marker edit alone is kept at Apply
    EXPECT_FALSE(changes.profileChanged[1]);
    EXPECT_EQ(live_.profiles.profiles[0].markers[core::BeginTop], u"<<");
    EXPECT_EQ(live_.profiles.profiles[1].markers, core::BuiltinProfile(1).markers);
}

TEST_F(ProfileEditorPageTest, AMarkerEditIsNotUndoneByAResetOfAnotherPartNorMissedByExport) {
    TempDir dir;
    page_->Tabs().setCurrentIndex(kIgnore);
    SetText(kIgnore, 1107, u"]]"_qs);
    page_->Tabs().setCurrentIndex(kReset);
    Check(kReset, 1126)->setChecked(true);
    Click(kReset, 1130);
    EXPECT_EQ(Box(kIgnore, 1107)->text(), u"]]"_qs);

    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "p.ini").string()));
    ModalAnswerer answers;
    Click(kExportImport, 1135);
    const std::string bytes = ReadBytes(dir / "p.ini");
    EXPECT_NE(storage::UnitsFromUtf16Le(bytes).find(u"EndBottom=]]\r\n"), std::u16string::npos);
}

// Markers set as a whole, as an input method, an accessibility tool or a hot key over the
// accessibility bus does, are the markers Export writes, Copy Profile copies and Apply
// publishes: what the boxes show.
TEST_F(ProfileEditorPageTest, ExportAndCopyTakeTheMarkersTheBoxesShow) {
    TempDir dir;
    page_->Tabs().setCurrentIndex(kIgnore);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Box(kIgnore, 1104));
    ASSERT_NE(box, nullptr);
    box->setText(QAccessible::Value, u"[["_qs);
    ASSERT_EQ(Box(kIgnore, 1104)->text(), u"[["_qs);

    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "p.ini").string()));
    {
        ModalAnswerer answers;
        Click(kExportImport, 1135);
    }
    EXPECT_NE(storage::UnitsFromUtf16Le(ReadBytes(dir / "p.ini")).find(u"BeginTop=[[\r\n"), std::u16string::npos);

    page_->Tabs().setCurrentIndex(kCopy);
    Control<QComboBox>(TabPage(kCopy), 1123)->setCurrentIndex(kUser1);
    Click(kCopy, 1124);
    const auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[0]);
    EXPECT_TRUE(changes.profileChanged[kUser1]);
    EXPECT_EQ(live_.profiles.profiles[0].markers[core::BeginTop], u"[[");
    EXPECT_EQ(live_.profiles.profiles[kUser1].markers[core::BeginTop], u"[[");
}

// ---- Apply, OK and Cancel ------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, CancelLeavesTheLiveProfilesAsTheyWere) {
    const std::array<core::Profile, core::kProfileSlotCount> before = live_.profiles.profiles;
    QTest::keyClick(&page_->Translation().List(), Qt::Key_Home);
    Check(kTranslation, 1113)->setChecked(false);
    Click(kTranslation, 1108); // the first pair now converts top to bottom only
    page_->Tabs().setCurrentIndex(kName);
    SetText(kName, 1096, u"Renamed"_qs);
    Click(kName, 1097);
    ASSERT_EQ(Cell(0, 2), QString());

    ClickDialog(kCancelId);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(live_.profiles.profiles, before);
    EXPECT_EQ(live_.storage.profileNames[0], "Standard");
    EXPECT_EQ(live_.changes, storage::SettingsChanges{});

    // Shown again, the page holds the live state, and an Apply publishes nothing.
    dialog_->show();
    EXPECT_EQ(Cell(0, 2), u" <- "_qs);
    EXPECT_EQ(page_->ProfileBox().itemText(0), u"Standard"_qs);
    EXPECT_EQ(Apply(), storage::SettingsChanges{});
    EXPECT_EQ(live_.profiles.profiles, before);
}

TEST_F(ProfileEditorPageTest, ApplyAndOkPublishExactlyTheEditedSlotsAndAllNames) {
    Choose(kUser1);
    SetText(kTranslation, 1000, u"q"_qs);
    SetText(kTranslation, 1001, u"щ"_qs);
    Check(kTranslation, 1112)->setChecked(true);
    Check(kTranslation, 1113)->setChecked(false);
    Click(kTranslation, 1108);
    auto changes = Apply();
    EXPECT_TRUE(dialog_->isVisible());
    std::array<bool, core::kProfileSlotCount> expected{};
    expected[kUser1] = true;
    EXPECT_EQ(changes.profileChanged, expected);
    EXPECT_EQ(live_.profiles.profiles[kUser1].translation, std::vector{Pair(u"q", u"щ", 1)});

    // A second Apply without edits publishes nothing again.
    EXPECT_EQ(Apply().profileChanged, (std::array<bool, core::kProfileSlotCount>{}));

    Choose(2);
    page_->Tabs().setCurrentIndex(kName);
    SetText(kName, 1096, u"ГОСТ"_qs);
    Click(kName, 1097);
    live_.changes.Clear();
    ClickDialog(kOkId);
    EXPECT_FALSE(dialog_->isVisible());
    expected = {};
    expected[2] = true;
    EXPECT_EQ(live_.changes.profileChanged, expected);
    EXPECT_EQ(live_.storage.profileNames[2], "ГОСТ");
    EXPECT_EQ(live_.storage.profileNames[kUser1], "User1");
    // The edited slot and the tab shown survive hiding and showing.
    dialog_->show();
    EXPECT_EQ(page_->EditedSlot(), 2u);
    EXPECT_EQ(page_->Tabs().currentIndex(), kName);
    EXPECT_EQ(page_->ProfileBox().itemText(2), u"ГОСТ"_qs);
}

// ---- Copy Profile --------------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, CopyProfile) {
    auto copy = [&](int from, int to) {
        page_->Tabs().setCurrentIndex(kCopy);
        Control<QComboBox>(TabPage(kCopy), 1122)->setCurrentIndex(from);
        Control<QComboBox>(TabPage(kCopy), 1123)->setCurrentIndex(to);
        Click(kCopy, 1124);
    };
    live_.profiles.profiles[1].ignoreText = {{u"www", 3}};
    live_.profiles.profiles[1].markers[core::EndTop] = u"!!";
    Reopen();

    copy(3, 3);
    EXPECT_EQ(Apply(), storage::SettingsChanges{});

    copy(1, 5);
    auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[5]);
    EXPECT_EQ(std::count(changes.profileChanged.begin(), changes.profileChanged.end(), true), 1);
    EXPECT_EQ(live_.profiles.profiles[5], live_.profiles.profiles[1]);
    EXPECT_EQ(live_.storage.profileNames[5], "DOS-Win");

    // Onto the edited slot: the list tabs show the copy at once.
    Choose(kUser1);
    copy(1, static_cast<int>(kUser1));
    EXPECT_EQ(page_->Translation().Model().rowCount(), static_cast<int>(core::BuiltinProfile(1).translation.size()));
    EXPECT_EQ(page_->Ignore().Model().rowCount(), 1);
    EXPECT_EQ(Box(kIgnore, 1105)->text(), u"!!"_qs);
    EXPECT_EQ(Control<QLabel>(TabPage(kTranslation), 1100)->text(), u"Translit"_qs);
    EXPECT_TRUE(Apply().profileChanged[kUser1]);
}

// ---- Name ----------------------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, SetTakesAnyStorableNameAndEveryListShowsIt) {
    Choose(2);
    page_->Tabs().setCurrentIndex(kName);
    SetText(kName, 1096, u"<Мой> R&B *?"_qs);
    SetText(kName, 1093, u"Латиница"_qs);
    SetText(kName, 1094, u"R&B"_qs);
    Click(kName, 1097);
    EXPECT_EQ(page_->ProfileBox().itemText(2), u"<Мой> R&B *?"_qs);
    EXPECT_EQ(page_->ProfileBox().currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>(TabPage(kCopy), 1123)->itemText(2), u"<Мой> R&B *?"_qs);
    EXPECT_EQ(Control<QLabel>(TabPage(kTranslation), 1100)->text(), u"Латиница"_qs);
    EXPECT_EQ(Check(kTranslation, 1113)->text(), u"R&&B -> Латиница"_qs); // '&' shown, not a mnemonic
    EXPECT_EQ(page_->Translation().Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), u"R&B"_qs);
    EXPECT_EQ(Box(kTranslation, 1001)->accessibleName(), u"R&B"_qs);

    const auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[2]);
    EXPECT_EQ(live_.storage.profileNames[2], "<Мой> R&B *?");
    EXPECT_EQ(live_.profiles.profiles[2].LangTop, "Латиница");
}

// A name that cannot name a file or a subkey, or that another slot has, would lose a
// profile at the next save: Set refuses it, says why and changes nothing.
TEST_F(ProfileEditorPageTest, SetRefusesANameThatWouldLoseAProfile) {
    const std::string otherName = live_.storage.profileNames[3];
    const struct {
        QString name;
        const char* expectedText;
    } cases[] = {
        {QString(), "This name cannot be stored."},
        {u"."_qs, "This name cannot be stored."},
        {u".."_qs, "This name cannot be stored."},
        {u"a/b"_qs, "This name cannot be stored."},
        {u"a\\b"_qs, "This name cannot be stored."},
        {QString(300, u'x'), "This name cannot be stored."},
        {QString::fromStdString(otherName), "Another profile already has this name."},
        {QString::fromStdString(otherName).toLower(), "Another profile already has this name."},
    };
    Choose(2);
    page_->Tabs().setCurrentIndex(kName);
    const QString before = page_->ProfileBox().itemText(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ModalAnswerer answerer;
        SetText(kName, 1096, c.name);
        SetText(kName, 1093, u"Changed"_qs);
        Click(kName, 1097);
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_TRUE(answerer.texts[0].startsWith(QString::fromUtf8(c.expectedText))) << answerer.texts[0].toStdString();
        EXPECT_EQ(page_->ProfileBox().itemText(2), before);
        EXPECT_NE(Control<QLabel>(TabPage(kTranslation), 1100)->text(), u"Changed"_qs);
        EXPECT_EQ(Box(kName, 1096)->text(), c.name); // kept for mending
    }
    // The slot's own name in another letter case is its own, not another's.
    SetText(kName, 1096, before.toUpper());
    Click(kName, 1097);
    EXPECT_EQ(page_->ProfileBox().itemText(2), before.toUpper());

    Apply();
    EXPECT_EQ(live_.storage.profileNames[2], before.toUpper().toStdString());
    EXPECT_EQ(live_.profiles.profiles[2].LangTop, "Changed");
}

TEST_F(ProfileEditorPageTest, ResetOfANameAnotherSlotTookMeanwhileIsRefused) {
    Choose(kUser1);
    page_->Tabs().setCurrentIndex(kName);
    SetText(kName, 1096, u"Mine"_qs);
    Click(kName, 1097);
    Choose(kUser1 + 1);
    SetText(kName, 1096, u"User1"_qs); // free now
    Click(kName, 1097);
    Choose(kUser1);
    page_->Tabs().setCurrentIndex(kReset);
    Check(kReset, 1129)->setChecked(true);
    ModalAnswerer answerer;
    Click(kReset, 1130);
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_EQ(answerer.texts[0], u"Another profile already has this name."_qs);
    EXPECT_EQ(page_->ProfileBox().itemText(kUser1), u"Mine"_qs);
    EXPECT_EQ(page_->ProfileBox().itemText(kUser1 + 1), u"User1"_qs);
}

// ---- Reset ---------------------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, ResetNameOnlyRestoresNameAndLanguagesAndKeepsTheTable) {
    StartWith(kUser1, {Pair(u"q", u"щ", 1)});
    page_->Tabs().setCurrentIndex(kName);
    SetText(kName, 1096, u"Mine"_qs);
    SetText(kName, 1093, u"Top"_qs);
    Click(kName, 1097);
    page_->Tabs().setCurrentIndex(kReset);
    Check(kReset, 1129)->setChecked(true);
    Click(kReset, 1130);

    EXPECT_EQ(page_->ProfileBox().itemText(kUser1), u"User1"_qs);
    EXPECT_EQ(Box(kName, 1096)->text(), u"User1"_qs);
    EXPECT_EQ(Control<QComboBox>(TabPage(kCopy), 1122)->itemText(kUser1), u"User1"_qs);
    EXPECT_TRUE(Check(kReset, 1129)->isChecked()); // the boxes keep their states
    Apply();
    EXPECT_EQ(live_.storage.profileNames[kUser1], "User1");
    EXPECT_EQ(live_.profiles.profiles[kUser1].LangTop, "LangTop");
    EXPECT_EQ(live_.profiles.profiles[kUser1].translation, std::vector{Pair(u"q", u"щ", 1)});
}

TEST_F(ProfileEditorPageTest, ResetOfEachPartAndOfNothing) {
    core::Profile& edited = live_.profiles.profiles[0];
    edited.translation = {Pair(u"x", u"y", 3)};
    edited.LangTop = "A";
    edited.markers = {};
    edited.ignoreText = {{u"t", 3}};
    Reopen();
    page_->Tabs().setCurrentIndex(kReset);
    Click(kReset, 1130);
    EXPECT_EQ(Apply(), storage::SettingsChanges{});
    EXPECT_EQ(live_.profiles.profiles[0].translation.size(), 1u);

    Check(kReset, 1126)->setChecked(true);
    Check(kReset, 1127)->setChecked(true);
    Check(kReset, 1128)->setChecked(true);
    Click(kReset, 1130);
    EXPECT_TRUE(Apply().profileChanged[0]);
    const core::Profile& reset = live_.profiles.profiles[0];
    EXPECT_EQ(reset.translation, core::BuiltinProfile(0).translation);
    EXPECT_EQ(reset.markers, core::BuiltinProfile(0).markers);
    EXPECT_TRUE(reset.ignoreText.empty());
    EXPECT_EQ(reset.LangTop, "A");
}

// ---- Export/Import -------------------------------------------------------------------------

TEST_F(ProfileEditorPageTest, ImportOfATranslationSectionAloneResetsTheOtherParts) {
    TempDir dir;
    dir.Write("only.ini", "\xFF\xFE" + storage::Utf16LeBytes(std::u16string(u"[Translation]\r\nq -> щ\r\nw <- в\r\n")));
    StartWith(kUser1, {Pair(u"a", u"b", 3)});
    live_.profiles.profiles[kUser1].LangTop = "Mine";
    Reopen();
    Choose(kUser1);
    page_->Tabs().setCurrentIndex(kIgnore);
    SetText(kIgnore, 1104, u"<<"_qs);

    ModalAnswerer answers;
    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "only").string())); // ".ini" is appended
    Click(kExportImport, 1136);
    EXPECT_EQ(answers.texts, QStringList{u"Done"_qs});
    EXPECT_EQ(answers.captions, QStringList{u"Zelvano"_qs});
    EXPECT_EQ(page_->Translation().Model().rowCount(), 2);
    EXPECT_EQ(Cell(0, 3), u"щ"_qs);
    EXPECT_EQ(Box(kIgnore, 1104)->text(), u"**"_qs);
    EXPECT_EQ(Control<QLabel>(TabPage(kTranslation), 1100)->text(), u"LangTop"_qs);

    const auto changes = Apply();
    EXPECT_TRUE(changes.profileChanged[kUser1]);
    const core::Profile& imported = live_.profiles.profiles[kUser1];
    EXPECT_EQ(imported.translation, (std::vector{Pair(u"q", u"щ", 1), Pair(u"w", u"в", 2)}));
    EXPECT_EQ(imported.markers, core::BuiltinProfile(kUser1).markers);
    EXPECT_EQ(imported.LangTop, "LangTop");
}

TEST_F(ProfileEditorPageTest, FailedImportAndExportSaySoAndChangeNothing) {
    TempDir dir;
    ModalAnswerer answers;
    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "missing.ini").string()));
    Click(kExportImport, 1136);
    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "no-such-folder" / "p.ini").string()));
    Click(kExportImport, 1135);
    EXPECT_EQ(answers.texts, (QStringList{u"Cannot import"_qs, u"Cannot export"_qs}));
    EXPECT_EQ(answers.captions, (QStringList{u"Error"_qs, u"Error"_qs}));
    EXPECT_EQ(Apply(), storage::SettingsChanges{});
    EXPECT_EQ(live_.profiles.profiles[0], core::BuiltinProfile(0));
}

TEST_F(ProfileEditorPageTest, ExportWithAndWithoutUnicode) {
    TempDir dir;
    qputenv("ZELVANO_CODEPAGE", "CP1251");
    StartWith(kUser1, {Pair(u"q", u"щ", 1)});
    ModalAnswerer answers;
    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "u.ini").string()));
    Click(kExportImport, 1135);
    Check(kExportImport, 1132)->setChecked(false);
    Box(kExportImport, 1134)->setText(QString::fromStdString((dir / "ansi").string()));
    Click(kExportImport, 1135);
    qunsetenv("ZELVANO_CODEPAGE");

    EXPECT_EQ(answers.texts, (QStringList{u"Done"_qs, u"Done"_qs}));
    const std::u16string text = storage::FormatProfileText(live_.profiles.profiles[kUser1]);
    EXPECT_EQ(ReadBytes(dir / "u.ini"), "\xFF\xFE" + storage::Utf16LeBytes(text));
    const std::string ansi = ReadBytes(dir / "ansi"); // no extension is added
    ASSERT_FALSE(ansi.empty());
    EXPECT_NE(ansi.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(ansi.find("q -> \xF9\r\n"), std::string::npos); // щ in CP1251
    EXPECT_EQ(ansi.size(), text.size());
}

TEST_F(ProfileEditorPageTest, BrowseSetsTheKeptPathThatTheTextsStepRestores) {
    page_->Tabs().setCurrentIndex(kExportImport);
    ModalAnswerer answers;
    answers.fileToChoose = QStringLiteral("/tmp/chosen-profile.ini");
    Click(kExportImport, 1018);
    EXPECT_EQ(answers.fileDialogFilters, (QStringList{u"Profile (*.ini*)"_qs, u"All Files (*.*)"_qs}));
    EXPECT_EQ(answers.fileDialogSuffix, u"ini"_qs);
    EXPECT_EQ(Box(kExportImport, 1134)->text(), u"/tmp/chosen-profile.ini"_qs);

    answers.fileToChoose.clear();
    Click(kExportImport, 1018); // cancelled: nothing changes
    EXPECT_EQ(page_->ExportImport().KeptPath(), u"/tmp/chosen-profile.ini"_qs);

    Box(kExportImport, 1134)->setText(u"/typed/but/unused"_qs);
    live_.interfaceLanguage = storage::kLanguageRussian;
    dialog_->Relocalize();
    EXPECT_EQ(Box(kExportImport, 1134)->text(), u"/tmp/chosen-profile.ini"_qs);
}

TEST_F(ProfileEditorPageTest, BrowseOpensInTheStandardsFolderUntilAPathIsKept) {
    const QTemporaryDir standards;
    ASSERT_TRUE(standards.isValid());
    QFile index(standards.filePath(u"index.txt"_qs));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    qputenv("ZELVANO_STANDARDS", standards.path().toLocal8Bit());
    page_->Tabs().setCurrentIndex(kExportImport);
    ModalAnswerer answers;
    Click(kExportImport, 1018);
    EXPECT_EQ(answers.fileDialogFolder, standards.path());
    ASSERT_FALSE(answers.fileDialogPlaces.isEmpty());
    EXPECT_EQ(answers.fileDialogPlaces.constFirst(), QUrl::fromLocalFile(standards.path()));

    // Once a file was chosen elsewhere, the chooser opens beside it; the standards stay offered.
    answers.fileToChoose = QStringLiteral("/tmp/chosen-profile.ini");
    Click(kExportImport, 1018);
    answers.fileToChoose.clear();
    Click(kExportImport, 1018);
    EXPECT_EQ(answers.fileDialogFolder, u"/tmp"_qs);
    EXPECT_EQ(answers.fileDialogPlaces.constFirst(), QUrl::fromLocalFile(standards.path()));
    qunsetenv("ZELVANO_STANDARDS");
}

// ---- Texts and accessibility ---------------------------------------------------------------

TEST_F(ProfileEditorPageTest, ALanguageChangeRetextsEveryTabAndKeepsTheSelections) {
    Choose(3);
    page_->Tabs().setCurrentIndex(kReset);
    live_.interfaceLanguage = storage::kLanguageRussian;
    dialog_->Relocalize();
    EXPECT_EQ(page_->ProfileBox().currentIndex(), 3);
    EXPECT_EQ(page_->Tabs().currentIndex(), kReset);
    EXPECT_NE(page_->Tabs().tabText(kTranslation), u"Translation"_qs);
    EXPECT_NE(Control<QPushButton>(TabPage(kReset), 1130)->text(), u"Reset"_qs);
    // Language names are the profile's, whatever the interface language.
    EXPECT_EQ(Control<QLabel>(TabPage(kTranslation), 1100)->text(), u"Symbols"_qs);
    EXPECT_EQ(page_->Translation().Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u" -> "_qs);
    EXPECT_EQ(page_->ProfileBox().itemText(0), u"Standard"_qs);
}

TEST_F(ProfileEditorPageTest, EveryControlHasAnIdAndAnAccessibleName) {
    int controls = 0;
    for (QWidget* widget : page_->findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                 qobject_cast<QTabWidget*>(widget);
        if (!interactive || !ControlId(widget))
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << "control " << *ControlId(widget) << " " << widget->metaObject()->className();
    }
    // 1006, 1098; Translation 7; Ignore 10; Export/Import 5; Copy Profile 3; Name 4; Reset 5.
    EXPECT_EQ(controls, 2 + 7 + 10 + 5 + 3 + 4 + 5);
}

} // namespace
} // namespace zelvano::ui
