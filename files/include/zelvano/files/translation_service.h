// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the command line and the window run a file translation: the options of a
// request described once (each front end fills the request from that description), the
// limits of the prefix and the suffix, and a run with its undo journal wired in.

#include "zelvano/files/file_translation.h"
#include "zelvano/files/undo_journal.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvano::files {

// The most characters the prefix or the suffix may have.
inline constexpr std::size_t kAffixMaxCharacters = 30;

// Why `text` cannot be the prefix or suffix named `what`: not UTF-8, longer than
// kAffixMaxCharacters characters, or holding a '/' (it would name another folder).
std::optional<std::string> AffixProblem(std::string_view what, std::string_view text);

// One on/off option of a request: the command-line flag (without its dashes) and the help
// text both front ends show, and the member it sets.
struct RequestSwitch {
    std::string_view flag;
    std::string_view help;
    bool FileTranslationRequest::*member;
};
// Every on/off option, in the order the dialog shows its boxes and the command line lists
// its flags.
std::span<const RequestSwitch> RequestSwitches();

// One text option of a request: the prefix and the suffix.
struct RequestText {
    std::string_view flag;
    std::string help;
    std::string FileTranslationRequest::*member;
};
std::span<const RequestText> RequestTexts();

struct TranslationOutcome {
    // TranslatePath's answer: false is "Cannot translate".
    bool done = false;
    // Why the journal could not be kept for the run (another run holds it, or its folder
    // cannot be made): the run was then not started.
    std::optional<std::string> journalProblem;
    bool journalInUse = false; // the problem is another run holding the journal
    std::size_t changes = 0;   // made, or in a dry run to be made
};

// Runs `request` as TranslatePath does, keeping each change in `journal` (null, or a dry
// run: nothing is kept) so that the run can be undone. `run.beforeChange`, when set, is
// asked first and may leave an item alone; the journal is asked after it. `run.onChange`
// hears of a change once the journal has it. The journal is locked for the run and
// released before this returns.
TranslationOutcome TranslateFiles(FileTranslationRequest& request, const FileTranslationSettings& settings,
                                  UndoJournal* journal, const FileTranslationRun& run);

// How an undo ended, told apart the same way by every front end.
enum class UndoEnd {
    Undone,         // everything was put back
    NothingToUndo,  // no journal, or an empty one
    NothingChanged, // refused before putting anything back
    Stopped,        // put back `restored` changes, then stopped at a problem
};
UndoEnd EndOf(const UndoJournal::UndoOutcome& outcome);

} // namespace zelvano::files
