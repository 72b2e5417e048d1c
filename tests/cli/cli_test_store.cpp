// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every zelvano-cli test: the commands read a settings store of their own in a
// temporary folder (the default state), never the user's, and the single-instance lock
// lives there too.
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

class DefaultStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelvano-cli-store-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        ::setenv("ZELVANO_REGISTRY", (folder_ / "registry.db").c_str(), 1);
        std::filesystem::create_directory(folder_ / "run");
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ZELVANO_TEST_DATA_DIRS, 1);
        ::unsetenv("ZELVANO_STANDARDS");
        using zelvano::platform::RegistryStore;
        auto opened = RegistryStore::Open(folder_ / "registry.db", RegistryStore::Mode::ReadWrite);
        zelvano::storage::StorageEnvironment env;
        env.registry = opened.store.get();
        env.directory = folder_;
        if (!zelvano::storage::Save(env, zelvano::storage::DefaultState()))
            throw std::runtime_error("cannot write the test's settings store");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] ::testing::Environment* const kDefaultStore =
    ::testing::AddGlobalTestEnvironment(new DefaultStoreEnvironment);

} // namespace
