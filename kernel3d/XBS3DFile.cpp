/*
 * Writes and reads the native model document, and takes single pieces (picture, fastener name,
 * cabinet) out of one through short-lived documents that have no designer. A save puts out the
 * magic, the header document and then the main document; a load takes them in that order and may
 * stop after the header. WriteHeader only prepares sections and versions in memory, so it belongs
 * before SaveToStream, which doesn't call it. Pictures come from the header's "Thumbnail" node or,
 * when no known magic is found, from an XML parse, and both routes end in LoadPng.
 */
#include "kernel3d/XBS3DFile.h"

#include "core/LibManager.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/Classes.h"
#include "platform/ReadFailure.h"
#include "platform/ZLib.h"

#include <QPainter>
#include <QXmlStreamReader>

#include <cstring>

namespace {

// A PNG whose chunks fit in its bytes is handed to the image reader; the
// library behind it takes a chunk's stated length for the room to allocate,
// so a damaged length asked it for gigabytes.
bool LoadPng(const QByteArray &Png, QImage &Img)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    // The literal also has a closing zero byte, so the comparison is limited to the 8 signature
    // bytes.
    if (Png.size() < 8 || std::memcmp(Png.constData(), signature, 8) != 0)
        return false;
    const auto *p = reinterpret_cast<const uint8_t *>(Png.constData());
    for (int64_t at = 8; at < Png.size();) {
        // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. This test
        // also keeps the reads of length and type below inside the array.
        if (Png.size() - at < 12)
            return false;
        // Big-endian, and widened before the shift so that a high top byte can't turn the length
        // negative. Bytes 00 00 00 0D give 13, so a first chunk at 8 is followed by one at 8 + 12
        // + 13 = 33.
        const int64_t length = int64_t(p[at]) << 24 | int64_t(p[at + 1]) << 16 | int64_t(p[at + 2]) << 8 | p[at + 3];
        if (length > Png.size() - at - 12)
            return false;
        // Bytes after IEND are not checked. Data that ends on a chunk boundary without IEND also
        // leaves the loop and goes to the image reader.
        const bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end)
            break;
    }
    return Img.loadFromData(Png, "PNG");
}
// A thumbnail block this small holds no picture worth decoding.
constexpr int kMinThumbnailSize = 100;
// The XML read for a thumbnail is bounded as the model XML reader bounds it.
constexpr int64_t kMaxThumbnailXml = int64_t(1) << 30;

uint32_t MagicOf(const uint8_t (&b)[4]) noexcept
{
    // Lowest byte first whatever the host's byte order, to match XBS3DMagic: "QV85" gives
    // 0x35385651.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t ReadMagic(TStream &Stream)
{
    uint8_t b[4];
    Stream.ReadBuffer(b, 4);
    return MagicOf(b);
}

bool IsLibraryPath(const QString &FileName)
{
    return !ExtractLibraryFileName(FileName).isEmpty();
}

// Feeds the XML text of a model XML stream (plain or in the "QV80" envelope)
// to Reader piece by piece, until Reader has what it wants.
class TXmlFeed
{
public:
    explicit TXmlFeed(TStream &Stream) : FStream(Stream)
    {
        const int64_t start = Stream.Position();
        char magic[4] = {};
        // Inflating starts right behind the 4 magic bytes. Plain text has no magic, so the stream
        // is set back and the parser gets those first characters too.
        if (Stream.Read(magic, 4) == 4 && std::memcmp(magic, "QV80", 4) == 0)
            FInflate = std::make_unique<TZDecompressionStream>(Stream);
        else
            Stream.SetPosition(start);
    }
    // False at the end of the text.
    bool Next(QXmlStreamReader &Reader)
    {
        char buf[65536];
        const int64_t n = FInflate ? FInflate->Read(buf, sizeof(buf)) : FStream.Read(buf, sizeof(buf));
        if (n <= 0)
            return false;
        // Counts text after inflation, so a small compressed stream that expands past the limit is
        // stopped as well. Exactly 2^30 bytes still pass.
        FTotal += n;
        if (FTotal > kMaxThumbnailXml)
            throw EReadError(QString::fromLatin1(SysConst::SReadError));
        Reader.addData(QByteArray(buf, qsizetype(n)));
        return true;
    }

private:
    TStream &FStream;
    std::unique_ptr<TZDecompressionStream> FInflate;
    int64_t FTotal = 0;
};

// The picture of a model XML stream. The parse stops at the first complete
// "Thumbnail" or "Article" element, so a large model is not read for its
// picture; only a "Thumbnail" right below the root holds it.
bool LoadXmlThumbnail(TStream &Stream, QImage &Bitmap)
{
    TXmlFeed feed(Stream);
    QXmlStreamReader reader;
    QByteArray picture;
    int depth = 0;   // of the element being read: the root is 1
    bool found = false;
    for (;;) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::Invalid) {
            // The reader starts without data, so running out of input is the normal way to ask for
            // the next piece; parsing resumes where it stopped. Another error, or the end of the
            // feed, means no picture.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed.Next(reader))
                continue;
            return false;
        }
        if (t == QXmlStreamReader::EndDocument)
            return false;
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (t == QXmlStreamReader::Characters && depth == 2 && !found) {
            // The text of one element may arrive in several pieces, so it is appended.
            picture += reader.text().toLatin1();
        } else if (t == QXmlStreamReader::EndElement) {
            const bool thumbnail = reader.name() == u"Thumbnail";
            // A "Thumbnail" deeper than level 2 leaves this false yet still ends the search below,
            // as does an "Article" at any depth.
            found = thumbnail && depth == 2;
            if (thumbnail || reader.name() == u"Article")
                break;
            --depth;
            // Drops the text of the element just closed; otherwise that of earlier sections would
            // stand before the thumbnail's base64.
            picture.clear();
        }
    }
    QImage img;
    if (!found || !LoadPng(QByteArray::fromBase64(picture), img))
        return false;
    Bitmap = img;
    return true;
}
} // namespace

// --- the document --------------------------------------------------------------

TXBS3DFile::TXBS3DFile(TDesigner3D *ADS) : TXBS3D(ADS), FHeader(std::make_unique<TXBS3D>(ADS, "Header"))
{
    WriteVersion();
}

TXBS3DFile::~TXBS3DFile() = default;

void TXBS3DFile::WriteVersion()
{
    // A version already set is kept, so a document loaded as 11 is written as 11 again. From 0 the
    // fields become "Version" 13, "VersionMajor" 10 and "VersionMinor" 13.
    if (Version() == 0)
        SetVersion(kXBS3DVersion);
    FHeader->SetVersion(Version());
    FHeader->OverwriteInteger("Version", Version());
    OverwriteInteger("VersionMajor", kXBS3DVersionMajor);
    OverwriteInteger("VersionMinor", Version());
}

void TXBS3DFile::WriteHeader()
{
    SetCompress(true);
    SetName("Document");
    WriteVersion();
    // These calls are made for their side effect: each creates its section when missing and leaves
    // an existing one as it is. The first two go into the header document, the rest into this one.
    ThumbnailNode();
    ArticleNode();
    EstimateNode();
    FurnListNode();
    ModelNode();
}

void TXBS3DFile::SaveToStream(TStream &Stream)
{
    Stream.WriteBuffer("QV85", 4);
    FHeader->SetCompress(false);
    FHeader->SaveToStream(Stream);
    // The qualified call writes the main document; an unqualified one would call this method again
    // without end.
    TXBS3D::SaveToStream(Stream);
}

void TXBS3DFile::LoadFromStream(TStream &Stream)
{
    const uint32_t magic = ReadMagic(Stream);
    // Tested before any member changes, so a refused stream leaves the document as it was, though
    // the stream has moved on by 4 bytes.
    if (magic != kXBS3DHeaderQV85 && magic != kXBS3DHeaderQVSL)
        throw EReadError(QStringLiteral("Invalid XBS file header"));
    FFileHeader = magic;
    if (magic == kXBS3DHeaderQVSL) {
        // No header document: what an earlier load left there goes.
        FHeader->Clear();
    } else {
        FHeader->LoadFromStream(Stream);
        // Gives a header-only load its version; a full load replaces it with "VersionMinor" below.
        SetVersion(FHeader->ReadInteger("Version", 0));
    }
    if (LoadHeaderOnly)
        return;
    TXBS3D::LoadFromStream(Stream);
    SetVersion(ReadInteger("VersionMinor", 0));
}

void TXBS3DFile::SaveToFile(const QString &FileName)
{
    SaveModelFile(FileName, [this](TStream &s) { SaveToStream(s); });
}

void TXBS3DFile::LoadFromFile(const QString &FileName)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    LoadFromStream(*s);
}

void SaveModelFile(const QString &FileName, const std::function<void(TStream &)> &Write)
{
    if (IsLibraryPath(FileName)) {
        // Made whole first: opening the library's document empties it.
        TMemoryStream m;
        Write(m);
        std::unique_ptr<TStream> s = GetLibManager().OpenFileStream(FileName, fmCreate);
        s->WriteBuffer(m.Memory(), m.Size());
        return;
    }
    TSafeFileStream f(FileName);
    Write(f);
    f.Commit();
}

std::unique_ptr<TStream> OpenModelFileStream(const QString &FileName)
{
    return GetLibManager().OpenFileStream(FileName, 0);
}

// --- without an instance ---------------------------------------------------------

bool TXBS3DFile::CheckMagic(TStream &Stream, bool AnyOf)
{
    const int64_t start = Stream.Position();
    uint8_t b[4];
    // A stream shorter than 4 bytes is an answer of false here, not an error. The position is
    // restored before either return, so the caller can load from the same place.
    const bool full = Stream.Read(b, 4) == 4;
    Stream.SetPosition(start);
    if (!full)
        return false;
    const uint32_t magic = MagicOf(b);
    return magic == kXBS3DHeaderQV85 ||
           (AnyOf && (magic == kXBS3DHeaderQVSL || magic == kXBS3DHeaderQSE2));
}

bool TXBS3DFile::CheckHeader(TStream &Stream)
{
    return CheckMagic(Stream, false);
}

bool TXBS3DFile::CheckAnyHeader(TStream &Stream)
{
    return CheckMagic(Stream, true);
}

bool TXBS3DFile::LoadThumbnailStream(TStream &Stream, QImage &Bitmap)
{
    try {
        if (!CheckAnyHeader(Stream))
            return LoadXmlThumbnail(Stream, Bitmap);
        TXBS3DFile doc(nullptr);
        doc.LoadHeaderOnly = true;
        doc.LoadFromStream(Stream);
        const TXBSNode *n = doc.Header().FindNode("Thumbnail");
        // A block of 100 bytes is refused, one of 101 is tried.
        if (!n || n->DataSize() <= kMinThumbnailSize)
            return false;
        QByteArray png(n->DataSize(), Qt::Uninitialized);
        n->GetData(png.data(), int(png.size()));
        QImage img;
        if (!LoadPng(png, img))
            return false;
        // Assigned only after decoding succeeds, so a failure leaves the caller's image alone.
        Bitmap = img;
        return true;
    } catch (...) {
        ReadFailureMessage();   // a damaged header gives no picture; anything else passes on
        return false;
    }
}

bool TXBS3DFile::LoadThumbnail(const QString &FileName, QImage &Bitmap)
{
    try {
        std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
        return LoadThumbnailStream(*s, Bitmap);
    } catch (...) {
        ReadFailureMessage();
        return false;
    }
}

QString TXBS3DFile::GetFastenerName(const QString &FileName)
{
    TXBS3DFile doc(nullptr);
    doc.LoadHeaderOnly = true;
    doc.LoadFromFile(FileName);
    const TXBSNode *a = doc.Header().FindNode("Article");
    // Without an article the result is still a lone carriage return, so a caller can split it the
    // same way. Unlike the thumbnail loaders, this method lets read errors through.
    if (!a)
        return QStringLiteral("\r");
    return a->ReadString("Name") + QChar(13) + a->ReadString("Code");
}

std::unique_ptr<TXBSDoc> TXBS3DFile::LoadCabinet(TStream &Stream)
{
    TXBS3DFile doc(nullptr);
    try {
        // A full load, since the cabinet lies in the main document and not in the header.
        doc.LoadFromStream(Stream);
    } catch (...) {
        ReadFailureMessage();
        return nullptr;
    }
    const TXBSNode *cabinet = doc.FindNode("Cabinet");
    // Second place to look: "ModelParams" / "Params". Nodes created on the way exist only in the
    // local document.
    if (!cabinet)
        cabinet = doc.ModelParNode()->FindOrCreate("Params")->FindNode("Cabinet");
    if (!cabinet)
        return nullptr;
    auto result = std::make_unique<TXBSDoc>();
    // The node found belongs to the local document and dies with it on return, hence the copy into
    // a document of its own.
    result->NodeNew("Cabinet")->Assign(cabinet);
    return result;
}

void SaveUndoSection(TXBS3DFile &Doc, const TUndo3D &Undo)
{
    Undo.SaveTo(Doc.UndoNode());
}

QString LoadUndoSection(TXBS3DFile &Doc, TUndo3D &Undo)
{
    // FindNode rather than UndoNode, so that looking for a history doesn't create an empty
    // section.
    const TXBSNode *node = Doc.FindNode("Undo");
    if (!node) {
        Undo.Clear();
        return QString();
    }
    try {
        Undo.LoadFrom(node);
    } catch (...) {
        const QString why = ReadFailureMessage();
        // A load that failed midway may have left part of the history behind.
        Undo.Clear();
        return why;
    }
    return QString();
}

bool FitModelThumbnail(const QString &FileName, QImage &Bitmap)
{
    QImage picture;
    // Loaded into a local image, so Bitmap is untouched on failure. Refusing a null picture also
    // keeps the divisions below from dividing by zero.
    if (!TXBS3DFile::LoadThumbnail(FileName, picture) || picture.isNull())
        return false;
    if (Bitmap.isNull()) {
        Bitmap = picture;
        return true;
    }
    const int bw = Bitmap.width(), bh = Bitmap.height();
    const int pw = picture.width(), ph = picture.height();
    int w, h;
    // Compared as products: the same test as the ratios, without division.
    if (int64_t(bw) * ph > int64_t(bh) * pw) {
        // Bitmap is relatively wider, so the height limits the size. A 100 x 50 picture in a 300 x
        // 100 bitmap: 300 * 50 > 100 * 100, so h = 100, w = 100 * 100 / 50 = 200, drawn at x = 50,
        // y = 0.
        h = bh;
        w = int(int64_t(pw) * bh / ph);
    } else {
        // The width limits the size, also when the proportions are equal and the picture fills
        // Bitmap exactly.
        w = bw;
        h = int(int64_t(ph) * bw / pw);
    }
    QPainter painter(&Bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only this rectangle is painted; the margins keep what Bitmap held before.
    painter.drawImage(QRect((bw - w) / 2, (bh - h) / 2, w, h), picture);
    return true;
}
