// The system's error code behind a failed file operation. The file streams
// throw their usual exceptions with this mixed in, so that a window can give
// the reason in its own language: OsErrorOf(e) finds it (0 when none).
#pragma once

#include <exception>

class TOsErrorCode
{
public:
    explicit TOsErrorCode(int Err) noexcept : FOsError(Err) {}
    virtual ~TOsErrorCode() = default;
    int OsError() const noexcept { return FOsError; }

private:
    int FOsError;
};

inline int OsErrorOf(const std::exception &E) noexcept
{
    const auto *code = dynamic_cast<const TOsErrorCode *>(&E);
    return code ? code->OsError() : 0;
}
