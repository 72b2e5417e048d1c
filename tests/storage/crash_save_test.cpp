// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at any moment leaves the store holding the complete old state or the
// complete new one: a child process saves over and over and is killed at random moments.
#include "temp_dir.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/storage/settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvano::storage {
namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;
using testing::TempDir;

// Every key, value, type and byte of the store, in a canonical order.
void Dump(const RegistryStore& store, RegistryStore::Key key, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& name : store.ValueNames(key)) {
        const auto value = store.GetValue(key, name);
        out += name + ":" + std::to_string(static_cast<int>(value->type)) + ":" + value->data + "\n";
    }
    for (const auto& name : store.SubkeyNames(key))
        Dump(store, *store.OpenKey(key, name), path + "\\" + name, out);
}

std::string Dump(const fs::path& path) {
    const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
    if (!opened.store || opened.damaged)
        return "damaged";
    std::string out;
    Dump(*opened.store, RegistryStore::kRoot, "", out);
    return out;
}

// Two states that differ everywhere: options, language, texts, profile rows and the
// names of half the profile subkeys.
std::array<PersistentState, 2> TwoStates() {
    std::array<PersistentState, 2> states = {DefaultState(), DefaultState()};
    PersistentState& b = states[1];
    b.settings.wrapWords = 0;
    b.profiles.current = 3;
    b.interfaceLanguage = kLanguageRussian;
    b.texts = {BufferFromPaneText(u"second state"), BufferFromPaneText(u"второе")};
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; slot += 2)
        b.storage.profileNames[slot] += " B";
    for (auto& profile : b.profiles.profiles)
        profile.translation.push_back({u"b", u"б", 3});
    states[0].texts = {BufferFromPaneText(u"first state"), {}};
    // Each is saved over the other.
    states[0].storageAtLoad = b.storage;
    b.storageAtLoad = states[0].storage;
    states[0].currentProfileAtLoad = b.profiles.current;
    b.currentProfileAtLoad = states[0].profiles.current;
    return states;
}

void SaveTo(const fs::path& path, const PersistentState& state) {
    const auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
    StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = path.parent_path();
    ASSERT_TRUE(Save(env, state));
}

TEST(CrashDuringSave, TheStoreHoldsTheOldOrTheNewStateNeverAMix) {
    const auto states = TwoStates();
    TempDir dir;
    const fs::path reference = dir / "reference.db";
    SaveTo(reference, states[0]);
    SaveTo(reference, states[1]);
    const std::string dumpB = Dump(reference);
    SaveTo(reference, states[0]);
    const std::string dumpA = Dump(reference);
    ASSERT_NE(dumpA, dumpB);

    const fs::path store = dir / "registry.db";
    SaveTo(store, states[0]);
    int iterations = 60;
    if (const char* n = std::getenv("ZELVANO_CRASH_ITERATIONS"))
        iterations = std::atoi(n);
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    int sawA = 0, sawB = 0, hotJournals = 0;
    std::size_t other = 1; // the state the store does not hold: the child saves it first
    int rolledBack = 0;    // kills inside the child's first save: the store kept its state
    for (int i = 0; i < iterations; ++i) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two states in turn until killed; the store's state alternates. One
            // byte on the pipe says one more save is complete.
            ::close(saved[0]);
            const auto opened = RegistryStore::Open(store, RegistryStore::Mode::ReadWrite);
            StorageEnvironment env;
            env.registry = opened.store.get();
            env.directory = dir.Path();
            for (std::size_t n = other;; ++n) {
                if (!Save(env, states[n % 2]))
                    ::_exit(1);
                if (::write(saved[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(saved[1]);
        // Every other kill waits for one complete save first, so both states turn up however
        // slow or busy the machine is; the random delay lands the kill anywhere after that.
        for (int complete = 0; complete < i % 2; ++complete) {
            char byte = 0;
            ASSERT_EQ(::read(saved[0], &byte, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        ::close(saved[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A journal left behind means the kill came in the middle of a transaction.
        std::error_code ec;
        if (fs::exists(dir / "registry.db-journal", ec) && fs::file_size(dir / "registry.db-journal", ec) > 0) {
            ++hotJournals;
        }
        const std::string dump = Dump(store);
        const std::size_t before = other;
        if (dump == dumpA) {
            ++sawA;
            other = 1;
        } else if (dump == dumpB) {
            ++sawB;
            other = 0;
        } else {
            FAIL() << "after kill " << i << " the store holds neither state:\n" << dump.substr(0, 2000);
        }
        if (other == before)
            ++rolledBack;
    }
    std::cout << "kills: " << iterations << "; first state " << sawA << ", second state " << sawB
              << "; killed inside a transaction " << hotJournals << ", store unchanged by the interrupted save "
              << rolledBack << "\n";
    EXPECT_GT(hotJournals, 0);
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

} // namespace
} // namespace zelvano::storage
