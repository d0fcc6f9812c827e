/*
 * Wraps zlib as a compressing and a decompressing stream over another TStream, and as two one-shot
 * functions on memory. The streams pass data through a 64 KiB buffer held in their Impl: Write
 * deflates into it and forwards the result to dest, while Read refills it from source and inflates
 * straight into the caller's memory. The compressed data is complete only after Finish, which the
 * destructor calls if nobody did. The one-shot functions own their z_stream and release it on each
 * way out once it has been set up.
 */
#include "platform/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kBufSize = 65536;

QString ZMessage(int code, const z_stream &zs)
{
    // zlib sets msg only for some errors and leaves it null for others; zError has a general text
    // for each code.
    if (zs.msg)
        return QString::fromLatin1(zs.msg);
    return QString::fromLatin1(zError(code));
}

} // namespace

// ---------------------------------------------------------------------------

struct TZCompressionStream::Impl
{
    // Borrowed: it has to outlive the compressing stream, whose destructor may still write to it.
    TStream &dest;
    z_stream zs{};
    std::vector<unsigned char> out;
    int64_t taken = 0;
    bool finished = false;

    explicit Impl(TStream &d) : dest(d), out(kBufSize) {}

    // Hands one bufferful after another to dest until deflate leaves room in out, which shows that
    // nothing more is waiting. With Z_FINISH it also goes on until Z_STREAM_END, when the closing
    // checksum is out.
    void Drain(int flush)
    {
        int rc;
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                throw EZCompressionError(ZMessage(rc, zs));
            dest.WriteBuffer(out.data(), int64_t(out.size() - zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
};

TZCompressionStream::TZCompressionStream(TStream &dest, int level)
    : d(std::make_unique<Impl>(dest))
{
    // zlib's state points back to its z_stream, so the struct must stay at one address; keeping
    // Impl on the heap ensures that.
    int rc = deflateInit(&d->zs, level);
    if (rc != Z_OK)
        throw EZCompressionError(ZMessage(rc, d->zs));
}

TZCompressionStream::~TZCompressionStream()
{
    // Finish still needs the deflate state, so it has to run before deflateEnd frees it.
    try {
        Finish();
    } catch (...) {
        // a destructor can't report; callers that care call Finish()
    }
    deflateEnd(&d->zs);
}

int64_t TZCompressionStream::Read(void *, int64_t)
{
    throw EZCompressionError(QStringLiteral("Invalid stream operation"));
}

int64_t TZCompressionStream::Write(const void *buffer, int64_t count)
{
    if (d->finished)
        throw EZCompressionError(QStringLiteral("Invalid stream operation"));
    int64_t left = count;
    auto *p = static_cast<const unsigned char *>(buffer);
    while (left > 0) {
        // avail_in is a uInt, so large input goes in pieces of at most 1 GiB; 2.5 GiB takes passes
        // of 1, 1 and 0.5.
        uInt chunk = uInt(std::min<int64_t>(left, 1 << 30));
        d->zs.next_in = const_cast<unsigned char *>(p);
        d->zs.avail_in = chunk;
        // deflate may stop early when out is full, and may also take input without giving output
        // yet. What it holds back comes out in a later call or in Finish.
        while (d->zs.avail_in > 0) {
            d->zs.next_out = d->out.data();
            d->zs.avail_out = uInt(d->out.size());
            int rc = deflate(&d->zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                throw EZCompressionError(ZMessage(rc, d->zs));
            d->dest.WriteBuffer(d->out.data(), int64_t(d->out.size() - d->zs.avail_out));
        }
        p += chunk;
        left -= chunk;
    }
    d->taken += count > 0 ? count : 0;
    return count > 0 ? count : 0;
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (offset == 0 && origin == TSeekOrigin::soCurrent)
        return d->taken;
    throw EZCompressionError(QStringLiteral("Invalid stream operation"));
}

void TZCompressionStream::Finish()
{
    if (d->finished)
        return;
    // Set before draining, so that when Finish throws, the destructor doesn't write to dest a
    // second time.
    d->finished = true;
    d->zs.next_in = nullptr;
    d->zs.avail_in = 0;
    d->Drain(Z_FINISH);
}

// ---------------------------------------------------------------------------

struct TZDecompressionStream::Impl
{
    TStream &source;
    // Where the compressed data begins in source, which needn't be 0; a rewind returns here.
    int64_t sourceStart;
    z_stream zs{};
    std::vector<unsigned char> in;
    // Decompressed bytes handed out since the start or the last rewind, which serves as the
    // stream's position.
    int64_t produced = 0;
    bool ended = false;

    explicit Impl(TStream &s) : source(s), sourceStart(s.Position()), in(kBufSize) {}

    void Init()
    {
        // Clearing also sets avail_in to 0, so after a rewind the next Read refills from source
        // instead of using old input.
        zs = z_stream{};
        int rc = inflateInit(&zs);
        if (rc != Z_OK)
            throw EZDecompressionError(ZMessage(rc, zs));
    }
};

TZDecompressionStream::TZDecompressionStream(TStream &source)
    : d(std::make_unique<Impl>(source))
{
    d->Init();
}

TZDecompressionStream::~TZDecompressionStream()
{
    inflateEnd(&d->zs);
}

int64_t TZDecompressionStream::Read(void *buffer, int64_t count)
{
    if (count <= 0 || d->ended)
        return 0;
    auto *out = static_cast<unsigned char *>(buffer);
    int64_t done = 0;
    while (done < count && !d->ended) {
        if (d->zs.avail_in == 0) {
            int64_t n = d->source.Read(d->in.data(), int64_t(d->in.size()));
            // The source ran dry before Z_STREAM_END, so the data is cut short; returning a short
            // count would look like a normal end.
            if (n <= 0)
                throw EZDecompressionError(QStringLiteral("Unexpected end of compressed data"));
            d->zs.next_in = d->in.data();
            d->zs.avail_in = uInt(n);
        }
        d->zs.next_out = out + done;
        d->zs.avail_out = uInt(std::min<int64_t>(count - done, 1 << 30));
        uInt before = d->zs.avail_out;
        int rc = inflate(&d->zs, Z_NO_FLUSH);
        done += before - d->zs.avail_out;
        if (rc == Z_STREAM_END) {
            d->ended = true;
            // Give back what we read past the end of the zlib stream, so the
            // source is positioned right after it.
            if (d->zs.avail_in > 0)
                d->source.Seek(-int64_t(d->zs.avail_in), TSeekOrigin::soCurrent);
            // Say a 100-byte zlib stream starts a large source: a full first read leaves 65436
            // bytes unused, and the seek puts the source back at 100. Those bytes are no longer
            // ours.
            d->zs.avail_in = 0;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Z_BUF_ERROR only means no progress was possible this time, so the loop goes on. A
            // stream that asks for a preset dictionary ends here like a damaged one.
            throw EZDecompressionError(ZMessage(rc, d->zs));
        }
    }
    d->produced += done;
    return done;
}

int64_t TZDecompressionStream::Write(const void *, int64_t)
{
    throw EZDecompressionError(QStringLiteral("Invalid stream operation"));
}

int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t target;
    if (origin == TSeekOrigin::soBeginning)
        target = offset;
    else if (origin == TSeekOrigin::soCurrent)
        target = d->produced + offset;
    else
        throw EZDecompressionError(QStringLiteral("Invalid stream operation"));
    if (target == d->produced)
        return d->produced;
    if (target < d->produced) {
        // Going back means inflating anew, which is offered for 0 alone: at position 100,
        // Seek(-100, soCurrent) restarts and Seek(50, soBeginning) raises.
        if (target != 0)
            throw EZDecompressionError(QStringLiteral("Invalid stream operation"));
        // The old state must be freed before Init overwrites zs, or its memory would leak.
        inflateEnd(&d->zs);
        d->source.SetPosition(d->sourceStart);
        d->produced = 0;
        d->ended = false;
        d->Init();
        return 0;
    }
    unsigned char buf[8192];
    while (d->produced < target) {
        // Read advances produced itself. Going from 0 to 20000 takes reads of 8192, 8192 and 3616
        // bytes.
        int64_t n = Read(buf, std::min<int64_t>(sizeof buf, target - d->produced));
        // A seek beyond the end stops there, so the returned position can be less than the target.
        if (n <= 0)
            break;
    }
    return d->produced;
}

int64_t TZDecompressionStream::GetSize()
{
    return -1;
}

bool TZDecompressionStream::AtEnd() const
{
    return d->ended;
}

// ---------------------------------------------------------------------------

QByteArray ZCompress(const void *data, int64_t size, int level)
{
    z_stream zs{};
    int rc = deflateInit(&zs, level);
    if (rc != Z_OK)
        throw EZCompressionError(ZMessage(rc, zs));
    QByteArray out;
    // deflateBound gives the worst case for this size and level, so a single deflate call with
    // Z_FINISH can complete and no growing loop is needed.
    out.resize(qsizetype(deflateBound(&zs, uLong(size > 0 ? size : 0))));
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    zs.avail_in = uInt(size > 0 ? size : 0);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    rc = deflate(&zs, Z_FINISH);
    const qsizetype written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EZCompressionError(QString::fromLatin1(zError(rc)));
    out.truncate(written);
    return out;
}

QByteArray ZDecompress(const void *data, int64_t size, int64_t maxSize, int64_t *consumed)
{
    z_stream zs{};
    int rc = inflateInit(&zs);
    if (rc != Z_OK)
        throw EZDecompressionError(ZMessage(rc, zs));
    QByteArray out;
    // Start from a guess and double; never beyond maxSize.
    int64_t cap = std::min<int64_t>(std::max<int64_t>(size * 4, 4096), maxSize);
    // 5000 input bytes start with 20000, 100 bytes with 4096, and 100 bytes under a maxSize of
    // 1000 with 1000.
    out.resize(qsizetype(cap));
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    zs.avail_in = uInt(size > 0 ? size : 0);
    for (;;) {
        // Worked out anew on each pass, because resize can move the buffer; total_out is how much
        // is already in place.
        zs.next_out = reinterpret_cast<Bytef *>(out.data()) + zs.total_out;
        zs.avail_out = uInt(std::min<int64_t>(out.size() - int64_t(zs.total_out), 1 << 30));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // No input left and no progress: the stream is cut short. Empty input ends here too.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw EZDecompressionError(QStringLiteral("Unexpected end of compressed data"));
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            QString msg = ZMessage(rc, zs);
            inflateEnd(&zs);
            throw EZDecompressionError(msg);
        }
        if (zs.avail_out == 0) {
            // The buffer is full and the stream hasn't ended. With a maxSize of 10000 it grows
            // 4096, 8192, 10000, and the next full pass raises.
            if (out.size() >= maxSize) {
                inflateEnd(&zs);
                throw EZDecompressionError(QStringLiteral("Decompressed data too large"));
            }
            int64_t next = std::min<int64_t>(int64_t(out.size()) * 2, maxSize);
            out.resize(qsizetype(next));
        }
    }
    out.truncate(qsizetype(zs.total_out));
    // Set on success only. Bytes after the zlib stream aren't counted, so a caller can go on
    // reading at data + *consumed.
    if (consumed)
        *consumed = int64_t(zs.total_in);
    inflateEnd(&zs);
    return out;
}
