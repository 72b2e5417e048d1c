// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel from a second start to the running copy: a local stream socket beside the
// single-instance lock, in the same private folder. The lock decides whether a copy runs;
// the socket only carries one request line and one reply line.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::platform {

// The socket beside `lockPath` ("Zelvano 6.0.lock" -> "Zelvano 6.0.socket").
std::filesystem::path InstanceSocketPath(const std::filesystem::path& lockPath);

// Sends `request` (one line, without its line break) to the copy listening at `socket`
// and returns its one-line reply. Nothing when no copy listens, the peer is another user,
// or no reply came within `timeout`.
std::optional<std::string> SendToRunningCopy(const std::filesystem::path& socket, std::string_view request,
                                             std::chrono::milliseconds timeout);

// True when the process at the other end of the connected local socket `fd` runs as this
// process's user.
bool PeerIsSameUser(int fd);

} // namespace zelvano::platform
