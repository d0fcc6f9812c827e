// Geometric fingerprints of model parts for position numbering: an object is
// described in a structured binary document in a canonical position (lengths
// rounded to a comparison accuracy, lists sorted, only the features the
// options ask for) and the saved bytes are hashed. Three hashes are made, the
// rounding shifted by 0, +1/10 and -1/10 of the accuracy, so that a value near
// a rounding boundary still matches: two objects are identical when any hash
// of one equals any hash of the other.
//
// The hashing context (settings in use, rounding offset) belongs to the
// running THashCalculator::Hash of the calling thread and is gone when it
// returns; the writers below may only run inside it.
#pragma once

#include "core/AppEnvironment.h"
#include "core/Options3D.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class T2DElement;
class T2DElemList;
class TAppEnvironment;
class TBodyDrillInfo;
class TDrillHoleList;
class TExtrusionBody;
class TFurnPanel;
class THoleDrilling;
class TObject3D;
class T2DRotationBody;
class T2DTrajectoryBody;
class TXBSDoc;
class TXBSNode;

enum THashOption : int {
    hoObjectName,
    hoButts,
    hoButtOrder,
    hoCuts,
    hoPlastics,
    hoThickness,
    hoTextureOrient,
    hoPanelFaceType,
    hoHoles,
    hoThroughHoleDirection,
    hoUserProperties
};
// A set of THashOption, one bit per ordinal.
using THashOptions = uint16_t;

class THashSettings : public TUserSettings
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "THashSettings")
    Q_PROPERTY(int Options READ OptionsInt WRITE SetOptionsInt DESIGNABLE false)
    Q_PROPERTY(double ComparisonAccuracy MEMBER ComparisonAccuracy DESIGNABLE false)
public:
    Q_INVOKABLE THashSettings();
    void SetDefaults() override;

    using TXBSObject::Assign;
    void Assign(const THashSettings &Settings);
    // The comparison switches of the position options and their accuracy.
    void Assign(const TFurnPositionOptions &Options);
    bool GetOption(int Opt) const noexcept;
    void SetOption(int Opt, bool Value) noexcept;

    THashOptions Options = 0;
    // The rounding step, in model units.
    double ComparisonAccuracy = 0.001;

private:
    int OptionsInt() const noexcept { return Options; }
    void SetOptionsInt(int Value) noexcept { Options = THashOptions(Value); }
};

// Hash with rounding offset 0, +accuracy/10, -accuracy/10.
using TObjectHash = std::array<int64_t, 3>;

// The least Int64 but one: the start of every "largest hash" search.
inline constexpr int64_t HashMinimum = -9223372036854775807LL;

// Two fingerprints share a hash.
bool HashesIdentical(const TObjectHash &A, const TObjectHash &B) noexcept;

// lookup3's hashlittle (the 2006 version), little-endian byte order.
uint32_t HashLittle(const void *Key, size_t Length, uint32_t InitVal) noexcept;

// The context of one running Hash: set by THashScope, read by the writers.
struct THashContext
{
    const THashSettings *Settings = nullptr;
    double Offset = 0;
};

class THasher
{
public:
    // hashlittle over the text as UTF-16LE code units, initial value 0x1BD4CF9D.
    static int32_t HashString(const QString &Str);
    // The same over UTF-16 code units already at hand.
    static int32_t HashUnits(const char16_t *Units, size_t Count);
    // The saved bytes of Doc read as Windows-1251 text, hashed as above.
    static int64_t HashDocument(TXBSDoc &Doc);
    // Round((Value + offset) / accuracy), halves to even. ERangeError outside
    // Int32 or for a value that is not a number.
    static int32_t Normalize(double Value);

    // The context of the running Hash; Exception outside one.
    static THashContext &Context();
    static const THashSettings &Settings() { return *Context().Settings; }
    static bool Option(THashOption Opt) { return Settings().GetOption(Opt); }
    static double Accuracy() { return Settings().ComparisonAccuracy; }
};

// Installs a context for the calling thread and removes it on every exit.
class THashScope
{
public:
    explicit THashScope(const THashSettings *Settings);
    ~THashScope();
    THashScope(const THashScope &) = delete;
    THashScope &operator=(const THashScope &) = delete;

private:
    THashContext FContext;
    THashContext *FPrevious;
};

// |A - B| <= Epsilon gives 0, else -1 or 1.
int CompareValue(double A, double B, double Epsilon) noexcept;

using T2DElemArray = std::vector<T2DElement *>;

class TContourHasher
{
public:
    static void WriteContour(const T2DElemList &Contour, TXBSNode *Node);
    static T2DElemArray SortContourElements(const T2DElemList &Contour);
    static void WriteSortedContourElements(const T2DElemArray &Elems, TXBSNode *Node);
    static void CalcMaxContourElements(const T2DElemList &Contour, T2DElemArray &List);
    static T2DMatrix CalcMatrixForElement(const T2DElement &Elem);
    static int CompareContours(const T2DElemList &Left, const T2DElemList &Right);
};

class TCutHasher
{
public:
    static void NormalizeCut(TFurnCut &Cut);
    static void WritePanelCuts(TFurnCutList &Cuts, TXBSNode *Node);
};

class TButtHasher
{
public:
    static void WriteButts(const TFurnButtList &Butts, const T2DElemList &Contour, TXBSNode *Node);
    static void WriteButts(const TFurnButtList &Butts, const T2DElemList &Contour, const T2DElemArray &SortedElems,
                           TXBSNode *Node);
};

// The layers of a panel from the back to the front.
class TPlasticHasher
{
public:
    explicit TPlasticHasher(TFurnPanel *Panel);
    ~TPlasticHasher();
    void ReOrderPlastics();
    void WritePlastics(TXBSNode *Node) const;

    TFurnTextureOrientation MainTextureOrientation() const noexcept { return FMainTextureOrientation; }
    double MainTextureAngle() const noexcept { return FMainTextureAngle; }

private:
    void AddLayer(const QString &Material, double Thickness, TFurnTextureOrientation Orient, double Angle);

    TFurnPanel *FPanel;
    TFurnTextureOrientation FMainTextureOrientation = ftoNone;
    double FMainTextureAngle = 0;
    std::unique_ptr<TFurnPlasticList> FOrderedPlastics;
};

class THoleHasher
{
public:
    static void AssignHoles(const TDrillHoleList &SrcHoles, TDrillHoleList &DestHoles);
    // Turns through holes to a standard direction (unless the options ask
    // for the direction), so it changes the holes it is given.
    static void WriteHoles(TDrillHoleList &Holes, TXBSNode *Node);
};

class TUserPropertiesHasher
{
public:
    static QStringList GetSortedPropNames(const TObject3D *Obj);
    static void WriteUserProperties(const TObject3D *Obj, TXBSNode *Node);
};

// A hasher per object kind; the base one writes name and user properties.
class TObject3DHasher
{
public:
    // Drilling may be null.
    TObject3DHasher(TObject3D *Obj, TBodyDrillInfo *Drilling);
    virtual ~TObject3DHasher();
    TObject3DHasher(const TObject3DHasher &) = delete;
    TObject3DHasher &operator=(const TObject3DHasher &) = delete;

    // The hash of the object in its current state.
    virtual int64_t CalcHashValue();
    // The three hashes of Obj by the hasher kind of Obj's class.
    static TObjectHash CalcHash(TObject3D *Obj, TBodyDrillInfo *Drilling);

protected:
    // The three passes with one hasher.
    static TObjectHash CalcHashWith(TObject3DHasher &Hasher);
    // Turns the hole copies half a turn about the object's Y axis through z = Z / 2.
    void TurnHoles(double Z);

    TObject3D *FObject;
    std::unique_ptr<TDrillHoleList> FDrillHoles;
};

class TPanelHasher : public TObject3DHasher
{
public:
    TPanelHasher(TObject3D *Obj, TBodyDrillInfo *Drilling);
    ~TPanelHasher() override;
    int64_t CalcHashValue() override;

private:
    void TurnOver();
    void Mirror();
    int64_t HashInFrame(const T2DMatrix &M);
    int64_t StrategyHash();
    int64_t TexturedHash(double Angle);

    TFurnPanel *FPanel;
    bool FBentPanel;
    T2DElemArray FMaxElements;
    std::unique_ptr<TPlasticHasher> FPlasticHasher;
};

class TExtrusionHasher : public TObject3DHasher
{
public:
    TExtrusionHasher(TObject3D *Obj, TBodyDrillInfo *Drilling);
    ~TExtrusionHasher() override;
    int64_t CalcHashValue() override;

private:
    int64_t HashInFrame(const T2DElement &Elem);
    int64_t LargestOverMaxElements();
    void TurnOver();

    TExtrusionBody *FOriginal;
    double FZMin = 0, FZMax = 0, FThickness = 0;
};

class TTrajectoryHasher : public TObject3DHasher
{
public:
    TTrajectoryHasher(TObject3D *Obj, TBodyDrillInfo *Drilling);
    int64_t CalcHashValue() override;
    // A single straight path that splits into one extrusion is hashed as that
    // extrusion; a body without a path as a generic object.
    static TObjectHash CalcHash(TObject3D *Obj, TBodyDrillInfo *Drilling);

private:
    int64_t CurrentHash();
    T2DTrajectoryBody *FTrajectory;
};

class TRotationHasher : public TObject3DHasher
{
public:
    TRotationHasher(TObject3D *Obj, TBodyDrillInfo *Drilling);
    int64_t CalcHashValue() override;

private:
    T2DRotationBody *FRotation;
};

class THashCalculator
{
public:
    // Defaults, then the user settings of Environment when given.
    explicit THashCalculator(TAppEnvironment *Environment = nullptr);
    ~THashCalculator();
    THashCalculator(const THashCalculator &) = delete;
    THashCalculator &operator=(const THashCalculator &) = delete;

    THashSettings &Settings() noexcept { return *FSettings; }
    // The drilling whose bodies carry the holes; not owned, may be null.
    THoleDrilling *FDrilling = nullptr;

    TObjectHash Hash(TObject3D *Obj);

private:
    std::unique_ptr<THashSettings> FSettings;
};
