#pragma once
// The single-copy rule: an exclusive lock on "$XDG_RUNTIME_DIR/zelvano/Zelvano 6.0.lock"
// (or, without XDG_RUNTIME_DIR, in a private folder /tmp/zelvano-<uid>), held for the life
// of the process. The kernel releases it when the process dies, so a crash never blocks
// the next start.

#include <filesystem>

namespace zelvano::platform {

class SingleInstanceLock {
public:
    enum class State {
        Acquired,    // this process holds the lock
        HeldByOther, // another process (the running desktop program) holds it
        Unavailable, // the lock file could not be made
    };

    // The lock file of the current user.
    static std::filesystem::path DefaultPath();

    // Tries once, without waiting.
    explicit SingleInstanceLock(const std::filesystem::path& path = DefaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State Status() const { return state_; }
    bool Held() const { return state_ == State::Acquired; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

} // namespace zelvano::platform
