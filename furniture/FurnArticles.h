// The two special objects a library model carries: its article (the header
// with code, order data, mounting mode and ranges, copied into a fitting made
// from the model) and its model limits (the translucent size box or mounting
// scheme of one or two panels that shows the space the model is made for).
#pragma once

#include "furniture/FurnTypes.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Meshes3D.h"

#include <QUuid>

#include <memory>

class TExtrusionBody;
class TFastener;
class TUIDList;
class TXBSDoc;

// The kind of library file a model is (stored as its ordinal).
enum TFurnFileType : uint8_t { fftNone, fftModel, fftFurniture, fftBlockFurn, fftFragment };

class TFurnArticle : public TObject3D
{
    TV_3D_CLASS(TFurnArticle)
public:
    TFurnArticle();
    ~TFurnArticle() override;

    const QUuid &GUID() const noexcept { return FGUID; }
    const QString &Author() const noexcept { return FAuthor; }
    void SetAuthor(const QString &AValue) { FAuthor = AValue; }
    const QString &Subject() const noexcept { return FSubject; }
    void SetSubject(const QString &AValue) { FSubject = AValue; }
    const QString &Enterprise() const noexcept { return FEnterprise; }
    void SetEnterprise(const QString &AValue) { FEnterprise = AValue; }
    const QString &Notes() const noexcept { return FNotes; }
    void SetNotes(const QString &AValue) { FNotes = AValue; }
    const QString &OrderCode() const noexcept { return FOrderCode; }
    void SetOrderCode(const QString &AValue) { FOrderCode = AValue; }
    const QString &OrderName() const noexcept { return FOrderName; }
    void SetOrderName(const QString &AValue) { FOrderName = AValue; }
    const QString &Code() const noexcept { return FCode; }
    void SetCode(const QString &AValue) { FCode = AValue; }
    const QString &FurnType() const noexcept { return FFurnType; }
    void SetFurnType(const QString &AValue) { FFurnType = AValue; }
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }
    bool Furniture() const noexcept { return FFurniture; }
    void SetFurniture(bool AValue) noexcept { FFurniture = AValue; }
    bool ForEstimate() const noexcept { return FForEstimate; }
    void SetForEstimate(bool AValue) noexcept { FForEstimate = AValue; }
    bool AllowSymmetry() const noexcept { return FAllowSymmetry; }
    void SetAllowSymmetry(bool AValue) noexcept { FAllowSymmetry = AValue; }
    // Angle between the two faces of a face-to-face fitting (radians).
    double LAngle() const noexcept { return FLAngle; }
    void SetLAngle(double AValue) noexcept { FLAngle = AValue; }
    const TRanged &LAngleRange() const noexcept { return FLAngleRange; }
    void SetLAngleRange(const TRanged &AValue) noexcept { FLAngleRange = AValue; }
    // Distance between the faces of a fitting between parallel faces.
    double LDistance() const noexcept { return FLDistance; }
    void SetLDistance(double AValue) noexcept { FLDistance = AValue; }
    const TRanged &LDistanceRange() const noexcept { return FLDistanceRange; }
    void SetLDistanceRange(const TRanged &AValue) noexcept { FLDistanceRange = AValue; }
    double BuildAccuracy() const noexcept { return FBuildAccuracy; }
    void SetBuildAccuracy(double AValue) noexcept { FBuildAccuracy = AValue; }
    TLumetFastType LumetType() const noexcept { return FLumetType; }
    void SetLumetType(TLumetFastType AValue) noexcept { FLumetType = AValue; }
    TFurnFileType FileType() const noexcept { return FFileType; }
    void SetFileType(TFurnFileType AValue) noexcept { FFileType = AValue; }
    // Identities of the objects listed with the article.
    TUIDList &RotationList() const noexcept { return *FRotationList; }
    // Free structured extra data (the root of a document of its own).
    TXBSNode *ExtraInfo() const noexcept;

    // The name, then a carriage return and the code when there is one.
    QString NameWithCode() const;
    // Copies mounting mode, name, colour, role, ranges, estimate and
    // symmetry permission into a fitting made from the model.
    void AssignToFastener(TFastener *Fastener) const;

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

protected:
    void Created() override;

private:
    template <class N>
    void ReadCommon(const N &Node);

    QUuid FGUID;
    QString FAuthor, FSubject, FEnterprise, FNotes, FOrderCode, FOrderName;
    TFastenerDatumMode FDatumMode = fdmNone;
    bool FFurniture = true;
    TRanged FLAngleRange{HalfPi, HalfPi};
    bool FForEstimate = true;
    std::unique_ptr<TUIDList> FRotationList;
    double FLAngle = HalfPi;
    TRanged FLDistanceRange{0, 0};
    double FLDistance = 0;
    bool FAllowSymmetry = false;
    double FBuildAccuracy = 0.7;
    TLumetFastType FLumetType = lftNone;
    std::unique_ptr<TXBSDoc> FExtraInfo;
    QString FCode;
    QString FFurnType;
    TFurnFileType FFileType = fftNone;
};

class TModelLimits : public TTriMesh
{
    TV_3D_CLASS(TModelLimits)
public:
    TModelLimits();
    ~TModelLimits() override;

    // The size box (x, y, z = Width, Height, Depth).
    const TVector3d &LimitSize() const noexcept { return FSize; }
    void SetLimitSize(const TVector3d &AValue) noexcept { FSize = AValue; }
    double Width() const noexcept { return FSize.x; }
    void SetWidth(double AValue) noexcept { FSize.x = AValue; }
    double Height() const noexcept { return FSize.y; }
    void SetHeight(double AValue) noexcept { FSize.y = AValue; }
    double Depth() const noexcept { return FSize.z; }
    void SetDepth(double AValue) noexcept { FSize.z = AValue; }
    // Step of the grid lines on the faces; 0 none.
    double GridSize() const noexcept { return FGridSize; }
    void SetGridSize(double AValue) noexcept { FGridSize = AValue; }
    // Which shape is built.
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }
    double Thickness1() const noexcept { return FThickness1; }
    void SetThickness1(double AValue) noexcept { FThickness1 = AValue; }
    double Thickness2() const noexcept { return FThickness2; }
    void SetThickness2(double AValue) noexcept { FThickness2 = AValue; }
    bool Active() const noexcept { return FActive; }
    void SetActive(bool AValue) noexcept { FActive = AValue; }
    // Angle between the two panels (radians).
    double LCornerAngle() const noexcept { return FLCornerAngle; }
    void SetLCornerAngle(double AValue) noexcept { FLCornerAngle = AValue; }
    // Distance between parallel panels.
    double LDistance() const noexcept { return FLDistance; }
    void SetLDistance(double AValue) noexcept { FLDistance = AValue; }
    TParamFastType ParamType() const noexcept { return FParamType; }
    void SetParamType(TParamFastType AValue) noexcept { FParamType = AValue; }
    double LineWidth() const noexcept { return FLineWidth; }
    void SetLineWidth(double AValue) noexcept { FLineWidth = AValue; }
    // Drawn even when the designer does not show limits.
    bool ForceDraw() const noexcept { return FForceDraw; }
    void SetForceDraw(bool AValue) noexcept { FForceDraw = AValue; }

    // The setters store values only; Build makes the shape.
    void Build() override;
    void PrepareToDraw(const TMatrix4 &Matrix) override;
    void Draw(TRenderer *Renderer) override;
    // Only rays tagged 1 test the limits.
    void RayIntersect(TRayInfo &Ray) override;
    int RayTraced() const override { return 0; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

protected:
    void Created() override;

private:
    template <class N>
    void ReadCommon(const N &Node);
    void BuildPanels();
    void BuildBox();
    // Builds the temporary panel and takes its triangles and edges.
    void AddPanel(TExtrusionBody &Body);
    // A two-sided grid with the grid step, when there is one.
    void AddGrid(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2);

    TVector3d FSize{500, 800, 300};
    double FGridSize = 0;
    TFastenerDatumMode FDatumMode = fdmNone;
    double FThickness1 = 16;
    bool FActive = false;
    double FLCornerAngle = HalfPi;
    double FLDistance = 200;
    TParamFastType FParamType = pftNone;
    double FLineWidth = 1.0;
    double FThickness2 = 16;
    bool FForceDraw = false;
};
