// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single-copy rule: an exclusive lock on "$XDG_RUNTIME_DIR/zelvano/Zelvano 6.0.lock"
// (or, without XDG_RUNTIME_DIR, in a private folder /tmp/zelvano-<uid>), held for the life
// of the process. The kernel releases it when the process dies, so a crash never blocks
// the next start. The folder is used only when it is this user's and mode 0700: anyone
// else who made it first could otherwise turn the lock off.

#include <filesystem>
#include <optional>
#include <string>

namespace zelvano::platform {

class SingleInstanceLock {
public:
    enum class State {
        Acquired,    // this process holds the lock
        HeldByOther, // another process (the running desktop program) holds it
        Unavailable, // the lock file could not be made, or its folder is not private (Problem)
    };

    // The lock file of the current user.
    static std::filesystem::path DefaultPath();
    // Why the folder of the lock at `path` must not be used; nothing when it is sound or
    // does not exist yet. Makes nothing.
    static std::optional<std::string> FolderProblem(const std::filesystem::path& path);

    // Tries once, without waiting.
    explicit SingleInstanceLock(const std::filesystem::path& path = DefaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State Status() const { return state_; }
    bool Held() const { return state_ == State::Acquired; }
    // Unavailable: why, naming the file or folder.
    const std::string& Problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string problem_;
};

} // namespace zelvano::platform
