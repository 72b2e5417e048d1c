// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs zelvano-cli commands in this process, with standard input and output in temporary
// files and standard error captured.

#include "cli_app.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zelvano::cli::testing {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string ReadAll(int fd) {
    std::string data;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<std::size_t>(n));
    return data;
}

// `terminal`: the tool is told its standard error is a terminal.
inline Result RunTool(const std::vector<std::string>& args, const std::string& input = "", bool terminal = false) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    ::lseek(::fileno(in), 0, SEEK_SET);
    std::ostringstream err;
    const int status = RunCli(args, {::fileno(in), ::fileno(out), err, terminal});
    Result r{status, ReadAll(::fileno(out)), err.str()};
    std::fclose(in);
    std::fclose(out);
    return r;
}

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelvano-cli-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? path_.string() : (path_ / relative).string();
    }
    // Writes a file, making its folders; returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary) << bytes;
        return Path(relative);
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Relative path -> content ("/" for a folder).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> items;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            const std::string relative = entry.path().lexically_relative(path_).string();
            items[relative] = entry.is_directory() ? "/" : Read(relative);
        }
        return items;
    }

private:
    std::filesystem::path path_;
};

} // namespace zelvano::cli::testing
