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

private:
    int fd_;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace zelvano::cli
