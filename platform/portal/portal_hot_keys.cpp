// SPDX-License-Identifier: GPL-3.0-or-later
// System-wide keys on Wayland through the desktop portal's GlobalShortcuts interface
// (KDE Plasma 5.27+, GNOME 48+). The bindings are offered to the desktop as preferred
// triggers in one session; the desktop has the last word on the keys and reports
// activations by shortcut id.
#include "zelvano/platform/desktop_hot_keys.h"

#include "x11_key_chord.h"

#include "zelvano/platform/diagnostics.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>
#include <map>
#include <xkbcommon/xkbcommon.h>

namespace zelvano::platform {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal is asked at start-up, on the UI thread; a portal that does not answer in
// this time is taken as absent. It may have to be started on demand, hence more than the
// second other programs get.
constexpr int kStartUpTimeoutMs = 2000;
// Calls whose answer comes later through a Request's Response signal.
constexpr int kCallTimeoutMs = 1000;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace zelvano::platform

Q_DECLARE_METATYPE(zelvano::platform::PortalShortcut)

namespace zelvano::platform {
namespace {

// Request and session tokens become parts of object paths: letters and digits only.
QString Token() {
    return QStringLiteral("zelvano%1").arg(QRandomGenerator::global()->generate());
}

// A variant's string, whether it came as a string (as documented for session_handle) or
// as an object path (as some portals send it).
QString PathOrString(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// For a caller that gave no descriptions of its own.
const char* const kDescriptions[kHotKeySlotCount] = {
    "Convert the focused text top to bottom", "Convert the focused text bottom to top",
    "Convert the focused text, direction from the text", "Show or hide Zelvano", "Switch Copy Ignore"};

class PortalHotKeyService final : public QObject, public HotKeyService {
    Q_OBJECT
public:
    PortalHotKeyService() : bus_(QDBusConnection::sessionBus()) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        bus_.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(OnActivated(QDBusMessage)));
    }
    ~PortalHotKeyService() override { CloseSession(); }

    bool GlobalHotKeysAvailable() const override { return true; }

private Q_SLOTS:
    // Slots by name, for QDBusConnection::connect; the message carries the sender's path.
    void OnActivated(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || session_.isEmpty())
            return;
        // Keys of an older session, closed since, no longer count.
        if (arguments[0].value<QDBusObjectPath>().path() != session_)
            return;
        bool ok = false;
        const int id = arguments[1].toString().toInt(&ok);
        if (ok && wanted_.count(id) != 0) {
            diag::Log(diag::Category::HotKeys, "portal: shortcut " + std::to_string(id) + " activated");
            Activate(id);
        }
    }

    void OnResponse(const QDBusMessage& message) {
        const auto found = pending_.find(message.path());
        if (found == pending_.end())
            return;
        const Handler handler = std::move(found->second);
        pending_.erase(found);
        bus_.disconnect(kPortalService, message.path(), kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(QDBusMessage)));
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2)
            return;
        const uint response = arguments[0].toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(arguments[1]);
        handler(response, results);
    }

protected:
    bool Register(int id, const core::HotKeyBinding& chord) override {
        const QString trigger = Trigger(chord);
        if (trigger.isEmpty())
            return false;
        wanted_[id] = trigger;
        ScheduleBind();
        return true;
    }

    void Unregister(int id) override {
        if (wanted_.erase(id) != 0)
            ScheduleBind();
    }

private:
    using Handler = std::function<void(uint response, const QVariantMap& results)>;

    // The name of a binding in the desktops' shortcut format ("CTRL+SHIFT+x"): modifiers,
    // then the key's XKB name.
    static QString Trigger(const core::HotKeyBinding& chord) {
        const auto x11 = X11ChordFromHotKey(chord);
        if (!x11)
            return {};
        char name[64];
        if (xkb_keysym_get_name(x11->keysym, name, sizeof name) <= 0)
            return {};
        QString trigger;
        if (chord.modifiers & core::kHotKeyControl)
            trigger += QStringLiteral("CTRL+");
        if (chord.modifiers & core::kHotKeyAlt)
            trigger += QStringLiteral("ALT+");
        if (chord.modifiers & core::kHotKeyShift)
            trigger += QStringLiteral("SHIFT+");
        if (chord.modifiers & core::kHotKeyWin)
            trigger += QStringLiteral("LOGO+");
        return trigger + QString::fromLatin1(name);
    }

    // One registration (five unregisters and up to five registers) becomes one new
    // session with one binding, once the event loop runs again.
    void ScheduleBind() {
        if (bindScheduled_)
            return;
        bindScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            bindScheduled_ = false;
            CloseSession();
            if (!wanted_.empty())
                CreateSession();
        });
    }

    void CloseSession() {
        if (session_.isEmpty())
            return;
        bus_.asyncCall(
            QDBusMessage::createMethodCall(kPortalService, session_, kSessionInterface, QStringLiteral("Close")),
            kCallTimeoutMs);
        session_.clear();
    }

    // Calls a portal method that answers through the Response signal of a Request object.
    // The portal names that object after the caller's unique name and the handle token,
    // so the signal is subscribed to before the call: an answer cannot slip past.
    void CallWithResponse(const QString& method, const QList<QVariant>& arguments, const QString& token,
                          Handler onResponse) {
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
        pending_[request] = std::move(onResponse);
        bus_.connect(kPortalService, request, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponse(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
        call.setArguments(arguments);
        bus_.asyncCall(call, kCallTimeoutMs);
    }

    void CreateSession() {
        const QString token = Token();
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("session_handle_token"), Token()}};
        CallWithResponse(QStringLiteral("CreateSession"), {options}, token,
                         [this, generation = ++generation_](uint response, const QVariantMap& results) {
                             SessionCreated(generation, response, results);
                         });
    }

    void SessionCreated(unsigned generation, uint response, const QVariantMap& results) {
        // A refused or failed session leaves the keys without effect.
        if (response != 0) {
            diag::Log(diag::Category::HotKeys,
                      "portal: the desktop refused the shortcut session (response " + std::to_string(response) + ")");
            return;
        }
        const QString session = PathOrString(results.value(QStringLiteral("session_handle")));
        if (session.isEmpty()) {
            diag::Log(diag::Category::HotKeys, "portal: the shortcut session came without a handle");
            return;
        }
        // The bindings changed again while the desktop answered: a newer session follows.
        if (generation != generation_) {
            bus_.asyncCall(
                QDBusMessage::createMethodCall(kPortalService, session, kSessionInterface, QStringLiteral("Close")),
                kCallTimeoutMs);
            return;
        }
        session_ = session;
        QList<PortalShortcut> shortcuts;
        for (const auto& [id, trigger] : wanted_) {
            const int slot = id - kFirstHotKeyId;
            if (slot < 0 || slot >= kHotKeySlotCount)
                continue;
            const std::string& given = Description(slot);
            const QString description =
                given.empty() ? QString::fromLatin1(kDescriptions[slot]) : QString::fromStdString(given);
            shortcuts.push_back(
                {QString::number(id),
                 {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), trigger}}});
        }
        const QString token = Token();
        CallWithResponse(QStringLiteral("BindShortcuts"),
                         {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString(),
                          QVariantMap{{QStringLiteral("handle_token"), token}}},
                         // The desktop may have bound other keys than the preferred ones,
                         // or none: its own settings show them, and activations name the
                         // shortcut ids either way.
                         token, &PortalHotKeyService::LogBound);
    }

    static void LogBound(uint response, const QVariantMap& results) {
        if (!diag::Enabled(diag::Category::HotKeys))
            return;
        if (response != 0) {
            diag::Log(diag::Category::HotKeys,
                      "portal: the desktop refused the shortcuts (response " + std::to_string(response) + ")");
            return;
        }
        const auto bound = qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")));
        std::string line = "portal: " + std::to_string(bound.size()) + " shortcuts bound";
        for (const PortalShortcut& shortcut : bound) {
            line += "; " + shortcut.id.toStdString() + " as \"" +
                    shortcut.properties.value(QStringLiteral("trigger_description")).toString().toStdString() + "\"";
        }
        diag::Log(diag::Category::HotKeys, line);
    }

    QDBusConnection bus_;
    std::map<int, QString> wanted_;      // id -> trigger
    std::map<QString, Handler> pending_; // request path -> what its response does
    QString session_;
    bool bindScheduled_ = false;
    unsigned generation_ = 0; // of the newest CreateSession
};

} // namespace

std::unique_ptr<HotKeyService> CreatePortalHotKeyService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    // A program outside a sandbox tells the portal which desktop entry it is, before any
    // other call (portals without this registry answer with an error, which is harmless).
    QDBusMessage registry = QDBusMessage::createMethodCall(
        kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    registry.setArguments({QStringLiteral("zelvano"), QVariantMap()});
    bus.asyncCall(registry, kCallTimeoutMs);
    // The portal offers global shortcuts when its interface has a version.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kShortcutsInterface, QStringLiteral("version")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, kStartUpTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    if (reply.arguments().first().value<QDBusVariant>().variant().toUInt() == 0)
        return nullptr;
    return std::make_unique<PortalHotKeyService>();
}

} // namespace zelvano::platform

#include "portal_hot_keys.moc"
