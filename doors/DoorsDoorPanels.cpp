/*
 * Holds the design of a door whose leaf is one sheet panel and builds such doors into the boxes
 * laid for them. The design owns its material and four edge bands; the bands are saved as child
 * nodes and the part names as comma text. Registration ties one kind to both the design's factory
 * and the builder. Make then walks the boxes, and MakeDoor reads the design and puts a block with
 * the panel and the extra parts into each, leaving the box's size as it was.
 */
#include "doors/DoorsDoorPanels.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "doors/DoorsMaker.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"

namespace {

// The band's own reader leaves a profile in place when the node has none; a
// design's band must hold only what its node says.
void LoadButt(TFurnButt &Butt, TXBSNode *Node, QByteArrayView Name)
{
    Butt.SetProfile(nullptr);
    if (TXBSNode *child = Node ? Node->FindNode(Name) : nullptr) {
        Butt.LoadFromXBS(child);
    } else {
        // A missing child goes through the same reader as an empty document, so the band's
        // settings are read as missing keys instead of being skipped.
        TXBSDoc empty;
        Butt.LoadFromXBS(&empty);
    }
}

} // namespace

// The material and the bands are made once here and only written into afterwards, so the pointers
// the getters hand out stay valid while the design lives.
TDoorParamsPanels::TDoorParamsPanels()
    : FMaterial(std::make_unique<TDoorMaterialCustom>()),
      FButtLeft(std::make_unique<TFurnButt>()),
      FButtRight(std::make_unique<TFurnButt>()),
      FButtTop(std::make_unique<TFurnButt>()),
      FButtBottom(std::make_unique<TFurnButt>())
{
    SetTypeParams(dptDoorPanels);
    FMaterial->SetDefaults();
}

// The header only forward declares TFurnButt, so the destructor stands here, where the type is
// complete and its owners can delete it.
TDoorParamsPanels::~TDoorParamsPanels() = default;

void TDoorParamsPanels::SetMaterial(const TDoorMaterialCustom *AValue)
{
    FMaterial->Assign(AValue);
}

void TDoorParamsPanels::SaveTo(TXBSNode *Node) const
{
    TDoorParamsCustom::SaveTo(Node);
    FButtLeft->SaveToXBS(Node->NodeNew("ButtLeft"));
    FButtRight->SaveToXBS(Node->NodeNew("ButtRight"));
    FButtTop->SaveToXBS(Node->NodeNew("ButtTop"));
    FButtBottom->SaveToXBS(Node->NodeNew("ButtBottom"));
    const QString parts = LinesToCommaText(FParts);
    if (!parts.isEmpty())
        Node->WriteString("Parts", parts);
}

void TDoorParamsPanels::LoadFrom(TXBSNode *Node)
{
    TDoorParamsCustom::LoadFrom(Node);
    LoadButt(*FButtLeft, Node, "ButtLeft");
    LoadButt(*FButtRight, Node, "ButtRight");
    LoadButt(*FButtTop, Node, "ButtTop");
    LoadButt(*FButtBottom, Node, "ButtBottom");
    FParts = Node ? CommaTextToLines(Node->ReadString("Parts")) : QStringList();
}

void TDoorParamsPanels::SetDefaults()
{
    TDoorParamsCustom::SetDefaults();
    // Set after the inherited defaults, so that they cannot replace the name.
    SetName(TranslateText("Новая конструкция панельных дверей"));
}

double TDoorParamsPanels::GetPreviewDepth() const
{
    return FMaterial->Thickness();
}

void RegisterDoorPanelsKind()
{
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorPanels,
                                  []() -> std::unique_ptr<TDrParamsCustom> { return std::make_unique<TDoorParamsPanels>(); });
    // The kind here must be the one registered above and set in the constructor, as it links a
    // design to its builder.
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptDoorPanels, TFurnDoorPanels::Create);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TFurnDrCustom> TFurnDoorPanels::Create()
{
    return std::make_unique<TFurnDoorPanels>();
}

TDoorParamsPanels *TFurnDoorPanels::Params() const noexcept
{
    return qobject_cast<TDoorParamsPanels *>(ParamsBase);
}

bool TFurnDoorPanels::Make()
{
    // The texts are translated only when someone listens.
    const int n = GabaritsDoors().Count();
    // Three doors report 33.3, 66.7 and 100; a cancel after the third still returns false. Without
    // a listener cancel stays false, and without boxes only the closing report is made.
    for (int i = 0; i < n; ++i) {
        MakeDoor(*GabaritsDoors()[i]);
        bool cancel = false;
        if (OnProgress)
            DoProgress(cancel, TranslateText("Создание дверей"), 100.0 * (i + 1) / n);
        if (cancel)
            return false;
    }
    bool cancel = false;
    if (OnProgress)
        DoProgress(cancel, TranslateText("Двери созданы"), 100);
    return true;
}

void TFurnDoorPanels::MakeDoor(TGabaritsDoor &AGabaritsDoor)
{
    const TDoorParamsPanels *params = Params();
    if (!params)
        throw Exception(QStringLiteral("The panel door builder has no panel door design"));
    const TRange3d &g = AGabaritsDoor.Gabs;

    TAnimBlock3D *block = CreateDoorBlock();
    block->SetName(params->Name());
    AGabaritsDoor.DoorBlock = block;

    TFurnPanel *panel = CreateFrontPanel(g.Max.x - g.Min.x, g.Max.y - g.Min.y);
    panel->SetOwner(block);
    panel->SetName(params->Name());
    panel->SetPosition(g.Min);

    // Without a material name the panel keeps the builder's default sheet
    // text but still takes the design's thickness.
    const TDoorMaterialCustom *mat = params->Material();
    if (!mat->MaterialName().isEmpty())
        panel->SetMaterialName(mat->MaterialName());
    panel->SetThickness(mat->Thickness());
    panel->SetTextureOrientation(params->TextureOrientationVerical() ? ftoVertical : ftoHorizontal);

    SetPanelButts(panel, params->ButtLeft(), params->ButtRight(), params->ButtTop(), params->ButtBottom());

    MakeParts(block, params->Parts(), (g.Min + g.Max) * 0.5);

    // Last, so that the panel is built with its size, thickness, grain and bands already set.
    panel->Build();
}
