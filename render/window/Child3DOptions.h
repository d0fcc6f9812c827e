// What the 3D model document window specialises of the interactive
// framework: its view control, the options its tools share, its default
// tool, the root of its parameter trees, the value object of fitting options
// and the cached summary of the model's content.
#pragma once

#include "editing/ActionNotify.h"
#include "editing/ActionOptions.h"
#include "editing/Control3D.h"
#include "editing/ScriptOptionKinds.h"
#include "editing/ScriptOptions.h"
#include "editing/SelectionActions.h"
#include "render/window/VorErrorChecking.h"

#include <memory>
#include <vector>

class IMainForm;
class TCustomChild3D;
class TFurnitureInfo;
class TLayer3D;
class T3DObjectList;

// The view control of a model window: its options know the window, and its
// default tool is the window's.
class TChildControl3D : public TControl3D
{
public:
    // AOwner is required: the options are made for it.
    explicit TChildControl3D(TCustomChild3D *AOwner, TGLContextGroup *Group = nullptr);
    void SetDefaultAction() override;
    TCustomChild3D *Child() const noexcept { return FChild; }

protected:
    std::unique_ptr<TActionOptions> CreateActionOptions() override;

private:
    TCustomChild3D *FChild;
};

class T3DActionOptions : public TActionOptions
{
public:
    T3DActionOptions(TDesigner3D *ADS, TCustomChild3D *AChild);
    ~T3DActionOptions() override;

    TCustomChild3D *Child() const noexcept { return FChild; }
    TVtErrorChecking *ErrorChecking() const noexcept { return FErrorChecking.get(); }
    // A click selects the top-level object holding the picked one.
    bool SelectTopLevelObjects() const noexcept { return FSelectTopLevelObjects; }
    void SetSelectTopLevelObjects(bool Value) noexcept { FSelectTopLevelObjects = Value; }
    bool HighlightFasteners() const noexcept { return FHighlightFasteners; }
    void SetHighlightFasteners(bool Value) noexcept { FHighlightFasteners = Value; }

    std::unique_ptr<TScriptOptions> CreateScriptOptions() override;
    TProjection3d GetProjection3d() override;
    // E3DError "Can not change projection" in the contour editor or for p3dNone.
    void DoSetProjection3d(TProjection3d Value) override;
    TObject3D *GetSelectObj(TObject3D *Obj) override;
    // Answers false even when a fitting was chosen.
    bool SelectFurniture(TFurnitureInfo *Furniture) override;
    void UpdateContent() override;
    // The model's direct children of class exactly TLayer3D, added to List
    // when given.
    int GetLayersList(std::vector<TLayer3D *> *List);

private:
    void NotifyUpdate(TObject *Sender);

    TCustomChild3D *FChild;
    std::unique_ptr<TVtErrorChecking> FErrorChecking;
    bool FSelectTopLevelObjects = true;
    bool FHighlightFasteners = true;
};

namespace window {

// The default tool of a model window: selection and light dragging with the
// window's keyboard switches (Esc, Space, Tab).
class TDefaultAction : public TMoveLightAction
{
public:
    using TMoveLightAction::TMoveLightAction;
    QString ClassName() const override { return QStringLiteral("TDefaultAction"); }
    void Created() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    TCustomChild3D *Child() const;
};

} // namespace window

// The root of a model window's parameter trees: numbers with the settings'
// decimals, materials from the library.
class TVortaScriptOptions : public TScriptOptions
{
public:
    TVortaScriptOptions(TDesigner3D *ADS, IMainForm *AForm);

    TDesigner3D *DS() const noexcept { return FDS; }
    QString FormatVariant(const Variant &Value) override;
    QString FloatToStr(double Value) override;
    std::shared_ptr<IFurnMaterial> GetDefaultFurnMaterial() override;
    std::shared_ptr<IButtMaterial> GetDefaultButtMaterial() override;
    std::shared_ptr<IFurnMaterial> GetFurnMaterial(TScriptOption *Param) override;
    std::shared_ptr<IButtMaterial> GetButtMaterial(TScriptOption *Param) override;
    std::unique_ptr<TScriptFurnitureValue> NewFurnitureValue() override;

private:
    TDesigner3D *FDS;
    IMainForm *FForm;
};

// A fitting option's value: a fitting description.
class TFurnitureInfoAdapter : public TScriptFurnitureValue
{
public:
    // AForm gives the fitting selector (null: none).
    TFurnitureInfoAdapter(std::unique_ptr<TFurnitureInfo> AInfo, IMainForm *AForm);
    ~TFurnitureInfoAdapter() override;

    QString GetName() const override;
    void SetName(const QString &AValue) override;
    QString GetFileName() const override;
    void SetFileName(const QString &AValue) override;
    bool Choose() override;
    void SaveTo(const TXmlNode &Node) const override;
    void LoadFrom(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    bool Empty() const override;
    void Clear() override;
    TObject *Impl() override { return this; }
    const TFurnitureInfo *GetInfo() override { return FInfo.get(); }
    // Holds a copy of Value from then on (the caller keeps Value).
    void LoadFromFurnInfo(const TFurnitureInfo *Value) override;
    void SaveToCopy(TScriptFurnitureValue &CopyFurn) const override;

private:
    std::unique_ptr<TFurnitureInfo> FInfo;
    IMainForm *FForm;
};

// A cached summary of what a model holds.
class TModelState
{
public:
    bool Valid = false;
    bool AssemblyExists = false;
    bool BlockExists = false;
    bool DraftExists = false;
    bool AsmKitExists = false;
    int32_t TriMeshCount = 0;
    int32_t ModelLimitsCount = 0;
    bool SolidBodyExists = false;
    bool PanelExists = false;
    bool ButtExists = false;
    bool PlasticExists = false;
    bool CutExists = false;
    bool FurnitureExists = false;
    bool AuxExists = false;
    int32_t PanelCount = 0;
    bool Elem2DExists = false;
    bool InvisibleObjects = false;
    bool ElemsExists = false;
    bool IsDrawing = false;

    // Resets all but Valid and IsDrawing, then walks Root's descendants.
    void Update(const T3DObjectList *Root);
};
