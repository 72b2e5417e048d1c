// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain file-descriptor input and output for the command-line tool: sequential reads and
// writes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zelvano::cli {

// An input opened for reading; closes what it opened.
class InputFile {
public:
    // Opens `path`, or takes standard input for "-".
    static std::optional<InputFile> Open(const std::string& path, std::string& error);
    static InputFile Borrow(int fd, std::string name);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    const std::string& Name() const { return name_; }
    // Reads up to `capacity` bytes, returning what is there now (a pipe or a terminal may
    // give less); 0 at the end. Returns false on a read error.
    bool Read(char* buffer, std::size_t capacity, std::size_t& got, std::string& error);

private:
    InputFile(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}

    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
};

// Buffered writer over a descriptor that reports the first write error.
class OutputFile {
public:
    explicit OutputFile(int fd) : fd_(fd) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Flush(); }

    void Write(std::string_view bytes);
    // Writes what is buffered and then `bytes` at once, without copying them.
    void WriteThrough(std::string_view bytes);
    bool Flush();
    bool Failed() const { return failed_; }
    // The reader went away (a closed pipe): not an error for a filter, only its end.
    bool Closed() const { return closed_; }
    // Flushes; true when everything was written or the reader went away.
    bool Finish() { return Flush() || closed_; }

private:
    void WriteOut(std::string_view bytes);

    int fd_;
    std::string buffer_;
    bool failed_ = false;
    bool closed_ = false;
};

// A file written in place of another as a whole: the content goes to a new file in the same
// folder, which Commit() flushes to disk and renames over the target, so the target is
// either untouched or holds all of it. Dropped without Commit(), the new file goes away.
class ReplacementFile {
public:
    // A target that is a folder, a device, a pipe or a socket is refused; a symbolic link
    // is replaced by the file, never written through. An existing file's permissions are
    // kept; a new one gets the umask's.
    static std::optional<ReplacementFile> Create(const std::string& target, std::string& error);
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ~ReplacementFile();

    int Descriptor() const { return fd_; }
    bool Commit(std::string& error);

private:
    ReplacementFile(int fd, std::string target, std::string temporary)
        : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)) {}

    int fd_ = -1;
    std::string target_;
    std::string temporary_;
};

} // namespace zelvano::cli
