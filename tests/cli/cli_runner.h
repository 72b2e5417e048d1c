#pragma once
// Runs zelvano-cli commands in this process, with standard input and output in temporary
// files and standard error captured.

#include "cli_app.h"

#include <cstdio>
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

inline Result RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    ::lseek(::fileno(in), 0, SEEK_SET);
    std::ostringstream err;
    const int status = RunCli(args, {::fileno(in), ::fileno(out), err});
    Result r{status, ReadAll(::fileno(out)), err.str()};
    std::fclose(in);
    std::fclose(out);
    return r;
}

} // namespace zelvano::cli::testing
