// The native model document: the file form of models (.q3d), fragments,
// fitting model files and the 3D clipboard payload.
//
// Layout: a 4-byte magic ("QV85", the only one written), a small uncompressed
// header document (root "Header": "Version", "Thumbnail", "Article") that can
// be read alone, then the main document (root "Document") with its sections,
// compressed when Compress is set. A "QVSL" file has no header document.
//
// The loaders that turn a file into a fitting or a fragment block need the
// furniture classes and live in furniture/XBS3DFileLoaders.h.
#pragma once

#include "kernel3d/Streaming3D.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class TStream;
class TUndo3D;

// The magics as one 32-bit little-endian integer each.
inline constexpr uint32_t XBS3DMagic(const char (&m)[5]) noexcept
{
    return uint32_t(uint8_t(m[0])) | uint32_t(uint8_t(m[1])) << 8 | uint32_t(uint8_t(m[2])) << 16 |
           uint32_t(uint8_t(m[3])) << 24;
}
inline constexpr uint32_t kXBS3DHeaderQV85 = XBS3DMagic("QV85");
inline constexpr uint32_t kXBS3DHeaderQVSL = XBS3DMagic("QVSL");
inline constexpr uint32_t kXBS3DHeaderQSE2 = XBS3DMagic("QSE2");

// The version a new document takes, and the major version beside it.
inline constexpr int kXBS3DVersion = 13;
inline constexpr int kXBS3DVersionMajor = 10;

class TXBS3DFile : public TXBS3D
{
public:
    // ADS may be null (a document read only for its nodes).
    explicit TXBS3DFile(TDesigner3D *ADS);
    ~TXBS3DFile() override;

    TXBS3D &Header() noexcept { return *FHeader; }
    const TXBS3D &Header() const noexcept { return *FHeader; }
    // Loading stops after the header document.
    bool LoadHeaderOnly = false;
    // The magic of the last load ("QV85" after creation).
    uint32_t FileHeader() const noexcept { return FFileHeader; }

    // A version of 0 becomes 13; the header's "Version" and the main
    // document's "VersionMajor" / "VersionMinor" take it.
    void WriteVersion();
    // Compressed, root "Document", version, then the sections "Thumbnail",
    // "Article" (header), "Estimate", "FurnList", "Model" in this order.
    void WriteHeader();

    void SaveToStream(TStream &Stream) override;
    // EReadError "Invalid XBS file header" for a magic other than "QV85" or
    // "QVSL"; nothing is loaded then.
    void LoadFromStream(TStream &Stream) override;
    // A disk file is written through a temporary file renamed over it, so a
    // failed save leaves the old file; a path inside a model library goes
    // through the library manager.
    void SaveToFile(const QString &FileName) override;
    void LoadFromFile(const QString &FileName) override;

    // Header sections (created when missing).
    TXBSNode *ThumbnailNode() { return FHeader->FindOrCreate("Thumbnail"); }
    TXBSNode *ArticleNode() { return FHeader->FindOrCreate("Article"); }
    // Main document sections (created when missing).
    TXBSNode *EstimateNode() { return FindOrCreate("Estimate"); }
    TXBSNode *FurnListNode() { return FindOrCreate("FurnList"); }
    TXBSNode *ModelParNode() { return FindOrCreate("ModelParams"); }
    TXBSNode *UndoNode() { return FindOrCreate("Undo"); }
    TXBSNode *LightsNode() { return FindOrCreate("Lights"); }
    TXBSNode *MaterialsNode() { return FindOrCreate("Materials"); }
    // Created when Create, else found or null.
    TXBSNode *CameraNode(bool Create) { return Section("Camera", Create); }
    TXBSNode *ViewNode(bool Create) { return Section("View", Create); }

    // True when the next 4 bytes are "QV85" (any of the three magics); the
    // stream position is kept.
    static bool CheckHeader(TStream &Stream);
    static bool CheckAnyHeader(TStream &Stream);
    // The model's picture; false when there is none or it can not be read.
    static bool LoadThumbnailStream(TStream &Stream, QImage &Bitmap);
    static bool LoadThumbnail(const QString &FileName, QImage &Bitmap);
    // The article's "Name", a carriage return, its "Code".
    static QString GetFastenerName(const QString &FileName);
    // A document holding a copy of the "Cabinet" section, or null; read
    // errors give null.
    static std::unique_ptr<TXBSDoc> LoadCabinet(TStream &Stream);

private:
    TXBSNode *Section(QByteArrayView Name, bool Create) { return Create ? FindOrCreate(Name) : FindNode(Name); }
    static bool CheckMagic(TStream &Stream, bool AnyOf);

    std::unique_ptr<TXBS3D> FHeader;
    uint32_t FFileHeader = kXBS3DHeaderQV85;
};

// The undo history in the document's "Undo" section; the fitting
// definitions its stored states need go into "FurnList".
void SaveUndoSection(TXBS3DFile &Doc, const TUndo3D &Undo);
// Reads the history from the "Undo" section (none: an empty history). A
// damaged section leaves the history empty and gives the reason, so the
// model loads without it; empty when it was read.
QString LoadUndoSection(TXBS3DFile &Doc, TUndo3D &Undo);

// The thumbnail of a model file for a file-open preview. An empty Bitmap
// takes the picture; otherwise the picture is scaled into Bitmap, aspect
// kept and centred. False when the file has no picture.
bool FitModelThumbnail(const QString &FileName, QImage &Bitmap);

// The stream of a model file: a path inside a model library goes through the
// library manager, a disk path is opened for reading.
std::unique_ptr<TStream> OpenModelFileStream(const QString &FileName);
// Writes a model file: a disk file through a temporary file renamed over the
// old one only once Write has finished (an exception from Write leaves the
// old file), a path inside a model library through the library manager once
// the whole content is made.
void SaveModelFile(const QString &FileName, const std::function<void(TStream &)> &Write);
