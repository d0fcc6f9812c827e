// zlib (RFC 1950) streams over other streams, and one-shot helpers.
#pragma once

#include "platform/Classes.h"

#include <QByteArray>
#include <memory>

// Compresses everything written to it into `dest`. Finish() completes the
// zlib stream; the destructor finishes too, swallowing errors, so call Finish()
// where a failure must be reported.
class TZCompressionStream : public TStream
{
public:
    explicit TZCompressionStream(TStream &dest, int level = -1 /* Z_DEFAULT_COMPRESSION */);
    ~TZCompressionStream() override;

    int64_t Read(void *buffer, int64_t count) override;   // EZCompressionError
    int64_t Write(const void *buffer, int64_t count) override;
    // Only Seek(0, soCurrent) (the position: bytes taken in) is allowed.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Inflates a zlib stream read from `source`, which is read from its current
// position. Forward seeks are done by reading; seeking back to 0 restarts.
// The end of the zlib stream reads as the end of this stream; damaged data
// raises EZDecompressionError.
class TZDecompressionStream : public TStream
{
public:
    explicit TZDecompressionStream(TStream &source);
    ~TZDecompressionStream() override;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;   // EZDecompressionError
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;   // -1: unknown
    bool AtEnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One-shot zlib helpers (default level 6 unless given).
QByteArray ZCompress(const void *data, int64_t size, int level = -1);
// Inflates a whole zlib stream. `maxSize` bounds the output; exceeding it or
// damaged data raises EZDecompressionError. `consumed` (optional) receives the
// number of input bytes the zlib stream occupied.
QByteArray ZDecompress(const void *data, int64_t size, int64_t maxSize = INT64_MAX,
                       int64_t *consumed = nullptr);
