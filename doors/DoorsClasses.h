// Door designs as parameter sets: the five kinds of design (panel, frame and
// cutting doors; hinged and sliding door systems) share a root class with
// their common keys and are stored, copied and compared through their
// published properties. Also the sheet material of a door and the options of
// a full build.
#pragma once

#include "core/XBSObject.h"
#include "furniture/FurnParts.h"
#include "platform/SysUtils.h"

#include <QString>

#include <memory>

class IFurnMaterial;
class TFurnitureHandle;
class TXBSNode;

class TDrParamsCustom : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString PictureFile READ PictureFile WRITE SetPictureFile)
    Q_PROPERTY(bool IsConstruction READ IsConstruction WRITE SetIsConstruction)
    Q_PROPERTY(int UID READ UID WRITE SetUID)
public:
    // The kind of a design, stored as its ordinal under "Type".
    enum TDrParamsType { dptNone, dptDoorPanels, dptDoorCombo, dptDoorCutting, dptRailOpen, dptRailSlide };
    Q_ENUM(TDrParamsType)

    Q_INVOKABLE TDrParamsCustom();
    ~TDrParamsCustom() override;

    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    const QString &PictureFile() const noexcept { return FPictureFile; }
    void SetPictureFile(const QString &AValue) { FPictureFile = AValue; }
    bool IsConstruction() const noexcept { return FIsConstruction; }
    void SetIsConstruction(bool AValue) noexcept { FIsConstruction = AValue; }
    int UID() const noexcept { return FUID; }
    void SetUID(int AValue) noexcept { FUID = AValue; }
    TDrParamsType TypeParams() const noexcept { return FTypeParams; }

    // The published properties, then "Type" (when not dptNone).
    void SaveTo(TXBSNode *Node) const override;
    // The kind's defaults, the published properties found, then "Type".
    void LoadFrom(TXBSNode *Node) override;

    // A new object of the same class with equal stored form; the caller owns it.
    std::unique_ptr<TDrParamsCustom> MakeCopy() const;
    // The design of the kind the node's "Type" names, loaded from it; null
    // for no node or a kind no class is registered for.
    static std::unique_ptr<TDrParamsCustom> CreateDoorFromNode(TXBSNode *ANode);
    // Both stored forms equal.
    static bool DoorsEqual(const TDrParamsCustom *ADoor1, const TDrParamsCustom *ADoor2);

    // The kinds register their classes at start-up (the frame, hinged and
    // sliding kinds come with their own units); a later registration of a
    // kind replaces the earlier one.
    using TMaker = std::unique_ptr<TDrParamsCustom> (*)();
    static void RegisterKind(TDrParamsType Type, TMaker Maker);
    // Null for a kind no class is registered for.
    static TMaker KindMaker(TDrParamsType Type);

protected:
    // Kinds set their own value in their constructors; a kind's design keeps
    // it whatever a node it is loaded from says.
    void SetTypeParams(TDrParamsType AValue) noexcept { FTypeParams = FOwnType = AValue; }

private:
    QString FName;
    QString FPictureFile;
    bool FIsConstruction = true;
    int FUID = 0;
    TDrParamsType FTypeParams = dptNone;
    TDrParamsType FOwnType = dptNone;
};

// A class of door design, as the library creates designs by class: the
// class's meta-object (its virtual constructor is Q_INVOKABLE).
using TDrParamsClass = const QMetaObject *;

// Door leaves: panel, frame and cutting doors.
class TDoorParamsCustom : public TDrParamsCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TDoorParamsCustom();
    // Name: the translated "Новая конструкция дверей"; kinds give their own.
    void SetDefaults() override;
    // The depth a door of this design takes in the preview; every door kind
    // gives its own (the base raises EInvalidOperation "Abstract Error").
    virtual double GetPreviewDepth() const;
};

// Door systems with their rails or hinges.
class TRailsParamsCustom : public TDrParamsCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TRailsParamsCustom();
    // Name: "Новая система раздвижения" (not translated); kinds give their own.
    void SetDefaults() override;
};

// The sheet material of a door panel or of a field of a cutting door.
class TDoorMaterialCustom : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(QString MaterialName READ MaterialName WRITE SetMaterialName)
    Q_PROPERTY(double Thickness READ Thickness WRITE SetThickness)
    Q_PROPERTY(double Width READ Width WRITE SetWidth)
    Q_PROPERTY(FurnEnums::TFurnTextureOrientation TextureOrientation READ TextureOrientation WRITE SetTextureOrientation)
public:
    static constexpr double DefaultThickness = 16;

    Q_INVOKABLE TDoorMaterialCustom();

    // Name, then a carriage return and the article when there is one.
    const QString &MaterialName() const noexcept { return FMaterialName; }
    void SetMaterialName(const QString &AValue) { FMaterialName = AValue; }
    double Thickness() const noexcept { return FThickness; }
    void SetThickness(double AValue) noexcept { FThickness = AValue; }
    // Of a linear (roll) material; 0 for sheets.
    double Width() const noexcept { return FWidth; }
    void SetWidth(double AValue) noexcept { FWidth = AValue; }
    TFurnTextureOrientation TextureOrientation() const noexcept { return FTextureOrientation; }
    void SetTextureOrientation(TFurnTextureOrientation AValue) noexcept { FTextureOrientation = AValue; }
    // The name as the settings want materials shown.
    QString FormatMaterial() const;
    // The article part of MaterialName.
    QString FormatCode() const;

    // "ДСП бук", 16, 0; the texture orientation is left as it is.
    void SetDefaults() override;
    // The published properties; a thickness or width that is no number or
    // beyond any workshop reads as its default.
    void LoadFrom(TXBSNode *Node) override;
    void AssignMat(const IFurnMaterial *Mt);
    bool EqualsMat(const TDoorMaterialCustom *Value) const;

private:
    QString FMaterialName;
    double FThickness = 0;
    double FWidth = 0;
    TFurnTextureOrientation FTextureOrientation = ftoNone;
};

// Where the door handles go.
class TDrParamsHandleSetupParams : public TXBSObject
{
    Q_OBJECT
public:
    enum TDrParamsHandleSetupParamsType { sptTop, sptCenter, sptBottom };
    Q_ENUM(TDrParamsHandleSetupParamsType)

private:
    Q_PROPERTY(bool Setup READ Setup WRITE SetSetup)
    Q_PROPERTY(TDrParamsHandleSetupParamsType SetupType READ SetupType WRITE SetSetupType)
    Q_PROPERTY(double DX READ DX WRITE SetDX)
    Q_PROPERTY(double DY READ DY WRITE SetDY)
    Q_PROPERTY(double Angle READ Angle WRITE SetAngle)

public:
    static constexpr double DefaultDX = 30;
    static constexpr double DefaultDY = 114;
    static constexpr double DefaultAngle = 90;

    Q_INVOKABLE TDrParamsHandleSetupParams();
    ~TDrParamsHandleSetupParams() override;

    bool Setup() const noexcept { return FSetup; }
    void SetSetup(bool AValue) noexcept { FSetup = AValue; }
    TDrParamsHandleSetupParamsType SetupType() const noexcept { return FSetupType; }
    void SetSetupType(TDrParamsHandleSetupParamsType AValue) noexcept { FSetupType = AValue; }
    double DX() const noexcept { return FDX; }
    void SetDX(double AValue) noexcept { FDX = AValue; }
    double DY() const noexcept { return FDY; }
    void SetDY(double AValue) noexcept { FDY = AValue; }
    // Degrees.
    double Angle() const noexcept { return FAngle; }
    void SetAngle(double AValue) noexcept { FAngle = AValue; }
    // The handle fitting, or null.
    TFurnitureHandle *Handle() const noexcept { return FHandle.get(); }
    // Stores a copy (null clears).
    void SetHandle(const TFurnitureHandle *AValue);

    // The published properties, then "Handle" when there is one; offsets or
    // an angle that are no numbers read as their defaults.
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;
    void SetDefaults() override;

private:
    bool FSetup = false;
    TDrParamsHandleSetupParamsType FSetupType = sptTop;
    double FDX = 0;
    double FDY = 0;
    double FAngle = 0;
    std::unique_ptr<TFurnitureHandle> FHandle;
};

// Options of a full build by the door maker.
class TDrParamsSetupParams : public TXBSObject
{
    Q_OBJECT
public:
    enum TDrParamsSetupParamsBlockType { dtGroupBlocks, dtBlock };
    Q_ENUM(TDrParamsSetupParamsBlockType)

private:
    Q_PROPERTY(double CalcAccuracy READ CalcAccuracy WRITE SetCalcAccuracy)
    Q_PROPERTY(TDrParamsSetupParamsBlockType WriteDoorsToBlock READ WriteDoorsToBlock WRITE SetWriteDoorsToBlock)
    Q_PROPERTY(bool WriteDoorsToDraftBlock READ WriteDoorsToDraftBlock WRITE SetWriteDoorsToDraftBlock)
    Q_PROPERTY(TDrParamsHandleSetupParams *Handles READ Handles)
    Q_PROPERTY(bool MirrorMissingDoors READ MirrorMissingDoors WRITE SetMirrorMissingDoors)

public:
    Q_INVOKABLE TDrParamsSetupParams();
    ~TDrParamsSetupParams() override;

    double CalcAccuracy() const noexcept { return FCalcAccuracy; }
    void SetCalcAccuracy(double AValue) noexcept { FCalcAccuracy = AValue; }
    TDrParamsSetupParamsBlockType WriteDoorsToBlock() const noexcept { return FWriteDoorsToBlock; }
    void SetWriteDoorsToBlock(TDrParamsSetupParamsBlockType AValue) noexcept { FWriteDoorsToBlock = AValue; }
    bool WriteDoorsToDraftBlock() const noexcept { return FWriteDoorsToDraftBlock; }
    void SetWriteDoorsToDraftBlock(bool AValue) noexcept { FWriteDoorsToDraftBlock = AValue; }
    TDrParamsHandleSetupParams *Handles() const noexcept { return FHandles.get(); }
    // Copies AValue into the owned object.
    void SetHandles(const TDrParamsHandleSetupParams *AValue);
    bool MirrorMissingDoors() const noexcept { return FMirrorMissingDoors; }
    void SetMirrorMissingDoors(bool AValue) noexcept { FMirrorMissingDoors = AValue; }

    void SetDefaults() override;

private:
    double FCalcAccuracy = 0;
    TDrParamsSetupParamsBlockType FWriteDoorsToBlock = dtGroupBlocks;
    bool FWriteDoorsToDraftBlock = false;
    std::unique_ptr<TDrParamsHandleSetupParams> FHandles;
    bool FMirrorMissingDoors = false;
};

// An object of another class where a class was expected ("Invalid class
// typecast"); an EConvertError as this error was before it had a class.
TV_DECLARE_EXCEPTION(EInvalidCast, EConvertError);

// The object Made holds, as a T: null for null, EInvalidCast "Invalid class
// typecast" (Made freed) when it is of another class. Designs take fittings
// this way from nodes and from the fitting lists, where any kind may come.
template <class T, class B>
std::unique_ptr<T> OwnedAs(std::unique_ptr<B> Made)
{
    if (!Made)
        return nullptr;
    T *typed = dynamic_cast<T *>(Made.get());
    if (!typed)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    Made.release();
    return std::unique_ptr<T>(typed);
}

// Registers the furniture classes and the door design kinds built so far;
// called once at start-up (later calls do nothing).
void RegisterDoorClasses();
