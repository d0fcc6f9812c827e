// The frames of a video file as RGB pictures, with its sound's volume and
// balance: what a video texture needs of a media framework. The texture
// drives it from the view's thread; a framework may decode on threads of its
// own, but the texture makes every GL call itself.
#pragma once

#include "platform/SysUtils.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// A video could not be played. The error codes are those of the video
// playback layer of the earlier program, kept for their messages.
class EDirectShowError : public Exception
{
public:
    explicit EDirectShowError(int ErrorCode);
    explicit EDirectShowError(const QString &Msg) : Exception(Msg) {}
    int ErrorCode() const noexcept { return FErrorCode; }

    static constexpr int VFW_E_INVALIDMEDIATYPE = int(0x80040200);
    static constexpr int VFW_E_INVALIDSUBTYPE = int(0x80040201);
    static constexpr int VFW_E_NEED_OWNER = int(0x80040202);
    static constexpr int VFW_E_NOT_FOUND = int(0x80040216);
    static constexpr int E_ACCESSDENIED = int(0x80070005);
    static constexpr int E_FAIL = int(0x80004005);

private:
    int FErrorCode = 0;
};

class IVideoSource
{
public:
    virtual ~IVideoSource() = default;

    // Starts playing the file from its beginning; EDirectShowError when it
    // cannot be played. A file whose frames turn out undecodable later
    // reports Failed.
    virtual void Open(const QString &FileName) = 0;
    virtual void Close() = 0;
    virtual bool Failed() const = 0;
    // The newest decoded frame (RGB888), null before the first one.
    virtual QImage CurrentFrame() = 0;
    // The size of the video's frames; empty until known.
    virtual QSize FrameSize() const = 0;
    // Plays again from the beginning (the video reached its end).
    virtual void Rewind() = 0;

    // Without sound there is no volume or balance to read.
    virtual bool HasAudio() const = 0;
    // Attenuation of the sound in decibels: 0 full, -100 silent.
    virtual double Volume() const = 0;
    virtual void SetVolume(double Decibels) = 0;
    // Attenuation of one channel in decibels, -100..100: below 0 the right
    // one is quieter, above 0 the left one.
    virtual double Balance() const = 0;
    virtual void SetBalance(double Decibels) = 0;

    // Called on the thread that opened the source when the video has played
    // to its end; the texture rewinds it, so that it loops.
    void SetOnEnd(std::function<void()> Handler) { FOnEnd = std::move(Handler); }

protected:
    void NotifyEnd()
    {
        if (FOnEnd)
            FOnEnd();
    }

private:
    std::function<void()> FOnEnd;
};

// The source on Qt Multimedia. It needs the event loop of the thread that
// opens it.
std::unique_ptr<IVideoSource> NewQtVideoSource();
