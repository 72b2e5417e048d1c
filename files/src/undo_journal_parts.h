// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the undo journal its files share: the list's format (undo_list.cpp), the checks
// of what undo trusts (undo_checks.cpp), putting back (undo_restore.cpp), and the recording
// of a run (undo_journal.cpp).

#include "zelvano/files/undo_journal.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zelvano::files::journal {

namespace fs = std::filesystem;

inline constexpr std::string_view kHeader = "zelvano-undo 3";
inline constexpr std::string_view kHeaderStem = "zelvano-undo ";
// Lines after a record: the change listed last was not made; the time its write left. The
// last line of a run that ended in order: its last change is settled either way (an undo
// that stopped partway strikes off what it put back after it).
inline constexpr std::string_view kNotMade = "X";
inline constexpr std::string_view kModified = "M";
inline constexpr std::string_view kEnded = "E";
inline constexpr const char* kListName = "list";
inline constexpr const char* kKeptFolder = "kept";
inline constexpr const char* kLockName = "lock";
inline constexpr std::string_view kDroppedPrefix = "dropped.";
inline constexpr std::size_t kRecordFields = 16;
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// However deep a tree goes, at most this many of its folders are open at once during an undo.
inline constexpr std::size_t kMaxOpenFolders = 32;

// ---- The list

void AppendRecordLine(std::string& out, const UndoJournal::Record& record);

// ---- Checks

// An absolute path of plain names: no empty, "." or ".." part, no NUL.
bool PlainPath(std::string_view path);

std::string_view NameOf(std::string_view path);

std::string_view FolderOf(std::string_view path);

UndoJournal::Identity IdentityOf(const struct stat& st);

std::optional<UndoJournal::Identity> IdentityAt(const std::string& path);

bool SameItem(const struct stat& found, const UndoJournal::Identity& expected);

// `path` as the list keeps it: absolute, of plain names. The walk adds plain names to the
// path it was given, so only that given part can be relative or hold "." or "..": it is
// resolved as the system resolves it (it is short enough to be), the rest kept.
std::optional<std::string> ListedPath(const std::string& path, const std::string& workingFolder);

// Why the open item `fd` cannot be trusted as part of a journal: it is not the user's, or
// others may write it (and so could have planted what it says or holds).
std::optional<std::string> Untrusted(int fd, const std::string& path, bool folder);

// The kept tag of a 'T' record: exactly the tag's bytes.
std::optional<std::string> ReadKeptTag(int keptFolder, const std::string& name);

// Why the kept original of a 'F' or 'T' record cannot be put back; nothing when it can.
std::optional<std::string> KeptProblem(int keptFolder, const UndoJournal::Record& record, const std::string& keptPath);

// Opens the journal's folder into `fd` (-1 and no reason when there is none and `create`
// is not set). It must be the user's, and open to no one else's writing.
std::optional<std::string> OpenJournalFolder(const fs::path& folder, bool create, int& fd);

// ---- Putting back

bool CopyFd(int from, int to, std::string& error);

// ---- Dropping a run's journal

// Removes the files in the folder `name` of `parent`, and then the folder. They are files
// only. Freeing a file's blocks mostly waits for the disk, so two removers share the files
// and keep it busy.
void RemoveFolderOfFiles(int parent, const std::string& name);

// Removes the folders of kept originals put aside by this or an earlier run (one that ended
// before it could). Takes `folder`, a descriptor of the journal's folder, and closes it.
void RemoveDropped(int folder);

} // namespace zelvano::files::journal
