// Fastening schemes and joints. A scheme says which fittings go along a
// joint between two panels and where: one main fitting repeated along it,
// an optional additional fitting beside each, the count for a joint length,
// the indents from both ends and the step module. The placement rule turns a
// scheme and a joint segment into positions; joints between panels and joint
// blocks (blocks that keep their scheme and are rebuilt without the panels)
// both mount through it.
#pragma once

#include "furniture/FurnClasses.h"
#include "furniture/ParamFasteners.h"
#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/ObjectList3D.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TFurnBlock;
class TTriangleList;
class TFurnPanel;
class TXBSNode;

enum TIndentType : uint8_t { itMin, itFix };

struct TIndent
{
    TIndentType IndentType = itMin;
    double Value = 0;

    bool GetFixType() const noexcept { return IndentType == itFix; }
    void SetFixType(bool Fix) noexcept { IndentType = Fix ? itFix : itMin; }
    void SetIndent(double AValue) noexcept { Value = AValue; }
};

// Joints up to Length get Count main fittings.
struct TFurnInstallRelation
{
    double Length = 0;
    int Count = 0;
};

class TFurnInstallRelations
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TFurnInstallRelation &Items(int Index);
    const TFurnInstallRelation &Items(int Index) const;
    TFurnInstallRelation &operator[](int Index) { return Items(Index); }
    const TFurnInstallRelation &operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }

    TFurnInstallRelation &AddNewRelation(double Length, int Count);
    void RemoveRelation(int Num);
    void RemoveLastRelations();
    // From the last row: rows of count 0 and length 0 go.
    void ClearExcessRelations();
    // Ascending by length; equal lengths (within 0.001) keep their order.
    void Sort();
    void ClearExcessAndSort();
    // One default row (length 0, count > 0) alone, or length rows only.
    bool IsValid() const;

    // One unnamed child per row: "Length", "Count"; rows of count 0 after
    // the first are skipped.
    void SaveTo(TXBSNode *Node) const;
    // Clears, then a row per child: "Length", and "FurnCount" or, when that
    // is missing or 0, "Count". Nothing without a node.
    void LoadFrom(const TXBSNode *Node);

private:
    std::vector<TFurnInstallRelation> FItems;
};

enum TSchemeType : uint8_t { stFix, stSymmetric, stRearWall };

// What the scheme editor's furniture values must offer: the fitting in its
// document form. The action parameters' fitting value implements it.
class IFurnitureValue
{
public:
    virtual ~IFurnitureValue() = default;
    virtual void SaveToXBS(TXBSNode *Node) const = 0;
    virtual void LoadFromXBS(const TXBSNode *Node) = 0;
};

class TInstallationScheme : public TParamFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE TInstallationScheme();
    explicit TInstallationScheme(TDesigner3D *DS);
    ~TInstallationScheme() override;

    TDesigner3D *Designer() const noexcept { return FDesigner; }
    // Both fitting infos follow.
    void SetDesigner(TDesigner3D *DS);

    TIndent StartIndent;
    TIndent EndIndent;
    bool Percent = false;
    double PrimStep = 32;
    double AdditStep = 32;
    bool Deleted = false;
    TSchemeType SchType = stFix;
    QString FileName;
    QString Group;
    bool CheckIntersection = false;
    bool FewAdditionalFurn = false;
    bool CheckIntersectionInsideFurn = false;

    TFurnInstallRelations &Relations() noexcept { return FRelations; }
    const TFurnInstallRelations &Relations() const noexcept { return FRelations; }
    TFurnitureInfo &Furn() const noexcept { return *FFurn; }
    TFurnitureInfo &SecondFurn() const noexcept { return *FSecondFurn; }
    // Replaces the main fitting; raises without info, or for one with
    // neither file nor description.
    void SetFurn(std::unique_ptr<TFurnitureInfo> Value);
    const QString &FullName() const noexcept { return FFullName; }
    bool Fix() const noexcept { return StartIndent.GetFixType() || EndIndent.GetFixType(); }
    void SetFix(bool Value) noexcept { StartIndent.SetFixType(Value); }
    int GetTypeNumber() const noexcept { return SchType; }
    void SetStartIndent(double Value) noexcept { StartIndent.Value = Value; }
    void SetEndIndent(double Value) noexcept { EndIndent.Value = Value; }

    void LoadPlanesInfoFrom(const TInstallationScheme &Scheme);
    void LoadSettingsFrom(const TInstallationScheme &Scheme);
    void SetFurniture(const IFurnitureValue &Value);
    void GetFurniture(IFurnitureValue &Value) const;
    void SetAdditionalFurniture(const IFurnitureValue &Value);
    void GetAdditionalFurniture(IFurnitureValue &Value) const;
    // The full name of the scheme kept in a joint block's data; empty without.
    static QString GetSchemeFullNameFromBlock(const TFurnBlock *Block);

    bool IsValid() const override;
    std::unique_ptr<TInstallationScheme> MakeCopy() const;
    // A scheme makes no single fitting.
    T3DPtr<TFastener> MakeFastener(TDesigner3D *DS) override;
    // The preview: a joint block of 300 mm along Z, owned by the caller.
    TObject3DPtr MakeObject(TDesigner3D *DS) override;

    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;
    void OldLoadFrom(const TXBSNode *Node);
    // FileName, or the name while there is none.
    QString FileNameOrName() const { return FileName.isEmpty() ? Name() : FileName; }

    // The main fittings for a joint of length L (0 without rows).
    int FurnCountForLength(double L) const;

private:
    void ReadBody(const TXBSNode *Node, bool Old);
    void UpdateFullName();

    TDesigner3D *FDesigner = nullptr;
    TFurnInstallRelations FRelations;
    std::unique_ptr<TFurnitureInfo> FFurn;
    std::unique_ptr<TFurnitureInfo> FSecondFurn;
    QString FFullName;
};

class TInstallSchemes
{
public:
    explicit TInstallSchemes(TDesigner3D *DS) : FDesigner(DS) {}
    TDesigner3D *Designer() const noexcept { return FDesigner; }
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TInstallationScheme *Items(int Index) const;
    TInstallationScheme *operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }
    TInstallationScheme *Add(std::unique_ptr<TInstallationScheme> Scheme);

    TInstallationScheme *CreateEmptyScheme();
    TInstallationScheme *LastScheme() const noexcept { return FItems.empty() ? nullptr : FItems.back().get(); }
    // The last scheme of that name (exact).
    TInstallationScheme *Find(const QString &Name) const;
    int GetNum(const TInstallationScheme *Scheme) const;
    int GetSimilarSchemeNum(const TInstallationScheme *Scheme) const;
    void ClearDeleted();
    // By name, case-insensitively in the user's locale.
    void DoSort();

    // "Schemes" with one "Scheme" per valid scheme.
    void SaveTo(TXBSNode *Node) const;
    // Node is the "Schemes" node itself.
    void LoadFrom(const TXBSNode *Node);
    void OldLoadFrom(const TXBSNode *Node);
    // Appends the schemes of Node's "Schemes" whose names are new here.
    void AddFrom(const TXBSNode *Node);

private:
    TDesigner3D *FDesigner;
    std::vector<std::unique_ptr<TInstallationScheme>> FItems;
};

// --- placement rule ------------------------------------------------------------------

// One fitting of a scheme's row, in the order it joins the block.
struct TSchemePlace
{
    TVector3d Pos;
    bool Main;
};

// Where a scheme puts its fittings along the segment Start..End. JointBlock
// selects the joint-block forms of the rule (rear-wall count over the
// indented span, additional fittings kept on the line, the series with few
// additional fittings).
std::vector<TSchemePlace> SchemePlacement(const TInstallationScheme &Scheme, const TVector3d &Start,
                                          const TVector3d &End, bool JointBlock);

// --- joint blocks --------------------------------------------------------------------

// What a joint block keeps to be rebuilt without its panels: the joint's
// extent in the block's coordinates and a copy of the scheme.
class TBaseFurnJointData
{
public:
    // Size (0, 0, ±|End - Start|), the sign by Direction.
    TBaseFurnJointData(const TVector3d &PointStart, const TVector3d &PointEnd, const TVector3d &Direction,
                       const TInstallationScheme &NewScheme);
    TBaseFurnJointData(const TVector3d &PointStart, const TVector3d &PointEnd, const TInstallationScheme &NewScheme);
    explicit TBaseFurnJointData(TDesigner3D *Ds);
    TBaseFurnJointData(TDesigner3D *Ds, const QString &JointData);
    ~TBaseFurnJointData();

    const TVector3d &Size() const noexcept { return FSize; }
    void SetSize(const TVector3d &Value) noexcept { FSize = Value; }
    TInstallationScheme &Scheme() const noexcept { return *FScheme; }
    // Keeps a copy.
    void SetScheme(const TInstallationScheme &Value);

    // A compressed document as text.
    QString DataString() const;
    // Nothing for an empty text; EReadError for damaged data.
    void LoadFromString(const QString &Data);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXbs(const TXBSNode *Node);

private:
    TVector3d FSize{0, 0, 0};
    std::unique_ptr<TInstallationScheme> FScheme;
};

// A joint between two planes, rebuilt into a joint block: the segment where
// the planes meet, mounted with the scheme of the block's data.
class TFurnPlaneJoint
{
public:
    // The planes of the first triangle of each list; the segment is where
    // both lists overlap along the line the planes meet at.
    TFurnPlaneJoint(const TTriangleList &Plane1, const TTriangleList &Plane2, double P1ZThick, double P2ZThick,
                    double HingeOffset);
    // From the origin to PtEnd.
    TFurnPlaneJoint(const TPlane &Plane1, const TPlane &Plane2, const TVector3d &PtEnd, double P1ZThick,
                    double P2ZThick, double HingeOffset);

    int UniqueID = 0;
    bool Created = false;
    TPlane Plane1{}, Plane2{};
    TVector3d Dir{0, 0, 0};
    TVector3d PointStart{0, 0, 0}, PointEnd{0, 0, 0};
    double Length = 0;
    double P1Thick = 0, P2Thick = 0;
    double HingeOffset = 0;
    bool Remounting = false;

    static bool FindIntervals(const TVector3d &JPos, const TVector3d &JDir, const TTriangleList &Plane, double &t1,
                              double &t2);
    static bool FindIntervals(const TVector3d &JPos, const TVector3d &JDir, const TTriangleList &Plane1,
                              const TTriangleList &Plane2, double &t1, double &t2);

    // Rebuilds Block's fittings along the segment with JointData's scheme.
    void Remount(TFurnBlock *Block, const TBaseFurnJointData &JointData);

    // E3DError "This is not parametric joint. Joint data is empty" without data.
    static void RemountFurnBlock(TFurnBlock *Block, const TVector3d &PEnd, bool Remounting);
    static void RemountFurnBlock(TFurnBlock *Block, const TBaseFurnJointData &NewData);
    // Copies the block scheme's thicknesses and hinge offset into NewScheme.
    static void RemountFurnBlock(TFurnBlock *Block, TInstallationScheme &NewScheme);
    // Thicknesses above 0.001 replace the scheme's; nothing without data.
    static void RemountFurnBlock(TFurnBlock *Block, double Thickness1, double Thickness2);
    static void RotateBlock(TFurnBlock *Block, const TVector3d &NewZ);
    static void RotateAndResizeBlock(TFurnBlock *Block, const TVector3d &NewZ, const TVector3d &NewValue,
                                     bool MoveStart);

private:
    static TFurnPlaneJoint BlockJoint(const TVector3d &PEnd);
    static void RemountAndDrill(TFurnBlock *Block, TFurnPlaneJoint &Joint, const TBaseFurnJointData &Data);
};

// After mounting: removes from Block the fittings that collide, as the
// scheme's check flags say.
void RemoveCollidingFittings(TFurnBlock *Block, const TInstallationScheme &Scheme);

// The limits object "Линия стыка" of a joint block whose joint runs Z along
// the block's Z axis from its origin: it starts at the lower end.
class TModelLimits;
TModelLimits *AddJointLine(TFurnBlock *Block, double Z, bool Visible = true);

// A random identity in 0 .. 2147483646 from the calling thread's generator.
int NewJointUniqueID();

// --- joints between panels ------------------------------------------------------------

class TFurnPanel;
class TRenderer;
class TList3D;

// Where a joint lies on a panel: on its front or back face, or on neither
// (the panel touches with its side or end).
enum TJointType : uint8_t { jtFront, jtBack, jtSideBar };
// The side of the fittings; decides the base end of the row.
enum TFurnPosition : uint8_t { fpInside, fpOutside, fpUp, fpDown, fpFront, fpBack };

// The place where two panels meet: two parallel lines along which they touch,
// kept as a rectangle of four points, and the block of fittings mounted
// along it with a scheme.
class TFurnitureJoint
{
public:
    // Detects the joint; a pair that does not meet leaves the points zero.
    TFurnitureJoint(TFurnPanel *Pan1, TFurnPanel *Pan2);
    // The same, rebuilt around existing fittings (kept for reuse).
    TFurnitureJoint(TFurnPanel *Pan1, TFurnPanel *Pan2, const TList3D &FurnList);
    virtual ~TFurnitureJoint();
    TFurnitureJoint(const TFurnitureJoint &) = delete;
    TFurnitureJoint &operator=(const TFurnitureJoint &) = delete;

    TFurnPanel *Panel1 = nullptr;
    TFurnPanel *Panel2 = nullptr;
    bool SwappedPanels = false;
    TJointType Plane1Type = jtSideBar, Plane2Type = jtSideBar;
    double Width = 0;
    TVector3d WidthDir{0, 0, 0};
    bool Selected = false;
    TVector3d Dir{0, 0, 0};
    TFurnPosition FurnPosition = fpInside;
    QString SchemeName;
    bool FirstPoints = false;
    bool SchemeLoaded = false;
    TVector3d InsideVect{0, 0, 0};
    bool DirInverted = false;
    bool UpdatingOldJoints = false;
    bool CheckFurnIntersection = true;
    bool InvertPanelsMounting = false;
    TVector3d PointStart1{0, 0, 0}, PointStart2{0, 0, 0}, PointEnd1{0, 0, 0}, PointEnd2{0, 0, 0};

    // Fittings of an older joint to reuse (not owned).
    TList3D &FurnitureList() const noexcept { return *FFurnitureList; }
    TList3D &AdditionalFurnList() const noexcept { return *FAdditionalFurnList; }

    const TVector3d &PointStart() const noexcept { return FirstPoints ? PointStart1 : PointStart2; }
    const TVector3d &PointEnd() const noexcept { return FirstPoints ? PointEnd1 : PointEnd2; }
    double Length() const { return (PointEnd() - PointStart()).Length(); }
    // Kept in Panel1's coordinates, read and written in world terms.
    TVector3d FrontDir() const;
    void SetFrontDir(const TVector3d &Value);
    // Made on first use for Panel1's designer, then owned.
    TInstallationScheme *Scheme();
    // Not owned; SchemeName follows.
    void SetScheme(TInstallationScheme *Value);
    const TVector3d &BasisPoint() const noexcept { return FBasisPoint; }
    // The line end nearest to Value becomes the start.
    void SetBasisPoint(const TVector3d &Value);
    // The block of mounted fittings, or null once it is gone.
    TFurnBlock *FurnBlock() const;
    TObject3D *FirstFurn() const;

    void Refresh();
    void SetIndent();
    void InvertDirection();
    void InvertJointPos();
    void SetJointPosition(TFurnPosition Position) noexcept { FurnPosition = Position; }

    // Mounts Scheme (when valid), else the joint's own, into a new block in FurnOwner.
    void Mount(T3DObjectList *FurnOwner, TInstallationScheme *UseScheme);
    void MountSelected(T3DObjectList *FurnOwner, TInstallationScheme *UseScheme);
    void RemoveFasteners();
    // Groups the fittings of an older joint into a new joint block.
    void MakeBlock();
    bool LoadInfo(TDesigner3D *DS, const TXBSNode *Node);
    void SetSourceCache(TFastenerCache *CacheList);
    void DrawBorders(TRenderer *RD, uint32_t Color, double Transparency) const;
    static void UnSetHighlited(const TList3D &List);

    // The parameters [t1, t2] along JPos + t·JDir where the line runs along
    // an edge of Panel (Mode true) or crosses its outline (Mode false).
    static bool FindInterval(const TVector3d &JPos, const TVector3d &JDir, const TFurnPanel *Panel, bool Mode,
                             double &t1, double &t2, double MinDist);
    static bool FindInterval(const TVector3d &JPos, const TVector3d &JDir, const TFurnPanel *Panel1,
                             const TFurnPanel *Panel2, double &t1, double &t2, double MinDist);
    static bool FindSecondLine(const TFurnPanel *Panel1, const TFurnPanel *Panel2, const TVector3d &FstLine1,
                               const TVector3d &FstLine2, TVector3d &ScdLine1, TVector3d &ScdLine2);

private:
    // Steps of the detection that Refresh repeats: false when there is no joint.
    bool FindLines(bool Refreshing);
    void ClassifyPlanes();
    void Place(TObject3DPtr Obj, std::vector<TObject3DPtr> &Placed);

    std::unique_ptr<TList3D> FFurnitureList;
    std::unique_ptr<TList3D> FAdditionalFurnList;
    TInstallationScheme *FScheme = nullptr;
    std::unique_ptr<TInstallationScheme> FOwnScheme;
    TVector3d FFrontDir{0, 0, 0};
    TVector3d FBasisPoint{0, 0, 0};
    TObject3DID FFurnBlock;
    TObject3DID FFirstFurn;
};

// The objects of one recorded joint of an elastic block (not owned).
class TJointObjects
{
public:
    TJointObjects();
    ~TJointObjects();
    TList3D &Panels() const noexcept { return *FPanels; }
    TList3D &Fasteners() const noexcept { return *FFasteners; }

private:
    std::unique_ptr<TList3D> FPanels;
    std::unique_ptr<TList3D> FFasteners;
};

class TJointObjectsMap
{
public:
    // Made empty for a new identifier.
    TJointObjects &GetJoint(int ID);
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    bool Contains(int ID) const { return FItems.count(ID) != 0; }

private:
    std::map<int, std::unique_ptr<TJointObjects>> FItems;
};

class TFurnitureJointsList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    TFurnitureJoint *Items(int Index) const;
    TFurnitureJoint *operator[](int Index) const { return Items(Index); }
    TFurnitureJoint *Add(std::unique_ptr<TFurnitureJoint> Joint);
    void Clear() noexcept { FItems.clear(); }

    // The joints recorded in Obj's "Joints" parameters, rebuilt from its
    // panels and fittings; SchemeName (when given) and Selected filter them.
    void AddFromElasticBlock(T3DObjectList *Obj, const QString &SchemeName, bool Selected);
    // Remounts every joint, reusing its fittings.
    void MountAll(TObject3D *Block);

private:
    std::vector<std::unique_ptr<TFurnitureJoint>> FItems;
};
