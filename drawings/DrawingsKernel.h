// What the drawing generator draws: the objects of a model (equal parts
// merged by position into one entry with a count), the materials of the
// model with their two switches, the drawing information kept with every
// generated window, and the base of every generated sheet (one drafting
// document shown in a 2D window, written to a sheet file or put into a
// drawing library).
#pragma once

#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Kernel3DIDs.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ILibrary;
class T3DObjectList;
class TDesigner3D;
class TFurnArticle;
class TObject3D;
class TOblOkn;
class TStream;
class TXBSNode;

namespace drawings {

class IDrawingWindow;
class TMaterialList;

enum TDrawingObjType : uint8_t {
    dotNone, dotTitlePage, dotSpecific, dotDrawing, dotFastTable, dotSchemeAssembly, dotSchemeAssemblyInLines,
    dotAssembly, dotAssemblyOnDoor, dotAssemblyOnBox, dotAssemblyOnBlock,
};
enum TDrawingObjReplaceType : uint8_t { rwtReplace, rwtLeave };

class TDrawingObj
{
public:
    explicit TDrawingObj(TObject3D *AObj);
    ~TDrawingObj();
    TDrawingObj(const TDrawingObj &) = delete;
    TDrawingObj &operator=(const TDrawingObj &) = delete;

    // The object drawn: the working copy while there is one.
    TObject3D *Obj() const noexcept { return FObj; }
    TObject3D *OriginalObj() const noexcept { return FOrigObj ? FOrigObj : FObj; }
    int Count = 1;
    std::vector<TObject3D *> LinkObjects;   // not owned
    TDrillHoleList HoleList;
    TDrawingObjType DrawingObjType = dotNone;
    bool IsChanged = false;
    TDrawingObjReplaceType ReplaceType = rwtReplace;
    std::vector<IDrawingWindow *> ExistWindows;   // not owned
    int Child3D_UID = 0;
    TFurnArticle *FurnInfo = nullptr;
    bool Checked = true;

    int ObjUID() const noexcept;
    // The position of Obj as drawings show it.
    QString Position() const;

    // A furniture panel is drawn from a cropped copy in the drawing contour
    // mode, placed by the panel's world matrix; other objects as they are.
    void MakeCopy();
    void DeleteCopy();
    bool HasCopy() const noexcept { return FOrigObj != nullptr; }
    void IncCount() noexcept { ++Count; }
    // The distinct fastener names of HoleList, sorted.
    QStringList FastNames() const;
    bool IsMakeDrawing(const TMaterialList &Materials) const;

    // The drawing information of a window of this entry.
    void SaveTo(TXBSNode *Node) const;
    // Whether Node describes this entry's drawing unchanged; sets IsChanged.
    bool Compare(const TXBSNode *Node);

private:
    TObject3D *FObj;
    TObject3D *FOrigObj = nullptr;
    TObject3DPtr FCopy;
};

class TDrawingObjects
{
public:
    bool ModeForPartnerSoft = false;   // only objects with a position are merged

    int Count() const noexcept { return int(FItems.size()); }
    TDrawingObj *Items(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    void Clear() noexcept;

    // The model's objects to draw, sorted by position. ASelected is not read:
    // the generator's MakeForSelected decides.
    void AddObjects(const T3DObjectList &Model, bool ADraftBlocksAsBlocks, bool ASelected);
    void AddObjectList(const T3DObjectList &List, bool ADraftBlocksAsBlocks, bool ASelected, bool IgnoreLayers,
                       bool Recursive, bool AddUnSelected);
    // The entry the object was merged into or made for (null when none and
    // not created).
    TDrawingObj *AddObject(TObject3D *Obj, bool CreateNew);
    // A new entry of the object's own, merged with no other entry of its
    // position (assembly sheets: one per block, and never the model's).
    TDrawingObj *AddOwnObject(TObject3D *Obj);
    // The first entry whose object has exactly that position text.
    TDrawingObj *ObjectByArtPos(const QString &ArtPos) const;
    void SortList();
    void MakeObjsCopy();
    void DeleteObjsCopy();
    int GetCountReplaceObjects() const noexcept;
    // Deletes, from the last, every entry Pred picks.
    void RemoveIf(const std::function<bool(TDrawingObj &)> &Pred);

private:
    std::vector<std::unique_ptr<TDrawingObj>> FItems;
    // Position text -> the first entry with it.
    QHash<QString, TDrawingObj *> FByArtPos;
};

class TDrawingMaterial
{
public:
    explicit TDrawingMaterial(const QString &AName = QString()) : Name(AName) {}
    QString Name;
    bool Drawing = true;
    bool Specific = true;

    void Assign(const TDrawingMaterial &Source) { *this = Source; }
    std::unique_ptr<TDrawingMaterial> CreateCopy() const { return std::make_unique<TDrawingMaterial>(*this); }
    void LoadFrom(const TXBSNode *Node);
    void SaveTo(TXBSNode *Node) const;
};

class TMaterials
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TDrawingMaterial *Items(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    TDrawingMaterial *Add(const QString &AName);
    void Clear() noexcept { FItems.clear(); }
    bool Find(const QString &AName) const noexcept { return FindMat(AName) != nullptr; }
    TDrawingMaterial *FindMat(const QString &AName) const noexcept;
    void AddList(const TMaterials &Source);
    // Materials of Source's names take its names and switches.
    void Synchronize(const TMaterials &Source);
    int SpecificCount() const noexcept;
    // The stored switches over the model's materials: the result holds the
    // model's materials, stored ones first in stored order.
    void LoadFrom(const TXBSNode *Node);
    void SaveTo(TXBSNode *Node) const;

private:
    std::vector<std::unique_ptr<TDrawingMaterial>> FItems;
};

class TMaterialList
{
public:
    TMaterials FAllMaterialList;
    TMaterials FSelectedMaterialList;

    void Clear() noexcept;
    // Materials of the model's bodies, facings and sheet bands (hidden ones too).
    void AddMaterials(const T3DObjectList &Model, bool ADraftBlocksAsBlocks);
    bool OnlySelected() const noexcept { return FOnlySelected; }
    // The list becoming active first takes the other's switches.
    void SetOnlySelected(bool Value);
    TMaterials &MaterialList() noexcept { return FOnlySelected ? FSelectedMaterialList : FAllMaterialList; }
    const TMaterials &MaterialList() const noexcept
    {
        return FOnlySelected ? FSelectedMaterialList : FAllMaterialList;
    }

private:
    void AddFrom(const T3DObjectList &List, bool ADraftBlocksAsBlocks);
    void AddName(const QString &AName, bool ASelected);
    bool FOnlySelected = false;
};

// ---------------------------------------------------------------------------
// Sheets

class TCustomDrawingForm
{
public:
    explicit TCustomDrawingForm(TDrawingObj *ADrawingObj) : DrawingObj(ADrawingObj) {}
    virtual ~TCustomDrawingForm();
    TCustomDrawingForm(const TCustomDrawingForm &) = delete;
    TCustomDrawingForm &operator=(const TCustomDrawingForm &) = delete;

    TDrawingObj *DrawingObj;   // not owned, may be null
    IDrawingWindow *Window = nullptr;

    virtual void ActivateWindow() = 0;
    virtual void BuildSheet() = 0;
    virtual void SaveToLibrary(ILibrary &Library, const QString &AName) = 0;
    virtual void SaveToFile(const QString &FileName) = 0;
    virtual void CreateWindow(const QString &AName) = 0;
};

class TCustomDrawing2DForm : public TCustomDrawingForm
{
public:
    explicit TCustomDrawing2DForm(TDrawingObj *ADrawingObj);
    ~TCustomDrawing2DForm() override;

    TOblOkn &OblOkn() const noexcept { return *FOblOkn; }

    void ActivateWindow() override;
    void BuildSheet() override {}
    // The sheet's entry in the library's active folder: the name made a valid
    // file name, with ".ldw". An entry of that name is replaced once the new
    // one is written.
    void SaveToLibrary(ILibrary &Library, const QString &AName) override;
    void SaveToFile(const QString &FileName) override;
    // A 2D window of the host with the sheet and the drawing information.
    void CreateWindow(const QString &AName) override;
    // Builds the sheet off screen, the drafting state restored afterwards.
    virtual void DrawAction();

protected:
    // Writes the sheet in the current sheet format.
    virtual void WriteSheet(TStream &Stream);
    // Exchanges the sheet's document with Other: a sheet of several pages
    // builds, shows and files each page through the same steps.
    void SwapOblOkn(std::unique_ptr<TOblOkn> &Other) noexcept { FOblOkn.swap(Other); }

private:
    std::unique_ptr<TOblOkn> FOblOkn;
};

// The open drawing windows and their drawing information.
class TDrawingForms
{
public:
    static int GetChildDrawingObjType(IDrawingWindow &Window);
    static int GetChildModelID(IDrawingWindow &Window);
    static int GetChildObjectID(IDrawingWindow &Window);
    static void GetChildListByModelID(std::vector<IDrawingWindow *> &List, int ModelID);
    static void GetChildListByDrawingType(std::vector<IDrawingWindow *> &Source, std::vector<IDrawingWindow *> &List,
                                          int DrawingType, bool ClearList);
    static void GetChildListByObjUID(std::vector<IDrawingWindow *> &Source, std::vector<IDrawingWindow *> &List,
                                     int ObjUID);
};

// The three lines shown when the user picks a drawing library.
QString GetLibraryOverwriteWarning();

} // namespace drawings
