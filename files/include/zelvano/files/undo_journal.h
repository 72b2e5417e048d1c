// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo journal of the last file translation: what the run renamed, and for each file it
// rewrote the original content, so that Undo can put every name and byte back.
//
// The journal is a folder (0700) holding a list of the changes in the order they were made
// and one kept original per rewrite. Each change is listed, with the state it will leave,
// before it is made, and the list is on the disk before the change is, so a run that dies
// at any point (power cut included) leaves a list that covers everything it did; a change
// that then could not be made is struck off the list. A file rewritten through a
// replacement keeps its original in the journal: the replacement is exchanged with it there
// (costing no copy) where the journal is on the same file system, else the original is
// copied first; a tag written in place keeps its old bytes.
//
// One run at a time: a run holds a lock on the journal from Begin to End, and a second run
// (another window, or the command line) is refused until the first ends, so that no run
// ever drops the originals another run still needs. Undo takes the same lock.
//
// Undo trusts nothing it did not write: the folder, the list and the kept files must be the
// user's, open to no one else's writing, and reached without following links; every field
// of every record is checked before anything is put back. It works through the list
// backwards, and first checks every item: when anything was changed, moved or removed
// since the run, it changes nothing and says what. Items are reached one folder at a time
// from open folders, so paths of any length are put back, and its cost grows with the
// number of changes as the run's did.

#include "zelvano/files/file_translation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zelvano::files {

class UndoJournal {
public:
    // $XDG_STATE_HOME/zelvano/undo, or $HOME/.local/state/zelvano/undo.
    static std::filesystem::path DefaultFolder();

    explicit UndoJournal(std::filesystem::path folder);
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // Prepares the journal of a new run and locks it until End. The last run's journal stays
    // until this run makes its first change. A reason when no journal can be kept, or
    // another run holds it (the run should then not start).
    std::optional<std::string> Begin();
    // Whether the last Begin or Undo was refused because another run holds the journal: the
    // one refusal a user meets in daily use, which the windows tell in their own words.
    bool HeldByAnotherRun() const { return heldByAnotherRun_; }
    // Lists `change` and keeps what it is about to replace, or tells in `site` where the
    // replaced content is to be kept. A reason when it cannot be kept: the change must then
    // not be made. A change not followed by AfterChange counts as not made.
    std::optional<std::string> BeforeChange(const FileChange& change, ChangeSite& site);
    // The change listed last was made.
    void AfterChange(const FileChange& change);
    // Closes the journal of the run.
    void End();

    struct Summary {
        bool exists = false;
        std::size_t changes = 0;
        std::uintmax_t bytes = 0; // disk space the kept originals hold
    };
    Summary Describe() const;

    struct UndoOutcome {
        bool undone = false;
        std::size_t restored = 0;
        std::vector<std::string> problems; // why nothing was undone, or what failed
        bool journalInUse = false;         // refused: another run holds the journal
    };
    // Puts the last run's names and bytes back, newest change first, with the owner, group,
    // permissions and modification time each rewritten file had. Refuses, changing nothing,
    // when an item differs from what the run left, when the journal is not the user's alone
    // or is damaged, or while a run holds it. The journal is dropped after a complete undo.
    UndoOutcome Undo();

    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
    };
    struct Record {
        char kind = 0;             // 'R' rename, 'F' file replaced, 'T' bytes written in place
        std::string path;          // the item's path before the change
        std::string newPath;       // for a rename
        std::string kept;          // the kept original's name in the journal
        std::int64_t offset = 0;   // for 'T': where the kept bytes go
        Identity after;            // what the change left
        bool modifiedKnown = true; // for 'T': the time is only known once the tag is written
        Identity before;           // for 'F' and 'T': the file as it was before the change
        // For 'F' and 'T': the file's owner, group and permission bits before the change.
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint32_t mode = 0;
    };

private:
    std::optional<std::string> OpenFolder(bool create);
    std::optional<std::string> Lock();
    void Unlock();
    void CloseFolder();
    // The records of the list in the open journal folder `folder`, every field checked; a reason when the list cannot
    // be trusted. Nothing and no reason when there is no list. `ended`: the list says its run ended in order.
    std::optional<std::string> ReadRecords(int folder, std::vector<Record>& records, bool* ended = nullptr) const;
    bool WriteRecords(const std::vector<Record>& records) const;
    // Appends a line that strikes off the last listed change, `count` times.
    bool StrikeOff(std::size_t count) const;
    bool Append(const std::string& line);
    void DropPending();
    // Drops the last run's journal and opens this run's.
    std::optional<std::string> Start();
    std::optional<std::string> KeepOriginal(Record& record, ChangeSite& site);

    std::filesystem::path folder_;
    std::string folderPrefix_;  // the folder's real path and a slash: never translated
    std::string givenPrefix_;   // the folder's path as given, made absolute, and a slash
    std::string workingFolder_; // the process's working folder when the run began
    int folderFd_ = -1;
    int lockFd_ = -1;
    int listFd_ = -1;
    int keptFd_ = -1;
    dev_t keptDevice_ = 0;
    std::size_t kept_ = 0;
    bool active_ = false; // between Begin and End
    bool heldByAnotherRun_ = false;
    bool started_ = false; // this run's journal replaced the last one
    bool listBroken_ = false;
    // The change listed by BeforeChange and not yet confirmed by AfterChange.
    std::optional<Record> pending_;
    std::string pendingChangePath_; // its path as the run gave it
    bool pendingKeptByUs_ = false;  // its kept file was written by the journal, not by the change
    std::uintmax_t pendingBytes_ = 0;
    std::string line_;
    // What this object last wrote, and the list file it is in, so that Describe need not read
    // it back while nothing else replaced it.
    Summary written_;
    std::optional<Identity> writtenList_;
    std::thread dropping_; // removes the last run's kept originals
};

} // namespace zelvano::files
