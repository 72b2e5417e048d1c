#pragma once
// Plain file-descriptor input and output for the command-line tool: large sequential
// reads and writes, and a way to make any input readable twice.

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
    // Reads up to `capacity` bytes; 0 at the end. Returns false on a read error.
    bool Read(char* buffer, std::size_t capacity, std::size_t& got, std::string& error);
    // Prepares the input to be read twice. An input that cannot seek (a pipe, a terminal)
    // is copied to an unlinked temporary file first, so memory stays bounded.
    bool EnsureRereadable(std::string& error);
    // Goes back to where the input started.
    bool Rewind(std::string& error);

private:
    InputFile(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}
    bool SpoolToTemporaryFile(std::string& error);

    int fd_ = -1;
    bool owned_ = false;
    off_t start_ = 0;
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
    bool Flush();
    bool Failed() const { return failed_; }

private:
    int fd_;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace zelvano::cli
