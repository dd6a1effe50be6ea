#include "console/screen_record.h"

ScreenRecord::ScreenRecord(std::FILE* target) : target_(target)
{
    cookie_io_functions_t io{};
    io.write = &ScreenRecord::Write;
    file_ = fopencookie(this, "w", io);
}

ScreenRecord::~ScreenRecord()
{
    if (file_)
        std::fclose(file_);
}

ssize_t ScreenRecord::Write(void* cookie, const char* bytes, size_t size)
{
    auto* self = static_cast<ScreenRecord*>(cookie);
    self->text_.append(bytes, size);
    if (self->text_.size() > kMaxKept)
        self->text_.erase(0, self->text_.size() - kMaxKept);
    // The target gets it at once: the console flushes before it waits. A
    // failing target keeps its own error; the record has the bytes.
    std::fwrite(bytes, 1, size, self->target_);
    std::fflush(self->target_);
    return ssize_t(size);
}

void ScreenRecord::Start()
{
    if (file_)
        std::fflush(file_);
    text_.clear();
}

void ScreenRecord::Replay()
{
    if (file_)
        std::fflush(file_);
    std::fwrite(text_.data(), 1, text_.size(), target_);
    std::fflush(target_);
}
