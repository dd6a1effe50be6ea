// A stdio stream that collects what the console prints.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Owns the buffer and size that open_memstream keeps up to date. It cannot be copied, because both
// copies would close the same stream and free the same buffer.
class MemOut {
public:
    MemOut() : file_(open_memstream(&buffer_, &size_)) {}
    ~MemOut()
    {
        std::fclose(file_);
        std::free(buffer_);
    }
    MemOut(const MemOut&) = delete;
    MemOut& operator=(const MemOut&) = delete;

    std::FILE* file() const { return file_; }
    // Flushes first, because open_memstream only brings buffer_ and size_ up to date at a flush or
    // close; without it the newest output would be missing from the text.
    std::string text()
    {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    // Declared before file_, so these initializers run before open_memstream is given their
    // addresses in the constructor.
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};
