// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's command line: the Windows-style show switches -min, -max and
// -hide, --action NAME for the running copy, --help and --version. Read before Qt starts,
// so none of them needs a display.

#include "hot_key_action.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zelvano::app {

struct CommandLine {
    enum class Request { Start, Action, Help, Version, UsageError };
    Request request = Request::Start;
    std::optional<std::uint32_t> showCommand; // -min, -max or -hide
    std::optional<HotKeyAction> action;
    QString actionName;
    QString error; // for UsageError
};

// `arguments` starts with the program's own name, as QCoreApplication::arguments() does.
// Qt's own options (-platform, -display, -session the session manager restarts with, ...)
// are accepted and left to Qt.
CommandLine ParseCommandLine(const QStringList& arguments);

// What --help prints.
QString CommandLineHelp();

} // namespace zelvano::app
