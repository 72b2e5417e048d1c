// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop portal's global shortcuts against a stand-in portal (fake_portal.py), a
// separate process on the private session bus that dbus-run-session gives this test.
#include "zelvano/platform/desktop_hot_keys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zelvano::platform {
namespace {

constexpr std::uint16_t kCtrlShift = core::kHotKeyControl | core::kHotKeyShift;

// The stand-in portal, started with the given options and ended with the test.
class FakePortal {
public:
    explicit FakePortal(const QStringList& options = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ZELVANO_PYTHON), QStringList{QStringLiteral(ZELVANO_FAKE_PORTAL)} + options);
        ready_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "ready";
    }
    ~FakePortal() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    bool Ready() const { return ready_; }

    QJsonArray Log() const {
        const QDBusMessage reply = Control(QStringLiteral("Log"), {});
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    }
    // The calls named `call` so far.
    std::vector<QJsonObject> Calls(const QString& call) const {
        std::vector<QJsonObject> found;
        for (const QJsonValue& entry : Log()) {
            if (entry[QStringLiteral("call")].toString() == call)
                found.push_back(entry.toObject());
        }
        return found;
    }
    // Activated then Deactivated for `id` on the newest session; that session's path.
    QString Press(const QString& id) const {
        return Control(QStringLiteral("Press"), {id}).arguments().value(0).toString();
    }
    void PressOn(const QString& session, const QString& id) const {
        Control(QStringLiteral("PressOn"), {QVariant::fromValue(QDBusObjectPath(session)), id});
    }

private:
    static QDBusMessage Control(const QString& method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/zelvano/test"),
                                                           QStringLiteral("org.zelvano.test.FakePortal"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    QProcess process_;
    bool ready_ = false;
};

using Chords = std::array<core::HotKeyBinding, kHotKeySlotCount>;

const Chords kFiveChords = {{{'X', kCtrlShift},
                             {'C', kCtrlShift},
                             {'Z', kCtrlShift},
                             {0x71, core::kHotKeyAlt},                          // F2
                             {0x65, core::kHotKeyControl | core::kHotKeyAlt}}}; // numpad 5

class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session"; }

    // The service over `portal`, recording every activation.
    std::unique_ptr<HotKeyService> Start() {
        auto service = CreatePortalHotKeyService();
        if (service)
            service->SetActivationHandler([this](int id) { activations.push_back(id); });
        return service;
    }

    // Waits, running the event loop, until the portal has seen `count` BindShortcuts calls.
    static bool WaitForBinds(const FakePortal& portal, std::size_t count) {
        return QTest::qWaitFor([&] { return portal.Calls(QStringLiteral("BindShortcuts")).size() >= count; }, 5000);
    }

    // Runs the event loop until `count` activations have arrived, and a little longer, so
    // a stray one (say, from the Deactivated signal that follows) would still be seen.
    bool WaitForActivations(std::size_t count) {
        static_cast<void>(QTest::qWaitFor([&] { return activations.size() >= count; }, 3000));
        QTest::qWait(300);
        return activations.size() == count;
    }

    std::vector<int> activations;
};

QJsonObject Shortcut(const QString& description, const QString& trigger) {
    return {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), trigger}};
}

TEST_F(PortalHotKeysTest, TheFiveBindingsAreOfferedInOneSessionWithTheirPreferredTriggers) {
    FakePortal portal;
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->GlobalHotKeysAvailable());
    const auto registered = service->RegisterAll(kFiveChords);
    EXPECT_EQ(registered, (std::array<bool, kHotKeySlotCount>{true, true, true, true, true}));
    ASSERT_TRUE(WaitForBinds(portal, 1));

    const auto sessions = portal.Calls(QStringLiteral("CreateSession"));
    ASSERT_EQ(sessions.size(), 1u);
    const QJsonObject sessionTypes{{QStringLiteral("handle_token"), QStringLiteral("s")},
                                   {QStringLiteral("session_handle_token"), QStringLiteral("s")}};
    EXPECT_EQ(sessions[0][QStringLiteral("types")].toObject(), sessionTypes);

    const QJsonObject bind = portal.Calls(QStringLiteral("BindShortcuts")).at(0);
    EXPECT_EQ(bind[QStringLiteral("shortcuts_type")].toString(), QStringLiteral("a(sa{sv})"));
    EXPECT_EQ(bind[QStringLiteral("types")].toObject(),
              (QJsonObject{{QStringLiteral("handle_token"), QStringLiteral("s")}}));
    const QJsonArray expected{
        QJsonArray{"1000", Shortcut("Convert the focused text top to bottom", "CTRL+SHIFT+x")},
        QJsonArray{"1001", Shortcut("Convert the focused text bottom to top", "CTRL+SHIFT+c")},
        QJsonArray{"1002", Shortcut("Convert the focused text, direction from the text", "CTRL+SHIFT+z")},
        QJsonArray{"1003", Shortcut("Show or hide Zelvano", "ALT+F2")},
        QJsonArray{"1004", Shortcut("Switch Copy Ignore", "CTRL+ALT+KP_5")},
    };
    EXPECT_EQ(bind[QStringLiteral("shortcuts")].toArray(), expected);
    EXPECT_EQ(portal.Calls(QStringLiteral("BindShortcuts")).size(), 1u) << "one binding for one registration";
}

TEST_F(PortalHotKeysTest, AnActivationReachesItsShortcutOnce) {
    FakePortal portal;
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    service->RegisterAll(kFiveChords);
    ASSERT_TRUE(WaitForBinds(portal, 1));

    EXPECT_FALSE(portal.Press(QStringLiteral("1002")).isEmpty());
    EXPECT_TRUE(WaitForActivations(1)) << activations.size(); // Deactivated does not act again
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations[0], 1002);

    // An id this program never bound does nothing.
    activations.clear();
    portal.Press(QStringLiteral("999"));
    EXPECT_TRUE(WaitForActivations(0));
}

TEST_F(PortalHotKeysTest, ChangedBindingsGetANewSessionAndTheOldOneNoLongerCounts) {
    FakePortal portal;
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    service->RegisterAll(kFiveChords);
    ASSERT_TRUE(WaitForBinds(portal, 1));
    const QString oldSession =
        portal.Calls(QStringLiteral("BindShortcuts")).at(0)[QStringLiteral("session")].toString();

    Chords changed = kFiveChords;
    changed[0] = {'T', core::kHotKeyControl | core::kHotKeyAlt};
    changed[4] = {};
    // Descriptions of the caller's own (say, in another language) replace the defaults.
    service->SetDescriptions({"Перевести текст сверху вниз", "", "", "", ""});
    service->RegisterAll(changed);
    ASSERT_TRUE(WaitForBinds(portal, 2));
    const auto closed = portal.Calls(QStringLiteral("Session.Close"));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0][QStringLiteral("session")].toString(), oldSession);
    const QJsonObject bind = portal.Calls(QStringLiteral("BindShortcuts")).at(1);
    EXPECT_NE(bind[QStringLiteral("session")].toString(), oldSession);
    const QJsonArray shortcuts = bind[QStringLiteral("shortcuts")].toArray();
    ASSERT_EQ(shortcuts.size(), 4) << "an unset binding is not offered";
    EXPECT_EQ(shortcuts[0].toArray()[1][QStringLiteral("preferred_trigger")].toString(), "CTRL+ALT+t");
    EXPECT_EQ(shortcuts[0].toArray()[1][QStringLiteral("description")].toString(),
              QString::fromUtf8("Перевести текст сверху вниз"));
    EXPECT_EQ(shortcuts[1].toArray()[1][QStringLiteral("description")].toString(),
              "Convert the focused text bottom to top");
    EXPECT_EQ(shortcuts[3].toArray()[0].toString(), "1003");

    portal.PressOn(oldSession, QStringLiteral("1000"));
    EXPECT_TRUE(WaitForActivations(0)) << "an activation of the closed session acted";
    portal.Press(QStringLiteral("1000"));
    EXPECT_TRUE(WaitForActivations(1));
    EXPECT_EQ(activations, std::vector<int>{1000});
}

// While a hot-key field takes keys, the desktop must not take the program's chords.
TEST_F(PortalHotKeysTest, SuspendingClosesTheSessionAndResumingBindsTheSameKeysAgain) {
    FakePortal portal;
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    Chords chords = kFiveChords;
    chords[2] = {'Q', core::kHotKeyControl | core::kHotKeyWin};
    service->RegisterAll(chords);
    ASSERT_TRUE(WaitForBinds(portal, 1));
    const QJsonObject first = portal.Calls(QStringLiteral("BindShortcuts")).at(0);
    const QString session = first[QStringLiteral("session")].toString();
    EXPECT_EQ(
        first[QStringLiteral("shortcuts")].toArray()[2].toArray()[1][QStringLiteral("preferred_trigger")].toString(),
        "CTRL+LOGO+q");

    service->SetSuspended(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.Calls(QStringLiteral("Session.Close")).size() == 1; }, 5000));
    EXPECT_EQ(portal.Calls(QStringLiteral("Session.Close")).at(0)[QStringLiteral("session")].toString(), session);
    portal.PressOn(session, QStringLiteral("1000"));
    EXPECT_TRUE(WaitForActivations(0)) << "a key acted while suspended";
    EXPECT_EQ(portal.Calls(QStringLiteral("CreateSession")).size(), 1u) << "no session while suspended";

    service->SetSuspended(false);
    ASSERT_TRUE(WaitForBinds(portal, 2));
    const QJsonObject again = portal.Calls(QStringLiteral("BindShortcuts")).at(1);
    EXPECT_NE(again[QStringLiteral("session")].toString(), session);
    EXPECT_EQ(again[QStringLiteral("shortcuts")], first[QStringLiteral("shortcuts")]);
    portal.Press(QStringLiteral("1000"));
    EXPECT_TRUE(WaitForActivations(1));
    EXPECT_EQ(activations, std::vector<int>{1000});
}

TEST_F(PortalHotKeysTest, ASessionHandleSentAsAnObjectPathWorksToo) {
    FakePortal portal({QStringLiteral("--session-handle-type"), QStringLiteral("o")});
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    service->RegisterAll(kFiveChords);
    ASSERT_TRUE(WaitForBinds(portal, 1));
    portal.Press(QStringLiteral("1003"));
    EXPECT_TRUE(WaitForActivations(1));
    EXPECT_EQ(activations, std::vector<int>{1003});
}

TEST_F(PortalHotKeysTest, ARefusedSessionLeavesTheKeysSilentAndTheNextRegistrationAsksAgain) {
    FakePortal portal({QStringLiteral("--refuse")});
    ASSERT_TRUE(portal.Ready());
    auto service = Start();
    ASSERT_NE(service, nullptr);
    service->RegisterAll(kFiveChords);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.Calls(QStringLiteral("CreateSession")).size() == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(portal.Calls(QStringLiteral("BindShortcuts")).empty());
    EXPECT_TRUE(portal.Press(QStringLiteral("1000")).isEmpty()) << "no session was opened";
    service->RegisterAll(kFiveChords);
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.Calls(QStringLiteral("CreateSession")).size() == 2; }, 5000));
    EXPECT_TRUE(WaitForActivations(0));
}

TEST_F(PortalHotKeysTest, APortalWithoutGlobalShortcutsOrNoPortalAtAllIsNotUsed) {
    EXPECT_EQ(CreatePortalHotKeyService(), nullptr) << "no portal on the bus";
    FakePortal portal({QStringLiteral("--without-global-shortcuts")});
    ASSERT_TRUE(portal.Ready());
    EXPECT_EQ(CreatePortalHotKeyService(), nullptr) << "a portal without GlobalShortcuts";
}

} // namespace
} // namespace zelvano::platform

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
