// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "window_geometry.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace zelvano::app {
namespace {

// Options QApplication takes for itself; they must not count as unknown here.
const char* const kQtValueOptions[] = {"platform",      "platformpluginpath", "platformtheme", "plugin",
                                       "display",       "style",              "stylesheet",    "session",
                                       "qwindowgeometry", "qwindowicon",      "qwindowtitle",  "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString ActionNames() {
    QStringList names;
    for (const auto name : kHotKeyActionNames)
        names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return names.join(QLatin1Char('|'));
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // -min, -max and -hide are whole words after one dash, as the program has always taken them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption min(QStringLiteral("min"));
    const QCommandLineOption max(QStringLiteral("max"));
    const QCommandLineOption hide(QStringLiteral("hide"));
    const QCommandLineOption action(QStringLiteral("action"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({min, max, hide, action, help, version});
    for (const char* name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine line;
    const auto usageError = [&line](const QString& error) {
        line.request = CommandLine::Request::UsageError;
        line.error = error;
        return line;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        line.request = CommandLine::Request::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.request = CommandLine::Request::Version;
        return line;
    }
    const int shows = (parser.isSet(min) ? 1 : 0) + (parser.isSet(max) ? 1 : 0) + (parser.isSet(hide) ? 1 : 0);
    if (shows > 1)
        return usageError(QStringLiteral("-min, -max and -hide exclude each other"));
    if (parser.isSet(action)) {
        if (shows != 0)
            return usageError(QStringLiteral("--action starts no window: -min, -max and -hide do not go with it"));
        const QStringList values = parser.values(action);
        line.actionName = values.constLast();
        line.action = HotKeyActionFromName(line.actionName.toStdString());
        if (values.size() != 1 || !line.action)
            return usageError(QStringLiteral("--action takes one of %1").arg(ActionNames()));
        line.request = CommandLine::Request::Action;
        return line;
    }
    if (parser.isSet(min))
        line.showCommand = kMinimize;
    else if (parser.isSet(max))
        line.showCommand = kShowMaximized;
    else if (parser.isSet(hide))
        line.showCommand = kShowHide;
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
               "Usage: zelvano [-min | -max | -hide]\n"
               "       zelvano --action NAME\n"
               "\n"
               "Zelvano converts text between two writing systems or encodings through editable profiles.\n"
               "Without an option the window is shown as it was when the program last ended.\n"
               "\n"
               "Options:\n"
               "  -min           Start minimised (in the notification area when the tray icon is on)\n"
               "  -max           Start maximised\n"
               "  -hide          Start hidden\n"
               "  --action NAME  Hand a hot-key action to the running copy and end:\n"
               "                 %1\n"
               "  -h, --help     Show this help and end\n"
               "  --version      Show the version and end\n"
               "\n"
               "Exit status:\n"
               "  0  success, or a copy is already running\n"
               "  1  no display could be opened, or --action found no running copy\n"
               "  2  usage error\n"
               "\n"
               "Environment:\n"
               "  ZELVANO_REGISTRY  the settings store (default: $XDG_CONFIG_HOME/zelvano/registry.db)\n"
               "  XDG_CONFIG_HOME   where the settings store and the autostart entry are (default: ~/.config)\n"
               "  XDG_DATA_HOME     where profiles and pane texts kept in files are (default: ~/.local/share)\n"
               "  XDG_STATE_HOME    where the undo journal of Translate Files is (default: ~/.local/state)\n"
               "  XDG_RUNTIME_DIR   where the lock of the running copy is\n"
               "  ZELVANO_STANDARDS the folder of the standard transliterations\n"
               "  XDG_DATA_DIRS     where zelvano/standards is looked for after the program's own share folder\n"
               "  ZELVANO_CODEPAGE  the legacy code page of 8-bit text (default: from LC_ALL, LC_CTYPE, LANG)\n"
               "  LC_ALL, LC_MESSAGES, LANG  the interface language until one is chosen (ru: Russian)\n"
               "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  the display the window opens on\n")
        .arg(QString(ActionNames()).replace(QLatin1Char('|'), QStringLiteral(", ")));
}

} // namespace zelvano::app
