// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While one lives, this process cannot make a file larger than a given size, as on a full
// disk: a write past it takes what fits and then fails with EFBIG (the SIGXFSZ it raises is
// ignored meanwhile). The limit and the signal's handling are put back at its end.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace zelvano::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        EXPECT_TRUE(set_);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set() const { return set_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace zelvano::testing
