// SPDX-License-Identifier: GPL-3.0-or-later
#include "start_up.h"

#include "log_categories.h"

#include "application_icon.h"
#include "command_ids.h"
#include "command_line.h"
#include "hot_key_action.h"
#include "instance_server.h"
#include "main_window.h"
#include "termination_signals.h"
#include "window_geometry.h"
#include "zelvano/platform/autostart.h"
#include "zelvano/platform/instance_channel.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/single_instance_lock.h"
#include "zelvano/platform/window_state.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/resources/product_info.h"
#include "zelvano/resources/string_tables.h"
#include "zelvano/ui/toolkit_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace zelvano::app {
namespace {

QString Text(resources::LanguageId language, resources::StringSet set, std::uint16_t id, const char* fallback) {
    const auto text = resources::LoadString(language, set, id);
    return QString::fromStdString(text ? *text : std::string(fallback));
}

void Warn(resources::LanguageId language, const QString& text) {
    QMessageBox box(QMessageBox::Warning, Text(language, resources::StringSet::Message, ids::kErrorCaption, "Error"),
                    text, QMessageBox::Ok);
    box.exec();
}

// The platform plugin Qt will pick: its name, or empty for the default (xcb here).
// A save that failed is said on standard error: the run is ending, and there is no window
// left to say it in.
void ReportSave(bool saved) {
    if (!saved)
        std::fprintf(stderr, "zelvano: the settings could not be saved completely to %s\n",
                     platform::UserRegistryPath().string().c_str());
}

// At an exit the user asked for, a failed save is put to the user, who can make room and
// try again: the texts typed since the start exist nowhere else. The end of a session or a
// signal gets no question, since nobody may be there to answer it.
bool SaveAskingToRetry(storage::StorageEnvironment& environment, const storage::PersistentState& state) {
    bool saved = storage::Save(environment, state);
    while (!saved) {
        const QString text = Text(state.interfaceLanguage, resources::StringSet::Message, ids::kSaveFailed,
                                  "The texts and settings could not be saved to %1.")
                                 .arg(QString::fromStdString(platform::UserRegistryPath().string()));
        QMessageBox box(QMessageBox::Warning,
                        Text(state.interfaceLanguage, resources::StringSet::Message, ids::kErrorCaption, "Error"), text,
                        QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        box.button(QMessageBox::Retry)
            ->setText(Text(state.interfaceLanguage, resources::StringSet::Message, ids::kRetry, "Retry"));
        box.button(QMessageBox::Cancel)
            ->setText(Text(state.interfaceLanguage, resources::StringSet::Control, 2, "Cancel"));
        if (box.exec() != QMessageBox::Retry)
            break;
        saved = storage::Save(environment, state);
    }
    return saved;
}

std::string_view QtPlatformName() {
    const char* name = std::getenv("QT_QPA_PLATFORM");
    return name == nullptr ? std::string_view() : std::string_view(name);
}

bool DisplayAvailable() {
    const std::string_view platform = QtPlatformName();
    if (platform.starts_with("offscreen") || platform.starts_with("minimal") || platform.starts_with("vnc")) {
        return true;
    }
    if (platform.starts_with("wayland")) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return wayland != nullptr && *wayland != '\0';
    }
    return platform::CanOpenX11Display();
}

constexpr std::chrono::milliseconds kChannelTimeout{2000};

// zelvano --action NAME: hands the action to the running copy. Needs no display.
int SendAction(const QString& name) {
    const auto socket = platform::InstanceSocketPath(platform::SingleInstanceLock::DefaultPath());
    const auto reply = platform::SendToRunningCopy(socket, "action " + name.toStdString(), kChannelTimeout);
    if (!reply) {
        // A folder someone else controls holds no copy of ours, running or not.
        const auto problem = platform::SingleInstanceLock::FolderProblem(platform::SingleInstanceLock::DefaultPath());
        std::fprintf(stderr, "zelvano: %s\n", problem ? problem->c_str() : "Zelvano is not running");
        return 1;
    }
    return *reply == "ok" ? 0 : 1;
}

// The running copy's answer to the instance channel.
QString HandleInstanceRequest(MainWindow& window, const QString& request) {
    if (request == QLatin1String("start"))
        return window.ShowIfUnreachable() ? QStringLiteral("shown") : QStringLiteral("running");
    if (request.startsWith(QLatin1String("action "))) {
        if (const auto action = HotKeyActionFromName(request.mid(7).toStdString())) {
            // Answered at once; the action runs from the event loop like a hot key's.
            QTimer::singleShot(0, &window, [&window, action] { window.RunHotKeyAction(*action); });
            return QStringLiteral("ok");
        }
    }
    return QStringLiteral("unknown");
}

} // namespace

int RunDesktop(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.request) {
    case CommandLine::Request::Help:
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::Version:
        std::printf("zelvano %s\n", std::string(kProductVersion).c_str());
        return 0;
    case CommandLine::Request::UsageError:
        std::fprintf(stderr, "zelvano: %s\nRun 'zelvano --help' for usage.\n", line.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Request::Action:
        return SendAction(line.actionName);
    case CommandLine::Request::Start:
        break;
    }
    const auto showOverride = line.showCommand;

    // Without a display Qt would abort; say why instead.
    if (!DisplayAvailable()) {
        std::fputs("zelvano: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n", stderr);
        return 1;
    }

    // GLib's default main context belongs to the thread that talks to the accessibility
    // bus; Qt's own event dispatcher leaves it alone.
    qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    RouteDiagnosticsToQtLogging();
    QApplication::setApplicationName(QStringLiteral("Zelvano"));
    QApplication::setDesktopFileName(QStringLiteral("zelvano"));
    QApplication::setWindowIcon(ApplicationIcon());
    // The tray and hidden windows must not end the run; only the exit path does.
    QApplication::setQuitOnLastWindowClosed(false);

    // The settings are not read yet: messages use the user's default language, Qt's own
    // buttons too. The main window takes over with the interface language.
    auto earlyTranslation = std::make_unique<ui::ToolkitTranslation>();
    earlyTranslation->Apply(resources::UserDefaultLanguage());
    platform::SingleInstanceLock lock;
    const auto instanceSocket = platform::InstanceSocketPath(platform::SingleInstanceLock::DefaultPath());
    if (lock.Status() == platform::SingleInstanceLock::State::HeldByOther) {
        // A running copy with no window and no tray icon could not be reached otherwise.
        if (platform::SendToRunningCopy(instanceSocket, "start", kChannelTimeout) == "shown")
            return 0;
        Warn(resources::kLanguageUserDefault, Text(resources::kLanguageUserDefault, resources::StringSet::Message,
                                                   ids::kAlreadyRunning, "Zelvano is already runs"));
        return 0;
    }
    if (!lock.Problem().empty()) {
        // Without a lock of its own a second copy could start beside this one.
        std::fprintf(stderr, "zelvano: %s\n", lock.Problem().c_str());
        Warn(resources::kLanguageUserDefault, QString::fromStdString(lock.Problem()));
        return 1;
    }

    auto opened = platform::RegistryStore::Open(platform::UserRegistryPath(), platform::RegistryStore::Mode::ReadWrite);
    if (opened.damaged) {
        std::fprintf(stderr, "zelvano: the settings store was damaged; it was moved to %s and defaults are used\n",
                     opened.movedTo.string().c_str());
    } else if (!opened.store) {
        std::fprintf(stderr, "zelvano: cannot open the settings store %s; defaults are used and nothing is saved\n",
                     platform::UserRegistryPath().string().c_str());
        // Said before anything is typed: whatever the user writes in this run is lost at exit.
        Warn(resources::kLanguageUserDefault, Text(resources::kLanguageUserDefault, resources::StringSet::Message,
                                                   ids::kStoreUnavailable, "The settings store %1 cannot be opened.")
                                                  .arg(QString::fromStdString(platform::UserRegistryPath().string())));
    }
    storage::StorageEnvironment environment;
    environment.registry = opened.store.get();
    environment.directory = platform::DataFolder();
    environment.autostart =
        storage::AutostartTarget{platform::AutostartEntryPath(), QApplication::applicationFilePath().toStdString()};

    auto state = std::make_unique<storage::PersistentState>(storage::DefaultState());
    const auto askReset = [] {
        QMessageBox box(
            QMessageBox::Information,
            Text(resources::kLanguageUserDefault, resources::StringSet::Message, ids::kMainWindow, "Zelvano"),
            Text(resources::kLanguageUserDefault, resources::StringSet::Message, ids::kResetQuestion,
                 "You have used other version of Zelvano.\nIn order to use this version the settings must "
                 "be reset\nDo you want to use this version ?"),
            QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    if (!storage::Load(environment, *state, askReset))
        return 0;

    earlyTranslation.reset();
    int result = 0;
    // Without a store there is nothing to try again.
    bool askOnFailedSave = opened.store != nullptr;
    {
        std::unique_ptr<MainWindow> window;
        try {
            window = std::make_unique<MainWindow>(*state, nullptr, opened.store.get());
        } catch (const std::exception&) {
            Warn(state->interfaceLanguage, QStringLiteral("Cannot create main window"));
        }
        if (window) {
            QObject::connect(window.get(), &MainWindow::ExitRequested, &application, &QApplication::quit,
                             Qt::QueuedConnection);
            // The end of the desktop session: capture and save at once, and let it go on.
            QObject::connect(&application, &QGuiApplication::commitDataRequest, window.get(),
                             [&window, &environment, &state, &askOnFailedSave](QSessionManager&) {
                                 askOnFailedSave = false;
                                 window->CaptureForSave();
                                 ReportSave(storage::Save(environment, *state));
                             });
            std::unique_ptr<InstanceServer> instanceServer;
            if (lock.Held()) {
                instanceServer = std::make_unique<InstanceServer>(instanceSocket, [&window](const QString& request) {
                    return HandleInstanceRequest(*window, request);
                });
            }
            TerminationSignals terminationSignals;
            QObject::connect(&terminationSignals, &TerminationSignals::Received, window.get(),
                             [&window, &askOnFailedSave] {
                                 askOnFailedSave = false;
                                 window->Exit();
                             });

            window->ShowAtStartUp(showOverride.value_or(state->settings.windowPlacement.showCmd));
            result = QApplication::exec();
        }
    }
    ReportSave(askOnFailedSave ? SaveAskingToRetry(environment, *state) : storage::Save(environment, *state));
    return result;
}

} // namespace zelvano::app
