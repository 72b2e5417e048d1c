// SPDX-License-Identifier: GPL-3.0-or-later
// The service both front ends run a translation through: the journal is kept for a real run
// only, a change the caller leaves alone is never listed, a run the journal refuses touches
// nothing, and the prefix and suffix are checked once for both.

#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/translation_service.h"

#include <gtest/gtest.h>

#include <set>

namespace zelvano::files::testing {
namespace {

FileTranslationRequest NamesAndContents(const TempTree& tree) {
    FileTranslationRequest request;
    request.path = tree.Path("music");
    request.allFiles = request.name = request.entry = true;
    return request;
}

TEST(TranslationService, ARunTheJournalRefusesTouchesNothing) {
    TempTree tree;
    TempTree state;
    tree.Write("music/dom.txt", "mat");
    const auto before = tree.Snapshot();
    UndoJournal holder(state.Root() / "undo");
    ASSERT_FALSE(holder.Begin());
    UndoJournal journal(state.Root() / "undo");
    FileTranslationRequest request = NamesAndContents(tree);
    std::size_t heard = 0;
    FileTranslationRun run;
    run.onChange = [&](const FileChange&) { ++heard; };
    run.onItem = [&](const std::string&) { ++heard; };
    const TranslationOutcome outcome = TranslateFiles(request, TestSettings(), &journal, run);
    ASSERT_TRUE(outcome.journalProblem);
    EXPECT_NE(outcome.journalProblem->find("another translation is running"), std::string::npos)
        << *outcome.journalProblem;
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(heard, 0u) << "the run did not start";
    EXPECT_EQ(tree.Snapshot(), before);
    holder.End();
    EXPECT_FALSE(TranslateFiles(request, TestSettings(), &journal, run).journalProblem)
        << "the journal is free once the other run ends";
}

TEST(TranslationService, TheJournalKeepsARealRunOnly) {
    struct Case {
        const char* name;
        bool dryRun;
        bool withJournal;
        bool undoable;
    };
    for (const Case c : {Case{"real run", false, true, true}, Case{"dry run", true, true, false},
                         Case{"no journal", false, false, false}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TempTree state;
        tree.Write("music/dom.txt", "mat");
        const auto before = tree.Snapshot();
        UndoJournal journal(state.Root() / "undo");
        FileTranslationRequest request = NamesAndContents(tree);
        FileTranslationRun run;
        run.dryRun = c.dryRun;
        std::vector<FileChange> changes;
        run.onChange = [&](const FileChange& change) { changes.push_back(change); };
        const TranslationOutcome outcome = TranslateFiles(request, TestSettings(), c.withJournal ? &journal : nullptr, run);
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(outcome.changes, 2u);
        EXPECT_EQ(changes.size(), 2u) << "the caller hears of every change";
        const UndoJournal::Summary summary = journal.Describe();
        EXPECT_EQ(summary.exists, c.undoable);
        if (c.undoable) {
            EXPECT_EQ(summary.changes, 2u);
            EXPECT_TRUE(journal.Undo().undone);
            EXPECT_EQ(tree.Snapshot(), before);
        }
    }
}

// A change the caller leaves alone (as a run after a preview does with one the preview did not
// list) is neither made nor listed: undo puts back the others and finds nothing amiss.
TEST(TranslationService, AChangeTheCallerLeavesAloneIsNotListed) {
    TempTree tree;
    TempTree state;
    tree.Write("music/dom.txt", "mat");
    tree.Write("music/tom.txt", "shtat");
    const auto before = tree.Snapshot();
    UndoJournal journal(state.Root() / "undo");
    FileTranslationRequest request = NamesAndContents(tree);
    FileTranslationRun run;
    std::set<std::string> failed;
    run.beforeChange = [](const FileChange& change, ChangeSite&) -> std::optional<std::string> {
        if (change.kind == FileChangeKind::Rename && change.path.ends_with("/tom.txt"))
            return std::string("left alone");
        return std::nullopt;
    };
    run.onFailure = [&](const FileFailure& failure) { failed.insert(failure.path + ": " + failure.reason); };
    const TranslationOutcome outcome = TranslateFiles(request, TestSettings(), &journal, run);
    EXPECT_EQ(outcome.changes, 3u);
    EXPECT_EQ(failed, std::set<std::string>{tree.Path("music/tom.txt") + ": left alone"});
    EXPECT_TRUE(tree.Exists("music/tom.txt"));
    EXPECT_EQ(journal.Describe().changes, 3u);
    const UndoJournal::UndoOutcome undo = journal.Undo();
    EXPECT_EQ(EndOf(undo), UndoEnd::Undone);
    EXPECT_EQ(undo.restored, 3u);
    EXPECT_EQ(tree.Snapshot(), before);
}

TEST(TranslationService, AffixesAreCheckedOnce) {
    struct Case {
        std::string text;
        const char* problem; // empty: accepted
    };
    const std::string cyrillic30 = [] {
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "д"; // two bytes, one character
        return text;
    }();
    const Case cases[] = {
        {"", ""},
        {cyrillic30, ""},
        {cyrillic30 + "x", "--prefix is longer than 30 characters"},
        {std::string(31, 'a'), "--prefix is longer than 30 characters"},
        {"a/b", "--prefix must not contain '/'"},
        {"\xD0", "--prefix is not valid UTF-8"},
        {"\xC0\xAF", "--prefix is not valid UTF-8"}, // an overlong '/'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AffixProblem("--prefix", c.text).value_or(""), c.problem);
    }
}

TEST(TranslationService, UndoEndsAreToldApartByWhatWasPutBack) {
    struct Case {
        UndoJournal::UndoOutcome outcome;
        UndoEnd end;
    };
    const Case cases[] = {
        {{true, 4, {}}, UndoEnd::Undone},
        {{true, 0, {}}, UndoEnd::Undone},
        {{false, 0, {}}, UndoEnd::NothingToUndo},
        {{false, 0, {"a: changed"}}, UndoEnd::NothingChanged},
        {{false, 2, {"a: cannot write"}}, UndoEnd::Stopped},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EndOf(c.outcome), c.end) << c.outcome.restored;
}

} // namespace
} // namespace zelvano::files::testing
