// SPDX-License-Identifier: GPL-3.0-or-later
// The Translate Files dialog on Qt's offscreen platform: enabling rules, the request, the
// outcome messages, the path history and the worker behind it.

#include "file_size_limit.h"
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/file_translation_job.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/path_history.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

namespace zelvano::ui {
namespace {

using files::testing::TempTree;
using Dialog = TranslateFilesDialog;
using namespace Qt::Literals::StringLiterals;

constexpr const char* kHistoryKey = "Software\\Orlaso\\Zelvano\\Path";

storage::PersistentState TestState() {
    storage::PersistentState state = storage::DefaultState();
    state.profiles = files::testing::TestProfileSet();
    state.storage.profileNames[0] = "Test";
    return state;
}

std::unique_ptr<platform::RegistryStore> OpenStore(const TempTree& tree) {
    return std::move(
        platform::RegistryStore::Open(tree.Root() / "registry.db", platform::RegistryStore::Mode::ReadWrite).store);
}

template <typename T> T* Control(const QWidget& dialog, int id) {
    for (T* widget : dialog.findChildren<T*>()) {
        if (ControlId(widget) == id)
            return widget;
    }
    return nullptr;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = OpenStore(data_);
        journal_ = std::make_unique<files::UndoJournal>(data_.Root() / "undo");
        Create();
    }
    void Create() {
        dialog_.reset();
        dialog_ = std::make_unique<Dialog>(state_, registry_.get(), journal_.get());
        dialog_->SetLegacyCodePage("CP1251");
    }
    QCheckBox* Box(int id) const { return Control<QCheckBox>(*dialog_, id); }
    QComboBox* PathBox() const { return Control<QComboBox>(*dialog_, Dialog::kPathBox); }
    void SetPath(const std::string& path) const { PathBox()->setEditText(QString::fromStdString(path)); }
    // Clicks a button and waits for the run it started.
    void RunBy(int buttonId) const {
        QTest::mouseClick(Control<QPushButton>(*dialog_, buttonId), Qt::LeftButton);
        WaitForRun();
    }
    void WaitForRun() const {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->Job().Running(); }, 20000));
        QApplication::processEvents();
    }
    QString MessageText() const { return dialog_->Message() ? dialog_->Message()->text() : QString(); }
    QStringList PathItems() const {
        QStringList items;
        for (int i = 0; i < PathBox()->count(); ++i)
            items << PathBox()->itemText(i);
        return items;
    }

    storage::PersistentState state_ = TestState();
    TempTree data_;
    TempTree tree_;
    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<files::UndoJournal> journal_;
    std::unique_ptr<Dialog> dialog_;
};

constexpr int kFolderBoxes[] = {Dialog::kSelectedFolder, Dialog::kAllFiles, Dialog::kAllFolders,
                                Dialog::kAllSubFolders};
constexpr int kFileBoxes[] = {Dialog::kName, Dialog::kEntry, Dialog::kMp3TagV1, Dialog::kMp3TagV2};

TEST_F(DialogTest, EnablingFollowsThePathAndAllFiles) {
    tree_.Write("folder/file.txt", "dom");
    struct Case {
        std::string path;
        bool allFiles;
        bool folderBoxes;
        bool fileBoxes;
        bool others;
    };
    const Case cases[] = {
        {"", false, false, false, false},
        {tree_.Path("missing"), true, false, false, false},
        {tree_.Path("folder"), false, true, false, true},
        {tree_.Path("folder"), true, true, true, true},
        {tree_.Path("folder/file.txt"), false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.allFiles ? " with All Files" : ""));
        Box(Dialog::kAllFiles)->setChecked(c.allFiles);
        SetPath(c.path);
        for (int id : kFolderBoxes)
            EXPECT_EQ(Box(id)->isEnabled(), c.folderBoxes) << id;
        for (int id : kFileBoxes)
            EXPECT_EQ(Box(id)->isEnabled(), c.fileBoxes) << id;
        EXPECT_EQ(Box(Dialog::kUseIgnore)->isEnabled(), c.others);
        EXPECT_EQ(Control<QLineEdit>(*dialog_, Dialog::kPrefix)->isEnabled(), c.others);
        EXPECT_EQ(Control<QComboBox>(*dialog_, Dialog::kProfileBox)->isEnabled(), c.others);
        EXPECT_EQ(Control<QComboBox>(*dialog_, Dialog::kDirectionBox)->isEnabled(), c.others);
        EXPECT_TRUE(Control<QPushButton>(*dialog_, Dialog::kTranslate)->isEnabled());
    }
    // Clicking All Files on a folder switches the file boxes; disabling keeps their state.
    SetPath(tree_.Path("folder"));
    Box(Dialog::kName)->setChecked(true);
    Box(Dialog::kAllFiles)->setChecked(false);
    EXPECT_FALSE(Box(Dialog::kName)->isEnabled());
    EXPECT_TRUE(Box(Dialog::kName)->isChecked());
    Box(Dialog::kAllFiles)->setChecked(true);
    EXPECT_TRUE(Box(Dialog::kName)->isEnabled());
}

TEST_F(DialogTest, FreshDialogHasEmptyHistoryAndLimitsItsBoxes) {
    EXPECT_TRUE(PathItems().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(*dialog_, Dialog::kPrefix)->maxLength(), 30);
    EXPECT_EQ(Control<QLineEdit>(*dialog_, Dialog::kSuffix)->maxLength(), 30);
    auto* direction = Control<QComboBox>(*dialog_, Dialog::kDirectionBox);
    ASSERT_EQ(direction->count(), 2);
    EXPECT_EQ(direction->itemText(0), QStringLiteral("Latin -> Cyrillic"));
    EXPECT_EQ(direction->itemText(1), QStringLiteral("Cyrillic -> Latin"));
    EXPECT_EQ(Control<QComboBox>(*dialog_, Dialog::kProfileBox)->count(), 10);
    EXPECT_FALSE(Box(Dialog::kMp3TagV2)->isHidden());
}

TEST_F(DialogTest, RequestIsFilledFromTheControls) {
    tree_.Write("dom.txt", "dom");
    SetPath(tree_.Path("dom.txt"));
    Box(Dialog::kName)->setChecked(true);
    Box(Dialog::kEntry)->setChecked(true);
    Box(Dialog::kUseIgnore)->setChecked(true);
    Control<QComboBox>(*dialog_, Dialog::kDirectionBox)->setCurrentIndex(1);
    QTest::keyClicks(Control<QLineEdit>(*dialog_, Dialog::kPrefix), "x_");
    QTest::keyClicks(Control<QLineEdit>(*dialog_, Dialog::kSuffix), "_y");
    dialog_->Translate();
    WaitForRun();
    const auto& request = dialog_->Request();
    EXPECT_EQ(request.path, tree_.Path("dom.txt"));
    EXPECT_TRUE(request.name && request.entry && request.applyIgnore);
    EXPECT_FALSE(request.mp3TagV1 || request.mp3TagV2 || request.allFiles);
    EXPECT_EQ(request.direction, core::Direction::BottomToTop);
    EXPECT_EQ(request.prefix, "x_");
    EXPECT_EQ(request.suffix, "_y");
    // Bottom to top turns nothing Latin; the prefix and suffix still give a new name.
    EXPECT_TRUE(tree_.Exists("x_dom_y.txt"));
    EXPECT_TRUE(MessageText().startsWith(QStringLiteral("Done")));
}

TEST_F(DialogTest, EmptyPathOrNoFolderOptionCannotTranslate) {
    tree_.MakeFolder("folder");
    for (const std::string& path : {std::string(), tree_.Path("folder")}) {
        SetPath(path);
        RunBy(Dialog::kTranslate);
        EXPECT_EQ(MessageText(), QStringLiteral("Cannot translate"));
        EXPECT_EQ(dialog_->Message()->icon(), QMessageBox::Warning);
        EXPECT_TRUE(dialog_->History().Entries().empty());
    }
}

TEST_F(DialogTest, NameOnAFolderWithoutAllFilesRenamesNoFile) {
    tree_.Write("folder/dom.txt", "dom");
    tree_.MakeFolder("folder/dom");
    SetPath(tree_.Path("folder"));
    Box(Dialog::kAllFiles)->setChecked(true);
    Box(Dialog::kName)->setChecked(true);
    Box(Dialog::kAllFiles)->setChecked(false);
    Box(Dialog::kAllFolders)->setChecked(true);
    RunBy(Dialog::kTranslate);
    EXPECT_TRUE(tree_.Exists("folder/dom.txt"));
    EXPECT_TRUE(tree_.Exists("folder/дом"));
}

TEST_F(DialogTest, ResultListShowsEveryChangeAndFailureWithItsReason) {
    tree_.Write("folder/dom.txt", "mat");
    tree_.Write("folder/дом.txt", "x"); // takes the new name of dom.txt
    tree_.Write("folder/tom.txt", "xyz");
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kName, Dialog::kEntry})
        Box(id)->setChecked(true);
    RunBy(Dialog::kTranslate);
    const QAbstractItemModel* list = Control<QTreeView>(*dialog_, Dialog::kResults)->model();
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row)
        rows << list->index(row, 0).data().toString() + "|" + list->index(row, 1).data().toString();
    rows.sort();
    // Shown from the folder the run was given; the tooltip has the full paths.
    EXPECT_EQ(rows, (QStringList{"Failed|dom.txt: not renamed: 'дом.txt' already exists",
                                 "Rename|tom.txt \u2192 том.txt", "Rewrite|dom.txt"}));
    const QString folder = QString::fromStdString(tree_.Path("folder"));
    QStringList tips;
    for (int row = 0; row < list->rowCount(); ++row)
        tips << list->index(row, 1).data(Qt::ToolTipRole).toString();
    tips.sort();
    EXPECT_EQ(tips, (QStringList{folder + "/dom.txt", folder + "/dom.txt: not renamed: 'дом.txt' already exists",
                                 folder + "/tom.txt \u2192 " + folder + "/том.txt"}));
    EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "Change");
    EXPECT_TRUE(MessageText().contains("2 items changed, 1 failed")) << MessageText().toStdString();
}

// The code page choice: detected for each file by default, the preview naming it; the locale's
// reads as before.
TEST_F(DialogTest, CodePageIsDetectedOrChosenAndShownInThePreview) {
    const char* saved = std::getenv("ZELVANO_CODEPAGE");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("ZELVANO_CODEPAGE", "CP1252", 1); // an English locale's
    dialog_->SetLegacyCodePage({});
    // "Вечером мы долго сидели у окна и говорили о том, что будет завтра. Дождь шумел." in
    // KOI8-R, whose capital Д is the small д of CP1251.
    tree_.Write("folder/a.txt", "\xF7\xC5\xDE\xC5\xD2\xCF\xCD \xCD\xD9 \xC4\xCF\xCC\xC7\xCF \xD3\xC9\xC4\xC5\xCC\xC9 "
                                "\xD5 \xCF\xCB\xCE\xC1 \xC9 \xC7\xCF\xD7\xCF\xD2\xC9\xCC\xC9 \xCF \xD4\xCF\xCD, "
                                "\xDE\xD4\xCF \xC2\xD5\xC4\xC5\xD4 \xDA\xC1\xD7\xD4\xD2\xC1. "
                                "\xE4\xCF\xD6\xC4\xD8 \xDB\xD5\xCD\xC5\xCC.");
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kEntry})
        Box(id)->setChecked(true);
    Control<QComboBox>(*dialog_, Dialog::kDirectionBox)->setCurrentIndex(1);
    QComboBox* codePage = nullptr;
    for (QComboBox* box : dialog_->findChildren<QComboBox*>()) {
        if (box->findData(QStringLiteral("locale")) >= 0)
            codePage = box;
    }
    ASSERT_NE(codePage, nullptr);
    const auto previewRows = [&] {
        RunBy(Dialog::kPreview);
        const QAbstractItemModel* list = Control<QTreeView>(*dialog_, Dialog::kResults)->model();
        QStringList rows;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->index(row, 0).data().toString() + "|" + list->index(row, 1).data().toString();
        return rows;
    };
    EXPECT_EQ(codePage->currentIndex(), 0);
    EXPECT_EQ(previewRows(), QStringList{"Rewrite|a.txt (KOI8-R)"});
    codePage->setCurrentIndex(codePage->findData(QStringLiteral("locale")));
    EXPECT_EQ(previewRows(), QStringList{});
    codePage->setCurrentIndex(codePage->findData(QStringLiteral("CP1251")));
    EXPECT_EQ(previewRows(), QStringList{"Rewrite|a.txt (CP1251)"});

    if (savedValue.empty())
        ::unsetenv("ZELVANO_CODEPAGE");
    else
        ::setenv("ZELVANO_CODEPAGE", savedValue.c_str(), 1);
}

// Another window, or the command line, runs a translation on the same journal.
TEST_F(DialogTest, ARunWhileAnotherRunsIsRefusedWithAMessage) {
    tree_.Write("folder/dom.txt", "mat");
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kName, Dialog::kEntry})
        Box(id)->setChecked(true);
    files::UndoJournal running(data_.Root() / "undo");
    ASSERT_FALSE(running.Begin());
    RunBy(Dialog::kTranslate);
    EXPECT_EQ(MessageText(), "Another translation is running and holds the undo journal; try again when it has ended.");
    EXPECT_EQ(dialog_->Message()->icon(), QMessageBox::Warning);
    EXPECT_EQ(tree_.Read("folder/dom.txt"), "mat");
    EXPECT_FALSE(tree_.Exists("folder/дом.txt"));
    // In the interface language, for a run and for an undo alike.
    state_.interfaceLanguage = storage::kLanguageRussian;
    dialog_->Localize();
    SetPath(tree_.Path("folder")); // a language change empties the path box
    const QString russian = "Идёт другой перевод, и журнал отмены занят им; повторите, когда он закончится.";
    RunBy(Dialog::kTranslate);
    EXPECT_EQ(MessageText(), russian);
    RunBy(Dialog::kUndo);
    EXPECT_TRUE(MessageText().endsWith("\n" + russian)) << MessageText().toStdString();
    EXPECT_EQ(tree_.Read("folder/dom.txt"), "mat");
    running.End();
    RunBy(Dialog::kTranslate);
    EXPECT_EQ(tree_.Read("folder/дом.txt"), "мат");
}

// A cancelled run is not "Done", and it counts the items it looked at: the items it had
// found by then are not the tree's, as the walk stopped too.
TEST_F(DialogTest, ACancelledRunSaysSoAndCountsWhatItLookedAt) {
    for (int i = 0; i < 300; ++i)
        tree_.Write("folder/dom" + std::to_string(i) + ".txt", "dom");
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kEntry})
        Box(id)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(*dialog_, Dialog::kTranslate), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(*dialog_, Dialog::kCancel), Qt::LeftButton); // stops the run
    WaitForRun();
    const FileTranslationJobResult& result = dialog_->Job().Result();
    ASSERT_TRUE(result.cancelled);
    ASSERT_NE(dialog_->Message(), nullptr);
    EXPECT_EQ(dialog_->Message()->windowTitle(), u"Cancelled"_qs);
    const QString text = MessageText();
    EXPECT_FALSE(text.contains(u"Done"_qs)) << text.toStdString();
    EXPECT_TRUE(text.startsWith(u"Cancelled after looking at %1 items.\n"_qs.arg(result.itemsDone)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u" of "_qs)) << "no total the run never knew: " << text.toStdString();
}

// Undo runs on the worker: the window shows that it works and keeps the buttons that
// cannot act meanwhile disabled, then says what was put back.
TEST_F(DialogTest, UndoRunsOnTheWorkerWithTheButtonsDisabled) {
    for (int i = 0; i < 20; ++i)
        tree_.Write("folder/dom" + std::to_string(i) + ".txt", "dom");
    const auto before = tree_.Snapshot();
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kEntry, Dialog::kName})
        Box(id)->setChecked(true);
    RunBy(Dialog::kTranslate);
    ASSERT_NE(tree_.Snapshot(), before);
    auto* undo = Control<QPushButton>(*dialog_, Dialog::kUndo);
    ASSERT_TRUE(undo->isEnabled());

    QTest::mouseClick(undo, Qt::LeftButton);
    // The click returns at once: the undo is the worker's until its end is handled here.
    for (int id : {Dialog::kUndo, Dialog::kTranslate, Dialog::kPreview, Dialog::kCancel})
        EXPECT_FALSE(Control<QPushButton>(*dialog_, id)->isEnabled()) << id;
    auto* progress = Control<QProgressBar>(*dialog_, Dialog::kProgress);
    EXPECT_EQ(progress->maximum(), 0) << "a busy bar while the undo works";
    EXPECT_EQ(progress->format(), u"Undoing 40 changes..."_qs);

    WaitForRun();
    EXPECT_EQ(tree_.Snapshot(), before);
    EXPECT_EQ(MessageText(), u"Undone: 40 changes put back."_qs);
    for (int id : {Dialog::kTranslate, Dialog::kPreview, Dialog::kCancel})
        EXPECT_TRUE(Control<QPushButton>(*dialog_, id)->isEnabled()) << id;
    EXPECT_FALSE(undo->isEnabled()) << "nothing is left to undo";
}

// An undo that stops partway says how many changes it put back, in zelvano-cli's words, not
// that nothing could be undone; the next Undo puts back the rest.
TEST_F(DialogTest, AnUndoThatStopsPartwaySaysWhatItPutBack) {
    // The tag, written back in place, lies past the size limit the undo runs under; the
    // text files are put back by renames, which write nothing.
    constexpr int kTexts = 8;
    for (int i = 0; i < kTexts; ++i)
        tree_.Write("folder/a" + std::to_string(i) + ".txt", "dom");
    std::string song(3 << 20, '\0');
    song += "TAG" + std::string("dom") + std::string(122, '\0');
    tree_.Write("folder/song.mp3", song);
    const auto before = tree_.Snapshot();
    SetPath(tree_.Path("folder"));
    for (int id : {Dialog::kAllFiles, Dialog::kEntry, Dialog::kMp3TagV1})
        Box(id)->setChecked(true);
    RunBy(Dialog::kTranslate);
    // Undo goes newest first and stops at the tag: the changes made after it are put back.
    const std::vector<files::FileChange> changes = dialog_->Job().Result().changes;
    const auto tag = std::find_if(changes.begin(), changes.end(), [](const files::FileChange& change) {
        return change.kind == files::FileChangeKind::TagRewrite;
    });
    ASSERT_NE(tag, changes.end());
    const auto putBack = static_cast<std::size_t>(changes.end() - tag - 1);

    {
        const zelvano::testing::FileSizeLimit limit(1 << 20);
        RunBy(Dialog::kUndo);
    }

    const QString text = MessageText();
    EXPECT_TRUE(text.contains(u"song.mp3: cannot write the old tag back"_qs)) << text.toStdString();
    if (putBack > 0) {
        EXPECT_TRUE(text.startsWith(
            u"Cannot undo the whole last translation; %1 changes put back, then stopped at:\n"_qs.arg(putBack)))
            << text.toStdString();
    } else {
        EXPECT_TRUE(text.startsWith(u"Cannot undo the last translation; nothing was changed:\n"_qs))
            << text.toStdString();
    }
    RunBy(Dialog::kUndo);
    EXPECT_EQ(MessageText(), u"Undone: %1 changes put back."_qs.arg(changes.size() - putBack));
    EXPECT_EQ(tree_.Snapshot(), before);
}

TEST_F(DialogTest, ResultListShowsItemsFromTheRunsFolder) {
    tree_.Write("folder/dom/mat.txt", "");
    tree_.Write("file/tom.txt", "");
    const auto rowsAfterPreview = [this](const std::string& path, std::initializer_list<int> options) {
        SetPath(tree_.Path(path));
        for (int id : options)
            Box(id)->setChecked(true);
        RunBy(Dialog::kPreview);
        const QAbstractItemModel* list = Control<QTreeView>(*dialog_, Dialog::kResults)->model();
        QStringList rows;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->index(row, 1).data().toString();
        rows.sort();
        return rows;
    };
    EXPECT_EQ(
        rowsAfterPreview("folder/", {Dialog::kAllFiles, Dialog::kAllFolders, Dialog::kAllSubFolders, Dialog::kName}),
        (QStringList{"dom \u2192 дом", "dom/mat.txt \u2192 мат.txt"}));
    EXPECT_EQ(rowsAfterPreview("file/tom.txt", {Dialog::kName}), QStringList{"tom.txt \u2192 том.txt"});
}

TEST_F(DialogTest, HistoryKeepsTheLastSixAndIsSavedAtOnce) {
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        paths.push_back(tree_.Path("file" + std::to_string(i)));
        tree_.Write("file" + std::to_string(i), "");
        SetPath(paths.back());
        RunBy(Dialog::kTranslate); // no file option: done, nothing changes
        ASSERT_EQ(MessageText(), QStringLiteral("Done\n0 items changed, 0 failed."));
    }
    QStringList expected;
    for (std::size_t i = 1; i < 7; ++i)
        expected << QString::fromStdString(paths[i]);
    EXPECT_EQ(PathItems(), expected);
    EXPECT_EQ(PathBox()->currentText(), expected.last());

    // Saved before the dialog is destroyed: another reader sees all six, newest first.
    PathHistory reread;
    ASSERT_TRUE(reread.Load(*registry_));
    ASSERT_EQ(reread.Entries().size(), 6u);
    EXPECT_EQ(reread.Entries().front(), paths[6]);
    EXPECT_EQ(reread.Entries().back(), paths[1]);

    // A language change empties the path box and reloads the list from the store, newest
    // first; no entry is lost.
    dialog_->Localize();
    EXPECT_EQ(PathBox()->currentText(), QString());
    ASSERT_EQ(PathItems().size(), 6);
    EXPECT_EQ(PathItems().front().toStdString(), paths[6]);
}

TEST_F(DialogTest, RestartReversesTheOrder) {
    for (const char* name : {"A", "B", "C"}) {
        tree_.Write(name, "");
        SetPath(tree_.Path(name));
        RunBy(Dialog::kTranslate);
    }
    Create(); // saved at destruction, loaded by the new dialog
    EXPECT_EQ(PathItems(),
              (QStringList{QString::fromStdString(tree_.Path("C")), QString::fromStdString(tree_.Path("B")),
                           QString::fromStdString(tree_.Path("A"))}));
}

TEST(PathHistoryTest, AddRules) {
    PathHistory history;
    EXPECT_FALSE(history.Add(""));
    history.Add("/Music/Rock");
    history.Add("/Music");
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/Music/Rock", "/Music"}));
    // The same path in other letter case (Cyrillic too) replaces the old entry at the end.
    history.Add("/Музыка");
    history.Add("/MUSIC/ROCK");
    history.Add("/МУЗЫКА");
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/Music", "/MUSIC/ROCK", "/МУЗЫКА"}));
    // Cut to 255 characters, not bytes.
    const std::string longPath = "/" + std::string(300, 'x');
    EXPECT_EQ(history.Add(longPath)->size(), 255u);
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "ж";
    EXPECT_EQ(*history.Add(cyrillic), CutToCharacters(cyrillic, 255));
    EXPECT_EQ(CutToCharacters(cyrillic, 255).size(), 510u);
}

TEST(PathHistoryTest, LoadTakesSixFromTheEndAndSkipsBadValues) {
    TempTree data;
    auto store = OpenStore(data);
    const auto key = store->CreateKey(platform::RegistryStore::kRoot, kHistoryKey);
    ASSERT_TRUE(key);
    store->SetDword(*key, "EntryCount", 10);
    for (int i = 0; i < 10; ++i)
        store->SetString(*key, "Entry" + std::to_string(i), "/p" + std::to_string(i));
    store->SetString(*key, "Entry3", "");
    store->SetDword(*key, "Entry2", 7);
    store->SetString(*key, "Entry1", std::string(256, 'x'));
    PathHistory history;
    ASSERT_TRUE(history.Load(*store));
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/p5", "/p4", "/p0"}));

    // A missing or mistyped count leaves the list as it was.
    store->SetString(*key, "EntryCount", "6");
    EXPECT_FALSE(history.Load(*store));
    EXPECT_EQ(history.Entries().size(), 3u);
    store->DeleteKeyTree(platform::RegistryStore::kRoot, kHistoryKey);
    EXPECT_FALSE(history.Load(*store));
    EXPECT_EQ(history.Entries().size(), 3u);
}

// The worker behind the dialog.
class JobTest : public ::testing::Test {
protected:
    void MakeTree(int files) {
        for (int i = 0; i < files; ++i)
            tree_.Write("sub/dom" + std::to_string(i) + ".txt", "mat dom shtat " + std::to_string(i));
    }
    files::FileTranslationRequest Request() const {
        files::FileTranslationRequest request;
        request.path = tree_.Root().string();
        request.allFiles = request.allFolders = request.allSubFolders = true;
        request.name = request.entry = true;
        return request;
    }
    FileTranslationJobResult Run(bool dryRun, std::optional<FileTranslationPlan> plan = std::nullopt,
                                 FileTranslationHooks hooks = {}) {
        EXPECT_TRUE(job_.Start(Request(), profiles_, core::ConversionSwitches{}, "CP1251", dryRun, std::move(plan),
                               std::move(hooks)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !job_.Running(); }, 20000));
        QApplication::processEvents();
        return job_.Result();
    }

    TempTree tree_;
    core::ProfileSet profiles_ = files::testing::TestProfileSet();
    FileTranslationJob job_;
};

TEST_F(JobTest, PreviewListsExactlyWhatTheRunThenDoes) {
    MakeTree(20);
    const auto before = tree_.Snapshot();
    const auto preview = Run(true);
    EXPECT_EQ(tree_.Snapshot(), before);
    ASSERT_TRUE(preview.done);
    EXPECT_EQ(preview.changes.size(), 40u); // 20 contents and 20 names; the folder "sub" stays
    const auto run = Run(false, FileTranslationPlan(preview.changes));
    EXPECT_EQ(files::testing::Describe(run.changes, tree_.Root().string()),
              files::testing::Describe(preview.changes, tree_.Root().string()));
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.itemsDone, run.itemsFound);
    EXPECT_EQ(job_.Progress().done, job_.Progress().found);
}

// Entry used to rewrite any file as text. The preview, like the run it plans, leaves MPEG
// audio and a CP1251 file holding a NUL as they are and lists them.
TEST_F(JobTest, PreviewListsBinaryFilesAsNotText) {
    MakeTree(1);
    std::string audio = "\xFF\xFB\x90\x64";
    for (unsigned i = 0; audio.size() < 4096; ++i)
        audio += static_cast<char>(0x20 + (i * 37) % 0xE0);
    tree_.Write("sub/xyz.mp3", audio);
    const std::string nul("mir\0\n\xEC\xE8\xF0", 8);
    tree_.Write("sub/nul.txt", nul);
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "preview" : "run");
        const auto result = Run(dryRun);
        std::map<std::string, std::string> failures;
        for (const auto& failure : result.failures)
            failures[failure.path] = failure.reason;
        EXPECT_EQ(failures, (std::map<std::string, std::string>{
                                {tree_.Path("sub/xyz.mp3"), "not a text file: it is MPEG audio"},
                                {tree_.Path("sub/nul.txt"), "not a text file: a NUL byte at offset 3"},
                            }));
        EXPECT_EQ(tree_.Read("sub/xyz.mp3"), audio);
        EXPECT_EQ(tree_.Read("sub/nul.txt"), nul);
    }
}

TEST_F(JobTest, PlanLeavesUnlistedChangesAlone) {
    MakeTree(2);
    const auto preview = Run(true);
    tree_.Write("sub/mat.txt", "dom"); // appeared after the preview
    const auto run = Run(false, FileTranslationPlan(preview.changes));
    EXPECT_EQ(run.changes.size(), preview.changes.size());
    EXPECT_EQ(tree_.Read("sub/mat.txt"), "dom");
    ASSERT_EQ(run.failures.size(), 2u); // its content and its name
    EXPECT_EQ(run.failures[0].path, tree_.Path("sub/mat.txt"));
}

TEST_F(JobTest, CancelStopsBetweenItemsWithEveryFileWhole) {
    MakeTree(40);
    std::atomic<int> changes = 0;
    FileTranslationHooks hooks;
    hooks.beforeChange = [&](const files::FileChange&, files::ChangeSite&) -> std::optional<std::string> {
        if (++changes == 7)
            job_.Cancel();
        return std::nullopt;
    };
    const auto result = Run(false, std::nullopt, hooks);
    EXPECT_TRUE(result.cancelled);
    EXPECT_LT(result.itemsDone, result.itemsFound);
    EXPECT_LT(result.changes.size(), 20u);
    // Every file holds its old text or the whole new one, under its old or its new name;
    // no temporary file is left.
    const auto snapshot = tree_.Snapshot();
    EXPECT_EQ(snapshot.size(), 41u);
    for (const auto& [path, content] : snapshot) {
        if (content == "/")
            continue;
        EXPECT_TRUE(content.starts_with("mat dom shtat ") || content.starts_with("мат дом штат ")) << path << content;
    }
}

} // namespace
} // namespace zelvano::ui

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test's environment: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
