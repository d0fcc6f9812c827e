// Helpers of the drawing generator shared by its sheets, drawers and
// objects: the names of sheets, tables and libraries made from the set's
// templates, positions and letter labels, the kinds and callouts of drilled
// holes with their groupings, the fastener and band check lists with the
// user's masks, the band entries of a panel drawing and object colours.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class T2DElement;
class T2DElemList;
class T3DObjectList;
class TDrilledHole;
class TDrillHoleList;
class TFastener;
class TFurnArticle;
class TFurnButt;
class TFurnPanel;
class THole;
class TObject3D;
struct T2DMatrix;
struct T2DPoint;
struct TMatrix4;
struct TVector3d;
namespace FurnEnums {
enum TFurnTextureOrientation : int;
}

namespace drawings {

class TCreateDrawingsParamsObjFilter;
enum TFirstViewMirror : uint8_t;
enum TRotatePanel : uint8_t;
enum TBaseType : uint8_t;

// The axis a view or a hole is mirrored or sorted along.
enum TSortAxis : uint8_t { sNone, sAxisX, sAxisY };

// The sides of a panel drawing that hole chains lie along.
enum TSizedGroup : uint8_t { sNil, sLeft, sRight, sTop, sBottom };

// A set of sides: bit 1 << side ({left, top} is 10, {right, bottom} 20).
struct TSizedBase
{
    uint8_t Bits = 0;

    constexpr TSizedBase() = default;
    constexpr TSizedBase(std::initializer_list<TSizedGroup> Groups)
    {
        for (TSizedGroup g : Groups)
            Bits = uint8_t(Bits | (1u << g));
    }
    constexpr bool Has(TSizedGroup G) const noexcept { return (Bits >> G) & 1u; }
    constexpr void Include(TSizedGroup G) noexcept { Bits = uint8_t(Bits | (1u << G)); }
    constexpr bool Empty() const noexcept { return Bits == 0; }
    friend constexpr bool operator==(TSizedBase, TSizedBase) = default;
};

// ---------------------------------------------------------------------------
// Names

class TDrawingCalc
{
public:
    // A template expanded: %Z order, %I product, %A product code, %P position,
    // %N name (any case), with the active set's widths, transliteration,
    // file-safe characters and space symbol.
    static QString FormatName(const QString &AFormat, const QString &AZakaz, const QString &AIzdelie,
                              const QString &AArtIzdelie, const QString &AArtPos, const QString &AName);
    // FormatName of the set's sheet, assembly and specification templates
    // (or AFormat) with order, product and code of the current article
    // (null: empty values).
    static QString FormatDrawingName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName);
    static QString FormatAssemblyName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName);
    static QString FormatSpecifName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName);
    static QString FormatNameByFormat(const TFurnArticle *AArticle, const QString &AFormat, const QString &AArtPos,
                                      const QString &AName);
    // A position as drawings show it: a text that is a 32-bit integer with at
    // least three digits, zero-filled (7 -> "007", -5 -> "-005"); any other
    // text unchanged.
    static QString GetArtPosFormat(const QString &AArtPos);
    // GetArtPosFormat of the object's position text.
    static QString GetObjArtPosFormat(const TObject3D &Obj);
    // The letter label Val (from 1) of sections and views: А..Я without
    // Ё З Й О Ы Ь Ъ, then А1..Я1 and so on; empty below 1.
    static QString GetSymbolAlfavit(int Val, bool UpperCase);

    // --- Holes ---
    // The callout of a group of RealCount holes like Hole: "4отв ⌀8x12 Конф лиц".
    static QString GetHolesText(const TDrilledHole &Hole, int RealCount, bool WithName, bool WithType);
    // The holes are of at most one of the four kinds.
    static bool GetHolesEqualsType(const std::vector<TDrilledHole *> &Holes);
    // Among the used holes a front one and a back one.
    static bool BlindHolesOnBothSides(const std::vector<TDrilledHole *> &Holes);
    // The direction's angle in the drawing plane, radians.
    static double HoleAngle(const TDrilledHole &Hole);
    // The axis an edge hole runs along (sNone for others and oblique ones).
    static TSortAxis TorecHoleAxis(const TDrilledHole &Hole);

    // --- Placement of a panel drawing ---
    // Radians into 0..2 pi (a value within 0.001 of 2 pi is 0).
    static double AngleNormalize(double Ang);
    // The first view of the panel is mirrored, by the used holes and, for
    // fvmMaxCuts, by the panel's grooves: one flag per groove, true when it
    // lies on the panel's face.
    static bool NeedMirrorPanel(TFirstViewMirror MirrorType, const std::vector<TDrilledHole *> &Holes,
                                const std::vector<bool> &CutsOnFace);
    // The drawing (GWidth x GHeight as drawn) is turned a quarter.
    static bool NeedRotatePanel(TRotatePanel RotatePanel, double GWidth, double GHeight,
                                FurnEnums::TFurnTextureOrientation Texture);
    // The title block states the height before the width.
    static bool NeedExchangeGabs(FurnEnums::TFurnTextureOrientation Texture, double GWidth, double GHeight);
    // The turn by AngleNormalize(AngR), then the mirror of Axis.
    static T2DMatrix GetMirror2DMatrixNorm(TSortAxis Axis, double AngR);
    // The mirror of Axis, then the turn by AngR: with -AngR it undoes
    // GetMirror2DMatrixNorm.
    static T2DMatrix GetMirror2DMatrixObr(TSortAxis Axis, double AngR);
    // A half turn about y (sAxisX) or x (sAxisY), then the turn by AngR about z.
    static TMatrix4 GetMirror3DMatrix(TSortAxis Axis, double AngR);
    // Positions as points, directions as directions.
    static void TransformHoles(const TMatrix4 &Matrix3, const std::vector<TDrilledHole *> &AHoles);
    // List replaced by its equidistant contour at Offs (a negative offset
    // offsets the reversed contour by -Offs).
    static void EkvidistContour(T2DElemList &List, double Offs);
    // Elements not longer than 1e-10 deleted.
    static void DeleteInvalidsElemsInContour(T2DElemList &List);
    // The longest piece of Contour on or inside PanelContour (Contour cut at
    // their crossings), else Contour's longest element; a copy; null for an
    // empty contour.
    static std::unique_ptr<T2DElement> GetMaxLengthElem(const T2DElemList &Contour, const T2DElemList &PanelContour);
    // By x for sAxisX, else by y: the greater / the smaller (ties: P2).
    static T2DPoint MaxPnt(const T2DPoint &P1, const T2DPoint &P2, TSortAxis SortAxis);
    static T2DPoint MinPnt(const T2DPoint &P1, const T2DPoint &P2, TSortAxis SortAxis);
};

// The panel by the dominant component of its normal in the world: 0
// horizontal (y), 1 vertical (x), 2 frontal (z), as TFurnPanelType.
int PanelTypeByOrientation(const TFurnPanel &Panel);
// The unit vector of V's dominant axis with that component's sign.
TVector3d PrincipalDirection(const TVector3d &V);
// The holes into the panel's own coordinates: a bent panel's unrolled (face
// holes straight across, edge holes along the edge), a flat panel's by the
// inverse of its world matrix (a shaped hole drilled from the back then has
// its outline mirrored in x).
void HolesToPanelCoords(const std::vector<TDrilledHole *> &Holes, const TFurnPanel &Panel);
// How the panel's drawing is turned and mirrored to show it from its type's
// view: Action gets (sNone, angle) for a turn, then (sAxisY, 0) for a mirror.
using TPanelViewAction = std::function<void(TSortAxis Axis, double Angle)>;
void PanelViewOrientation(const TFurnPanel &Panel, const TPanelViewAction &Action);
// The two sides of the panel drawing its holes are dimensioned from, by the
// panel's type and the active set's CurrentBase; empty for the 2D bases.
TSizedBase PanelBaseCorner(const TFurnPanel &Panel);
TSizedBase PanelBaseCorner(int PanelType, TBaseType Base);

// Texts for the file names of machine programs.
class TSetFileNameCNC
{
public:
    // Russian letters in Latin (66-letter table; Ж is G, Ь and Ъ dropped).
    static QString Transliteration(const QString &Value);
    // Cut to ACount characters or zero-filled at the front up to them.
    static QString SetCountChar(const QString &Value, int ACount);
    // Spaces to "_".
    static QString ReplaceSpace(const QString &Value);
    // " * , . / : < > ? \ | to "_", № to "#".
    static void ReplaceBanChar(QString &Value);
};

// ---------------------------------------------------------------------------
// Holes

using THoleTypeCheck = std::function<bool(const TDrilledHole &)>;
using TGroupHolesAction = std::function<void(std::vector<TDrilledHole *> &)>;

// The kinds of drilled holes. Direction z across the panel, the face at the
// high z side.
class THoleType
{
public:
    static bool IsAnyHole(const TDrilledHole &) { return true; }
    static bool IsSkvoznFrontHole(const TDrilledHole &Hole);
    static bool IsSkvoznBackHole(const TDrilledHole &Hole);
    static bool IsSkvoznTorecHole(const TDrilledHole &Hole);
    static bool IsSkvoznHole(const TDrilledHole &Hole);
    static bool IsFrontHole(const TDrilledHole &Hole);
    static bool IsBackHole(const TDrilledHole &Hole);
    static bool IsTorecHole(const TDrilledHole &Hole);
    // "лиц.", "обр.", "скв.", "торц." (translated); empty for other holes.
    static QString GetHoleStringName(const TDrilledHole &Hole);
    // Appends the holes of AllHoles that pass Check, in order.
    static void GetHolesType(const std::vector<TDrilledHole *> &AllHoles, std::vector<TDrilledHole *> &HoleList,
                             const THoleTypeCheck &Check);
    static bool CompareHoles(const TDrilledHole &Hole1, const TDrilledHole &Hole2);
    static bool CompareHolesWithoutPos(const TDrilledHole &Hole1, const TDrilledHole &Hole2);
};

// A hole's fastener name ("" without a fastener).
QString HoleFastName(const TDrilledHole &Hole);
// The hole is shown on drawings: its fastener hole is not left out (a hole
// without a fastener hole counts as used).
bool HoleIsUsed(const TDrilledHole &Hole);
// No hole of the list is used (true for an empty list).
bool NoHoleUsed(const std::vector<TDrilledHole *> &Holes);
// The key of a hole kind: "Name [D=8x12]" (the name part without a name);
// ShortName without the fastener name.
QString HoleFullName(const QString &FastName, const THole &Hole);

// The groupings: each calls Action once per non-empty group, groups in the
// order of their keys' first holes, holes in list order. AHoles is not
// changed. The fastener levels take the groups' names from FastNames (holes
// of other fasteners are dropped).
void GroupByHoleTypeAction(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action);
void GroupBy_Diam_Depth(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action);
void GroupBy_Diam_Depth_Type(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action);
void GroupBy_Diam_Depth_Fast(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action,
                             const QStringList *FastNames);
void GroupBy_Diam_Depth_Fast_Type(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action,
                                  const QStringList *FastNames);

// The holes of a drill-hole list as a plain vector.
std::vector<TDrilledHole *> HoleVector(const TDrillHoleList &List);

// Groups of holes that share one callout.
class TTextedHolesList
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    const std::vector<TDrilledHole *> &Items(int Index) const { return FItems.at(size_t(Index)); }
    // A new group of the holes of HoleList whose own Tag is 0.
    void AddHolesGroup(const std::vector<TDrilledHole *> &HoleList);
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<std::vector<TDrilledHole *>> FItems;
};

// The name-mask test of the fastener and band check lists: excluded when the
// name matches a mask (file-name wildcards, any case) and the user did not
// check it, or matches none and the user unchecked it. Never without a
// filter. The masks are prepared once; the filter must outlive the test.
class TObjFilterTest
{
public:
    explicit TObjFilterTest(const TCreateDrawingsParamsObjFilter *Filter);
    ~TObjFilterTest();
    bool Excludes(const QString &AName) const;
    struct TToken;

private:
    const TCreateDrawingsParamsObjFilter *FFilter;
    std::vector<std::vector<TToken>> FMasks;
    QStringList FChecked, FUnChecked;   // lower case
};

bool ObjFilterExcludes(const TCreateDrawingsParamsObjFilter *Filter, const QString &AName);

// One hole kind of one fastener.
class TFastHole
{
public:
    bool Checked = true;
    QString FullName;
    QString ShortName;
};

class TFastHoles
{
public:
    QString FastName;
    int Count() const noexcept { return int(FItems.size()); }
    TFastHole *Item(int Index) const { return FItems.at(size_t(Index)).get(); }
    TFastHole *GetItem(int Index) const { return Item(Index); }
    // A new entry for a round hole of this fastener whose kind is not
    // listed yet (checked when the hole is used), else null.
    TFastHole *AddNew(const THole &Hole);
    bool FindFastHole(const QString &FullHoleName) const;

private:
    std::vector<std::unique_ptr<TFastHole>> FItems;
};

class TFastHoleNames;

// The fasteners of a model (not owned) with their names and hole kinds, and
// the user's fastener filter (not owned).
class TFastenerList
{
public:
    TFastenerList();
    ~TFastenerList();
    TFastenerList(const TFastenerList &) = delete;
    TFastenerList &operator=(const TFastenerList &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    TFastener *Items(int Index) const { return FItems.at(size_t(Index)); }
    // Appends the fastener, marks its holes used and lists its round hole kinds.
    void AddFastener(TFastener *Fast);
    // Every fastener of the model, then sorted by name (ordinal).
    void AddFasteners(const T3DObjectList &Model);
    // Holes of excluded kinds get Tag -1.
    void UnCheckAllHoles();
    void Clear() noexcept;

    // Sorted names without duplicates.
    const QStringList &FastNames() const noexcept { return FNames; }
    // The hole kinds of a listed name, else null.
    TFastHoles *FastHoles(const QString &AName) const;
    const TCreateDrawingsParamsObjFilter *FastFilter = nullptr;

private:
    void AddFastener(TFastener *Fast, const TObjFilterTest &Excluded, TFastHoleNames &Names);
    std::vector<TFastener *> FItems;
    QStringList FNames;   // kept sorted
    std::vector<std::unique_ptr<TFastHoles>> FHoles;   // parallel to FNames
};

// ---------------------------------------------------------------------------
// Edge bands

// A band of a panel drawing with a copy of the contour element it lies on.
class TDrButt
{
public:
    TDrButt();
    ~TDrButt();
    TDrButt(const TDrButt &) = delete;
    TDrButt &operator=(const TDrButt &) = delete;

    std::unique_ptr<TFurnButt> Butt;
    std::unique_ptr<T2DElement> Elem;   // may be null

    void Assign(const TDrButt &Src);
    void Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis);
};

// Transforms the element and, when Mirror, reverses its direction.
void TransformDrawingElem(T2DElement &Elem, const T2DMatrix &Mt, bool Mirror);

class TDrButtList
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TDrButt *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    void Clear() noexcept { FItems.clear(); }
    // An entry of copies of Butt and AElem (null: no element).
    TDrButt *AddNew(const TFurnButt &Butt, const T2DElement *AElem);
    // Copies of Source's entries in place of this list's.
    void AddList(const TDrButtList &Source);
    // Copies of the entries of element ElemIndex (checked ones unless
    // WithInvisible), sorted by tag.
    void GetElemButts(TDrButtList &OutButts, int ElemIndex, bool WithInvisible) const;
    // Numbers the bands in list order, bands of one groove sharing a number;
    // unchecked ones get -1 unless WithInvisible.
    void SetButtsTags(bool WithInvisible);
    // Stable, by tag.
    void SortByTag();
    void Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis);

private:
    std::vector<std::unique_ptr<TDrButt>> FItems;
};

// The panel's bands with their elements: the prepared element of each band,
// else the contour's element at its index; a cropped panel (the drawing copy)
// lists only bands whose prepared element is found.
void AddPanelButts(const TFurnPanel &Panel, TDrButtList &List);
// Copies of the panel's bands of element ElemIndex (only checked ones
// unless WithInvisible).
void GetPanelElemButts(const TFurnPanel &Panel, std::vector<std::unique_ptr<TFurnButt>> &Butts, int ElemIndex,
                       bool WithInvisible);

// The bands of a model (not owned) and their material captions with the
// user's band filter (not owned).
class TButtList
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TFurnButt *Items(int Index) const { return FItems.at(size_t(Index)); }
    void Clear() noexcept { FItems.clear(); }
    // Appends the band, checked.
    void AddButt(TFurnButt *Butt);
    // The bands of every panel of the model, sorted by material (ordinal).
    void AddButts(const T3DObjectList &Model);
    // The bands of a panel; other objects add nothing.
    void AddObj(TObject3D *AObj);
    void AddObjAndUnCheck(TObject3D *AObj);
    void RemoveObj(TObject3D *AObj);
    void CheckAll();
    void UnCheckAllButts();
    bool UnChecked(const QString &AButtName) const;
    // The material captions of the bands, sorted, without duplicates.
    QStringList ButtNames() const;
    const TCreateDrawingsParamsObjFilter *ButtFilter = nullptr;

private:
    std::vector<TFurnButt *> FItems;
};

// ---------------------------------------------------------------------------
// Objects

class TDrawingObjHelper
{
public:
    // The object's colour, else its owners', else its designer's lines colour.
    static uint32_t ObjColor(const TObject3D &Obj);
    // ObjColor not bound to the layer; the editor's colour of LineType
    // (0..10) when there is none.
    static TPColor ObjColorTP(const TObject3D &Obj, int LineType);
};

// A furniture block.
bool IsFurnBlock(const TObject3D *Obj);
// A draft block read as a block (ADraftBlocksAsBlocks) / as an assembly.
bool IsDraftBlockAsBlock(const TObject3D *Obj, bool ADraftBlocksAsBlocks);
bool IsDraftBlockAsAssembly(const TObject3D *Obj, bool ADraftBlocksAsBlocks);

// Twice and four times the dimension text height, sheet millimetres.
double SheetGap2();
double SheetGap4();

} // namespace drawings
