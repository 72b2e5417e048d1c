#pragma once
// The undo journal of the last file translation: what the run renamed, and for each file it
// rewrote the original content, so that Undo can put every name and byte back.
//
// The journal is a folder (0700) holding a list of the changes in the order they were made
// and one kept original per rewrite. A file rewritten through a replacement keeps its
// original as a hard link to the replaced content where the journal is on the same file
// system (costing no copy), else as a copy; a tag written in place keeps its old bytes.
// Undo works through the list backwards, and first checks every item: when anything was
// changed, moved or removed since the run, it changes nothing and says what.

#include "zelvano/files/file_translation.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

    // Prepares the journal of a new run. The last run's journal stays until this run makes
    // its first change. A reason when no journal can be kept (the run should then not start).
    std::optional<std::string> Begin();
    // Keeps what `change` is about to replace; `fd` is the file open for a rewrite. A reason
    // when it cannot be kept: the change must then not be made.
    std::optional<std::string> BeforeChange(const FileChange& change, int fd);
    // Notes the state the change left, which Undo expects to find.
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
    };
    // Puts the last run's names and bytes back, newest change first. Refuses, changing
    // nothing, when an item differs from what the run left. The journal is dropped after a
    // complete undo.
    UndoOutcome Undo();

    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
    };
    struct Record {
        char kind = 0;           // 'R' rename, 'F' file replaced, 'T' bytes written in place
        std::string path;        // the item's path before the change
        std::string newPath;     // for a rename
        std::string kept;        // the kept original's name in the journal
        std::int64_t offset = 0; // for 'T': where the kept bytes go
        Identity after;          // what the change left
    };

private:
    std::vector<Record> ReadRecords() const;
    bool WriteRecords(const std::vector<Record>& records) const;
    void DropPending();
    // Drops the last run's journal and opens this run's.
    std::optional<std::string> Start();

    std::filesystem::path folder_;
    std::string folderPrefix_; // the folder's real path and a slash: never translated
    std::string givenPrefix_;  // the folder's path as given, made absolute, and a slash
    std::ofstream list_;
    std::size_t kept_ = 0;
    bool active_ = false;  // between Begin and End
    bool started_ = false; // this run's journal replaced the last one
    // The change kept by BeforeChange and not yet noted by AfterChange.
    std::optional<Record> pending_;
    Identity pendingOriginal_;
    std::string pendingTail_; // the bytes a tag written in place replaces
};

} // namespace zelvano::files
