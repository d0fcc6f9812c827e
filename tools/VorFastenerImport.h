// The older fastener and furniture catalogues carried into the current
// fastener world: old parameter sets become parametric fasteners (and whole
// old lists groups of "Fasteners.config"), or 3D fastener models made of
// hole bodies and simple profiles, written as fastener model files.
#pragma once

#include <QString>

#include <memory>

class T3DObjectList;
class TFurnArticle;
class TParamFastener;
class TParamKrepej;
struct TFurnSh;

// Name and article as one compound name: the name, a carriage return, the
// article; the name alone when the article is empty.
QString JoinNameArticle(const QString &Name, const QString &Article);

// The program's picture of a converted model: a small window titled
// "Конвертация" with a 3D view, shaded with lines, without perspective,
// drawn once its OpenGL context is there and scaled to Width x Height as
// PNG; empty when no context comes within a few seconds.
QByteArray FastenerPicture(T3DObjectList *Model, int Width, int Height);

class TFastenerImporter
{
public:
    TFastenerImporter();
    ~TFastenerImporter();

    // The parametric fastener of an old set; null for the kinds without one,
    // a corner of fewer than 12 values, or a set with fewer values than its
    // kind's conversion reads.
    std::unique_ptr<TParamFastener> ConvertParamFastener(const TParamKrepej &Src) const;
    // A bracket handle (kind 1) or a knob (kind 2) of a furniture record;
    // null for other kinds.
    std::unique_ptr<TParamFastener> ConvertParamFurn(const TFurnSh &Src) const;

    // Converts an old fastener list (furniture list) file into
    // "Fasteners.config" of the destination folder, appended to the base
    // there when AppendToBase is set. False, with nothing written and
    // LastError telling why, when the old file or the base cannot be read
    // or the base cannot be written.
    bool ImportFastenerBase(const QString &FileName, bool AppendToBase);
    bool ImportFurnitureBase(const QString &FileName, bool AppendToBase);

    // Builds the model of one old set into Dest and sets up Article (its
    // datum mode, angle range and rotating parts); false, with nothing
    // added, when the kind has no model or its first value is below 0.001.
    bool ConvertFastener(TFurnArticle &Article, const TParamKrepej &Src, T3DObjectList *Dest) const;

    // The model of one old set written as a fastener model file (model XML,
    // "Document" 10/13, uncompressed: the article, an empty "FurnList" and
    // the model); false, with nothing written, when it cannot be built.
    // Thumbnail: the picture of the model when Picture gives one (48 x 48,
    // PNG, base64), else an empty section.
    bool ImportFastener(const TParamKrepej &Src, const QString &DestFile) const;
    using TPictureMaker = QByteArray (*)(T3DObjectList *Model, int Width, int Height);
    void SetPictureMaker(TPictureMaker AValue) noexcept { FPicture = AValue; }

    void SetDestFolder(const QString &AValue) { FDestFolder = AValue; }
    const QString &DestFolder() const noexcept { return FDestFolder; }
    void SetLDWMode(bool AValue) noexcept { FLDWMode = AValue; }
    bool LDWMode() const noexcept { return FLDWMode; }
    const QString &LastError() const noexcept { return FLastError; }

private:
    class TBase;
    bool ImportBase(const QString &FileName, bool AppendToBase, bool Furniture);

    QString FDestFolder;
    bool FLDWMode = false;
    QString FLastError;
    TPictureMaker FPicture = nullptr;
};
