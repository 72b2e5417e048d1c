// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a settings store whose slot names hold spaces and Cyrillic letters, for the shell
// completion test: named_slots_store PATH.
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/settings_store.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: named_slots_store PATH\n", stderr);
        return 2;
    }
    using zelvano::platform::RegistryStore;
    const std::filesystem::path path = argv[1];
    auto opened = RegistryStore::Open(path, RegistryStore::Mode::ReadWrite);
    zelvano::storage::StorageEnvironment env;
    env.registry = opened.store.get();
    env.directory = path.parent_path();
    zelvano::storage::PersistentState state = zelvano::storage::DefaultState();
    state.storage.profileNames[8] = "Мой профиль";
    state.storage.profileNames[9] = "Keys: mine";
    return env.registry != nullptr && zelvano::storage::Save(env, state) ? 0 : 1;
}
