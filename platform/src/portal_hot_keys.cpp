// System-wide keys on Wayland through the desktop portal's GlobalShortcuts interface
// (KDE Plasma 5.27+, GNOME 48+): one session; the bindings are offered to the desktop as
// preferred triggers, and the desktop, which has the last word on the keys, reports
// activations by shortcut id.
#include "portal_hot_keys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTimer>

#include <X11/keysym.h>
#include <map>
#include <utility>

namespace zelvano::platform {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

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

QString Token() {
    return QStringLiteral("zelvano%1").arg(QRandomGenerator::global()->generate());
}

// The name of a key in the desktop shortcut format ("CTRL+SHIFT+x"), from its X11 symbol.
QString TriggerName(std::uint32_t keysym) {
    if ((keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_0 && keysym <= XK_9))
        return QString(QChar(static_cast<char16_t>(keysym)));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return QStringLiteral("F%1").arg(keysym - XK_F1 + 1);
    struct Name {
        std::uint32_t keysym;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {XK_BackSpace, "BackSpace"},
        {XK_Tab, "Tab"},
        {XK_Return, "Return"},
        {XK_Pause, "Pause"},
        {XK_Escape, "Escape"},
        {XK_space, "space"},
        {XK_Prior, "Page_Up"},
        {XK_Next, "Page_Down"},
        {XK_End, "End"},
        {XK_Home, "Home"},
        {XK_Left, "Left"},
        {XK_Up, "Up"},
        {XK_Right, "Right"},
        {XK_Down, "Down"},
        {XK_Print, "Print"},
        {XK_Insert, "Insert"},
        {XK_Delete, "Delete"},
        {XK_semicolon, "semicolon"},
        {XK_equal, "equal"},
        {XK_comma, "comma"},
        {XK_minus, "minus"},
        {XK_period, "period"},
        {XK_slash, "slash"},
        {XK_grave, "grave"},
        {XK_bracketleft, "bracketleft"},
        {XK_backslash, "backslash"},
        {XK_bracketright, "bracketright"},
        {XK_apostrophe, "apostrophe"},
    };
    for (const Name& name : kNames) {
        if (name.keysym == keysym)
            return QString::fromLatin1(name.name);
    }
    return {};
}

QString Trigger(const HotKeyChord& chord) {
    const auto x11 = X11ChordFromHotKey(chord);
    if (!x11)
        return {};
    const QString key = TriggerName(x11->keysym);
    if (key.isEmpty())
        return {};
    QString trigger;
    if (chord.modifiers & kHotKeyControl)
        trigger += QStringLiteral("CTRL+");
    if (chord.modifiers & kHotKeyAlt)
        trigger += QStringLiteral("ALT+");
    if (chord.modifiers & kHotKeyShift)
        trigger += QStringLiteral("SHIFT+");
    return trigger + key;
}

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
                     SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
    ~PortalHotKeyService() override { CloseSession(); }

    bool GlobalHotKeysAvailable() const override { return true; }

public Q_SLOTS:
    // Slots by name for QDBusConnection::connect.
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
        if (session.path() != session_)
            return;
        bool ok = false;
        const int hotKeyId = id.toInt(&ok);
        if (ok)
            Activate(hotKeyId);
    }

    void OnResponse(uint response, const QVariantMap& results) {
        if (auto handler = std::exchange(pendingResponse_, nullptr))
            (this->*handler)(response, results);
    }

protected:
    bool Register(int id, const HotKeyChord& chord) override {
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
    // The five calls of one registration become one new session with one binding.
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
            QDBusMessage::createMethodCall(kPortalService, session_, kSessionInterface, QStringLiteral("Close")));
        session_.clear();
    }

    // Calls a portal method that answers through a Request object's Response signal; the
    // signal is subscribed to before the call, at the path the portal will use.
    void CallWithResponse(const QString& method, QList<QVariant> arguments, const QString& token,
                          void (PortalHotKeyService::*onResponse)(uint, const QVariantMap&)) {
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        pendingResponse_ = onResponse;
        bus_.connect(kPortalService, request, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
        call.setArguments(arguments);
        bus_.asyncCall(call);
    }

    void CreateSession() {
        const QString token = Token();
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("session_handle_token"), Token()}};
        CallWithResponse(QStringLiteral("CreateSession"), {options}, token, &PortalHotKeyService::SessionCreated);
    }

    void SessionCreated(uint response, const QVariantMap& results) {
        if (response != 0)
            return; // refused or failed: the keys stay without effect, silently
        session_ = results.value(QStringLiteral("session_handle")).toString();
        if (session_.isEmpty())
            return;
        QList<PortalShortcut> shortcuts;
        for (const auto& [id, trigger] : wanted_) {
            const int slot = id - kFirstHotKeyId;
            if (slot < 0 || slot >= kHotKeySlotCount)
                continue;
            shortcuts.push_back({QString::number(id),
                                 {{QStringLiteral("description"), QString::fromLatin1(kDescriptions[slot])},
                                  {QStringLiteral("preferred_trigger"), trigger}}});
        }
        const QString token = Token();
        CallWithResponse(QStringLiteral("BindShortcuts"),
                         {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString(),
                          QVariantMap{{QStringLiteral("handle_token"), token}}},
                         token, &PortalHotKeyService::ShortcutsBound);
    }

    void ShortcutsBound(uint, const QVariantMap&) {}

    QDBusConnection bus_;
    std::map<int, QString> wanted_;
    QString session_;
    bool bindScheduled_ = false;
    void (PortalHotKeyService::*pendingResponse_)(uint, const QVariantMap&) = nullptr;
};

} // namespace

std::unique_ptr<HotKeyService> CreatePortalHotKeyService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    // The portal offers global shortcuts when its interface has a version.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kShortcutsInterface, QStringLiteral("version")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    if (reply.arguments().first().value<QDBusVariant>().variant().toUInt() == 0)
        return nullptr;
    return std::make_unique<PortalHotKeyService>();
}

} // namespace zelvano::platform

#include "portal_hot_keys.moc"
