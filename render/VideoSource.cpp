#include "render/VideoSource.h"

#include <QAudio>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMutex>
#include <QOpenGLContext>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <atomic>

EDirectShowError::EDirectShowError(int ErrorCode) : Exception(QString()), FErrorCode(ErrorCode)
{
    switch (ErrorCode) {
    case VFW_E_INVALIDMEDIATYPE:
        SetMessage(QStringLiteral("Ivalid media type"));
        break;
    case VFW_E_INVALIDSUBTYPE:
        SetMessage(QStringLiteral("Invalid sub type"));
        break;
    case VFW_E_NEED_OWNER:
        SetMessage(QStringLiteral("Need owner"));
        break;
    case VFW_E_NOT_FOUND:
        SetMessage(QStringLiteral("File not found"));
        break;
    default:
        SetMessage(Format("DirectShow function failed. Error code %x", uint32_t(ErrorCode)));
    }
}

namespace {

// Frames are turned into pictures at most this often: the texture takes one
// every 50 ms, and converting every frame of a fast video costs for nothing.
constexpr qint64 ConvertInterval = 40;

class TQtVideoSource : public IVideoSource
{
public:
    TQtVideoSource()
    {
        FPlayer.setVideoOutput(&FSink);
        FPlayer.setAudioOutput(&FAudio);
    }
    ~TQtVideoSource() override { Close(); }

    void Open(const QString &FileName) override
    {
        Close();
        const QFileInfo fi(FileName);
        if (!fi.isFile())
            throw EDirectShowError(EDirectShowError::VFW_E_NOT_FOUND);
        if (!fi.isReadable())
            throw EDirectShowError(EDirectShowError::E_ACCESSDENIED);
        FFailed = false;
        // Frames may arrive on the framework's decoding thread: they are only
        // converted and kept there, under the lock.
        QObject::connect(&FSink, &QVideoSink::videoFrameChanged, &FContext,
                         [this](const QVideoFrame &F) { TakeFrame(F); }, Qt::DirectConnection);
        QObject::connect(&FPlayer, &QMediaPlayer::errorOccurred, &FContext,
                         [this](QMediaPlayer::Error E, const QString &) {
                             if (E != QMediaPlayer::NoError)
                                 FFailed = true;
                         });
        QObject::connect(&FPlayer, &QMediaPlayer::mediaStatusChanged, &FContext,
                         [this](QMediaPlayer::MediaStatus S) {
                             if (S == QMediaPlayer::InvalidMedia)
                                 FFailed = true;
                             else if (S == QMediaPlayer::EndOfMedia)
                                 NotifyEnd();
                         }, Qt::QueuedConnection);
        FPlayer.setSource(QUrl::fromLocalFile(fi.absoluteFilePath()));
        switch (FPlayer.error()) {
        case QMediaPlayer::NoError:
            break;
        case QMediaPlayer::FormatError:
            Close();
            throw EDirectShowError(EDirectShowError::VFW_E_INVALIDMEDIATYPE);
        case QMediaPlayer::AccessDeniedError:
            Close();
            throw EDirectShowError(EDirectShowError::E_ACCESSDENIED);
        default:
            Close();
            throw EDirectShowError(EDirectShowError::E_FAIL);
        }
        FPlayer.play();
    }

    void Close() override
    {
        QObject::disconnect(&FSink, nullptr, &FContext, nullptr);
        QObject::disconnect(&FPlayer, nullptr, &FContext, nullptr);
        if (!FPlayer.source().isEmpty()) {
            FPlayer.stop();
            FPlayer.setSource(QUrl());
        }
        QMutexLocker lock(&FLock);
        FFrame = QImage();
        FConverted.invalidate();
    }

    bool Failed() const override { return FFailed; }

    QImage CurrentFrame() override
    {
        QMutexLocker lock(&FLock);
        return FFrame;
    }

    QSize FrameSize() const override
    {
        QMutexLocker lock(&FLock);
        return FFrame.size();
    }

    void Rewind() override
    {
        FPlayer.setPosition(0);
        FPlayer.play();
    }

    bool HasAudio() const override { return FPlayer.hasAudio(); }
    double Volume() const override { return FVolume; }
    void SetVolume(double Decibels) override
    {
        FVolume = std::clamp(Decibels, -100.0, 0.0);
        FAudio.setVolume(QAudio::convertVolume(float(FVolume), QAudio::DecibelVolumeScale, QAudio::LinearVolumeScale));
    }
    // Qt's audio output has one volume for all channels: the balance is kept
    // and read back, but not heard.
    double Balance() const override { return FBalance; }
    void SetBalance(double Decibels) override { FBalance = std::clamp(Decibels, -100.0, 100.0); }

private:
    void TakeFrame(const QVideoFrame &Frame)
    {
        if (!Frame.isValid())
            return;
        {
            QMutexLocker lock(&FLock);
            if (FConverted.isValid() && FConverted.elapsed() < ConvertInterval)
                return;
            FConverted.start();
        }
        // The conversion may draw with a GL context of Qt's own; the thread's
        // current context is put back, in case it is a view's.
        QOpenGLContext *ctx = QOpenGLContext::currentContext();
        QSurface *surface = ctx ? ctx->surface() : nullptr;
        QImage img = Frame.toImage().convertToFormat(QImage::Format_RGB888);
        if (ctx && QOpenGLContext::currentContext() != ctx)
            ctx->makeCurrent(surface);
        QMutexLocker lock(&FLock);
        FFrame = std::move(img);
    }

    QObject FContext;
    QVideoSink FSink;
    QAudioOutput FAudio;
    QMediaPlayer FPlayer;
    mutable QMutex FLock;
    QImage FFrame;
    QElapsedTimer FConverted;
    std::atomic<bool> FFailed{false};
    double FVolume = 0, FBalance = 0;
};

} // namespace

std::unique_ptr<IVideoSource> NewQtVideoSource()
{
    // Qt's FFmpeg back-end reads AVI, WMV and MPEG files with the decoders
    // its package brings; the GStreamer one needs several plugin packages and
    // crashes without its base plugins. Chosen once, before the first player
    // exists, unless the user chose one.
    static const bool chosen = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
    return std::make_unique<TQtVideoSource>();
}
