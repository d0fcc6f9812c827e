#include "app/FormDoorPreview.h"

#include "app/FrameDoorParams.h"
#include "app/MaterialChoosers.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsMaker.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnStored.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/SysUtils.h"
#include "render/GLBackground.h"
#include "editing/Control3D.h"
#include "render/GLControl.h"
#include "platform/SaveJournal.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A row of controls that wraps onto further rows when the window is narrow,
// as the toolbar of the window does.
class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *Parent) : QLayout(Parent)
    {
        setContentsMargins(2, 2, 2, 2);
        setSpacing(4);
    }
    ~TFlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *Item) override { FItems.append(Item); }
    int count() const override { return int(FItems.size()); }
    QLayoutItem *itemAt(int Index) const override { return FItems.value(Index); }
    QLayoutItem *takeAt(int Index) override
    {
        return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override { return Arrange(QRect(0, 0, Width, 0), false); }
    void setGeometry(const QRect &Rect) override
    {
        QLayout::setGeometry(Rect);
        Arrange(Rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : FItems)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Places the visible items row by row; the height the rows take.
    int Arrange(const QRect &Rect, bool Place) const
    {
        const QMargins m = contentsMargins();
        const QRect area = Rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = area.x(), y = area.y(), rowHeight = 0;
        // Items of one row share its height, centred vertically.
        std::vector<std::pair<QLayoutItem *, QPoint>> row;
        auto flush = [&] {
            if (Place)
                for (auto &[item, at] : row) {
                    const QSize s = item->sizeHint();
                    item->setGeometry(QRect(QPoint(at.x(), at.y() + (rowHeight - s.height()) / 2), s));
                }
            row.clear();
        };
        for (QLayoutItem *item : FItems) {
            if (item->isEmpty())
                continue;
            const QSize s = item->sizeHint();
            if (x > area.x() && x + s.width() > area.right() + 1) {
                flush();
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            row.emplace_back(item, QPoint(x, y));
            x += s.width() + spacing();
            rowHeight = std::max(rowHeight, s.height());
        }
        flush();
        return y + rowHeight - Rect.y() + m.bottom();
    }

    QList<QLayoutItem *> FItems;
};

// The view styles of the buttons, by tag.
struct TViewStyle
{
    const char *Caption;
    TModelDrawMode Mode;
};
const TViewStyle ViewStyles[5] = {
    {"В текстурах", dmShade},
    {"В текстурах с линиями", dmShadeAndLines},
    {"Без невидимых", dmVisibleLine},
    {"Невидимые тонкие", dmVisibleAndHideLine},
    {"Каркас", dmLines},
};


template <class T>
std::unique_ptr<TDrParamsCustom> CopyOf(const T *Params)
{
    return Params ? Params->MakeCopy() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The stored settings

void TPreviewParamsState::LoadFromRoot(const TXBSNode *Root)
{
    *this = TPreviewParamsState();
    if (!Root)
        return;
    // A size that is no number or beyond any workshop (a damaged file) reads
    // as the default; the field refuses the rest when it is applied.
    Width = StoredSize(Root->ReadFloat("Width", Width), Width);
    Height = StoredSize(Root->ReadFloat("Height", Height), Height);
    Depth = StoredSize(Root->ReadFloat("Depth", Depth), Depth);
    ViewStyle = Root->ReadInteger("ViewStyle", ViewStyle);
    Nishe = Root->ReadBool("Nishe", true);
    Grid = Root->ReadBool("Grid", true);
}

void TPreviewParamsState::SaveToRoot(TXBSNode *Root) const
{
    Root->NodesClear();
    Root->WriteFloat("Width", Width);
    Root->WriteFloat("Height", Height);
    Root->WriteFloat("Depth", Depth);
    Root->WriteInteger("ViewStyle", ViewStyle, 0);
    Root->WriteBool("Nishe", Nishe, true);
    Root->WriteBool("Grid", Grid, true);
}

// ---------------------------------------------------------------------------
// The build thread

TPreviewThread::TPreviewThread(const TPreviewThreadParams &Data)
    : FData(Data), FDS(std::make_unique<TDesigner3D>())
{
    FParamsRails = CopyOf(Data.ParamsRails);
    FParamsDoor = CopyOf(Data.ParamsDoor);
    FParamsCutting = CopyOf(Data.ParamsCutting);
    FData.ParamsRails = static_cast<const TRailsParamsCustom *>(FParamsRails.get());
    FData.ParamsDoor = static_cast<const TDoorParamsCustom *>(FParamsDoor.get());
    FData.ParamsCutting = static_cast<const TDoorParamsCutting *>(FParamsCutting.get());
}

TPreviewThread::~TPreviewThread()
{
    // Execute uses the copies and the designer: they go only after it ends.
    Terminate();
    WaitFor();
}

void TPreviewThread::Execute()
{
    TDoorsMaker maker;
    FSetupErrorList.Clear();
    maker.Owner = FDS->Model();
    maker.ParamsRails = static_cast<TRailsParamsCustom *>(FParamsRails.get());
    maker.ParamsDoor = static_cast<TDoorParamsCustom *>(FParamsDoor.get());
    maker.ParamsCutting = static_cast<TDoorParamsCutting *>(FParamsCutting.get());
    maker.SetupParams = nullptr;
    maker.OnProgress = [this](double Progress, bool &Cancel, const QString &Info) {
        if (FData.OnProgress)
            FData.OnProgress(Progress, Cancel, Info);
        // A window that goes does not wait for the whole build.
        if (Terminated())
            Cancel = true;
    };
    maker.OnNextProgress = TNotifyEvent(this, &TPreviewThread::NextProgress);
    maker.SetupErrorList = &FSetupErrorList;
    maker.DeleteGabPanels = DeleteGabPanels;
    if (FData.BeforeBuild)
        FData.BeforeBuild();
    const TVector3d &g = FData.Gabs;
    maker.MakeDoorsPreview(TRange3d{{0, 0, 0}, {g.x, g.y, g.z}});
}

void TPreviewThread::NextProgress(TObject *)
{
    if (FData.OnNextProgress)
        FData.OnNextProgress(this);
}

// ---------------------------------------------------------------------------
// The hand-over of a built model

namespace {

// What a mesh of the preview is, for the look of a material the base does not
// hold.
enum TBodyKind { bkPanel, bkProfile, bkFitting };

TBodyKind BodyKindOf(const TTriMesh *Mesh)
{
    if (Mesh->InheritsFrom(TFastener::StaticClass()))
        return bkFitting;
    for (const T3DObjectList *o = Mesh->Owner(); o; o = o->Owner())
        if (o->InheritsFrom(TFastener::StaticClass()) ||
            (o->InheritsFrom(TFurnBlock::StaticClass()) && static_cast<const TFurnBlock *>(o)->IsFastener()))
            return bkFitting;
    return Mesh->InheritsFrom(TFurnPanel::StaticClass()) ? bkPanel : bkProfile;
}

// The name of the material a mesh without one takes.
QString KindMaterialName(TBodyKind Kind)
{
    switch (Kind) {
    case bkPanel: return QStringLiteral("MatPanel");
    case bkProfile: return QStringLiteral("MatExtrusion");
    default: return QStringLiteral("MatFastener");
    }
}

// Window colours keep red in the low byte, the base keeps it in the high one.
uint32_t WindowColor(uint32_t RGB)
{
    return ((RGB & 0xFF) << 16) | (RGB & 0xFF00) | ((RGB >> 16) & 0xFF);
}

struct TLook
{
    uint32_t Color;   // 0xRRGGBB
    QString Texture;  // a whole path; empty: the colour
    double Transparency, Reflection;
};

// The base's sheet of a material text: of that thickness when there are
// several, else the first; then a text made of a sheet's text and thickness.
const TSheetMaterialRec *FindSheetOf(const TMaterialBase &Base, const QString &Name, double Thickness)
{
    const TSheetMaterialRec *first = nullptr;
    for (const TSheetMaterialRec &s : Base.Sheets)
        if (s.Text() == Name) {
            if (Thickness > 0 && std::abs(s.Thickness - Thickness) < 1e-3)
                return &s;
            if (!first)
                first = &s;
        }
    if (first)
        return first;
    for (const TSheetMaterialRec &s : Base.Sheets)
        if (s.Text() + QLatin1Char(' ') + FloatToTextDigits(s.Thickness) == Name)
            return &s;
    return nullptr;
}

// The material the preview niche's panels are drawn in: their stored one is
// a board's, often the very one of the doors in front of them.
const QString &NicheMaterialName()
{
    static const QString Name = QStringLiteral("~Ниша предварительного просмотра");
    return Name;
}

// The panels of the preview niche, by the names the door maker gives them.
bool IsPreviewNichePanel(const TTriMesh *Mesh)
{
    return Mesh->InheritsFrom(TFurnPanel::StaticClass()) && Mesh->Name().startsWith(QStringLiteral("Ниша - "));
}

TLook LookOf(const TPreviewMaterials &Looks, const QString &Name, TBodyKind Kind, double Thickness)
{
    // The preview niche's sides stand in for a cabinet, not for a material:
    // a neutral grey, so that doors of any wood or colour stand out from it.
    if (Kind == bkPanel && (Name == QLatin1String("Temp") || Name == NicheMaterialName()))
        return {0xA9AFB6, QString(), 0, 0};
    if (const TSheetMaterialRec *s = FindSheetOf(Looks.Base, Name, Thickness)) {
        QString texture;
        if (!s->Texture.isEmpty()) {
            texture = QDir(Looks.TexturesFolder).filePath(s->Texture);
            if (!QFileInfo(texture).isFile())
                texture.clear();
        }
        return {s->Color, texture, s->Transparency, s->Reflection};
    }
    if (Kind == bkFitting)
        return {0x6E7378, QString(), 0, 0.3};   // steel
    const TSheetLook look = Kind == bkProfile ? slLinear : GuessSheetLook(Name, skSheet);
    return {DefaultSheetColor(look), QString(), DefaultSheetTransparency(look), DefaultSheetReflection(look)};
}

void ApplyLook(TMaterial &Mt, const TLook &Look)
{
    Mt.SetDiffuseColor(WindowColor(Look.Color));
    if (Look.Texture.isEmpty()) {
        Mt.SetColorUse(true);
    } else {
        Mt.SetPath(Look.Texture);
        Mt.SetColorUse(false);
    }
    Mt.SetTransparentValue(float(Look.Transparency));
    Mt.SetMirrorValue(float(Look.Reflection));
    // A view drawn by GL shows reflection only as a highlight.
    const double gloss = std::max(Look.Reflection, Look.Transparency > 0 ? 0.3 : 0.0);
    Mt.SetBrightValue(float(gloss * 0.6));
    Mt.SetShinessValue(gloss > 0 ? 60.0f : 0.0f);
}

} // namespace

uint32_t PreviewPanelColor(const TPreviewMaterials &Looks, const QString &Name, double Thickness)
{
    return WindowColor(LookOf(Looks, Name, bkPanel, Thickness).Color);
}

TPreviewMaterials ProgramPreviewMaterials()
{
    TPreviewMaterials m;
    m.TexturesFolder = VtParams ? VtParams->Paths()->TEXTUR.Path() : QString();
    const QString file = MaterialBaseFile();
    if (!QFile::exists(file)) {
        m.Base.Seed();
        return m;
    }
    RecoverInterruptedSave(file);
    QFile f(file);
    try {
        if (f.open(QIODevice::ReadOnly))
            m.Base.LoadFromBytes(f.readAll());
    } catch (const Exception &) {
        m.Base.Clear();
    }
    return m;
}

void PaintPreviewModel(T3DObjectList *Root, TMaterialList &Materials, const TPreviewMaterials &Looks)
{
    std::set<const TMaterial *> painted;
    const auto paint = [&](TMaterial *Mt, TBodyKind Kind, const TTriMesh *Mesh) {
        if (!Mt || !painted.insert(Mt).second)
            return;
        const double thickness =
            Kind == bkPanel ? static_cast<const TFurnPanel *>(Mesh)->Thickness() : 0;
        ApplyLook(*Mt, LookOf(Looks, Mt->MaterialName(), Kind, thickness));
    };
    for (TObject3D *o : Root->Enumerate(TTriMesh::StaticClass())) {
        auto *mesh = static_cast<TTriMesh *>(o);
        // The kernel's own objects (model limits) keep their materials.
        if (mesh->Material() && mesh->Material()->MaterialName().startsWith(QStringLiteral("~$$$")))
            continue;
        const TBodyKind kind = BodyKindOf(mesh);
        if (IsPreviewNichePanel(mesh)) {
            TMaterial *niche = Materials.AddMaterial(NicheMaterialName());
            mesh->SetMaterial(niche);
            for (int i = 0; i < mesh->TriListsCount(); ++i)
                mesh->GetTriList(i)->SetMaterial(niche);
        }
        if (!mesh->Material())
            mesh->SetMaterial(Materials.AddMaterial(KindMaterialName(kind)));
        paint(mesh->Material(), kind, mesh);
        for (int i = 0; i < mesh->TriListsCount(); ++i) {
            TTriangleList *list = mesh->GetTriList(i);
            // A list without a material of its own is drawn in the mesh's,
            // also where the view draws it apart (transparent ones).
            if (!list->Material())
                list->SetMaterial(mesh->Material());
            paint(list->Material(), kind, mesh);
        }
    }
}

void TakePreviewModel(const T3DObjectList *Built, TDesigner3D &View, const TPreviewMaterials &Looks)
{
    TModel3D *model = View.Model();
    TXBS3D doc(&View);
    TList3D list;
    model->BeginUpdate();
    try {
        model->Clear();
        View.UIDGen()->IncCounter(99);
        for (int i = 0; i < Built->Count(); ++i)
            list.Add(Built->GetObjectByIndex(i));
        doc.SaveList(&list, doc.ModelNode());
        doc.LoadList(doc.ModelNode(), model);
        model->Build();
        // After the build: built panels give their sides and bands materials
        // of their own.
        PaintPreviewModel(model, *View.MtList(), Looks);
        View.ViewAll(-1, false);
    } catch (...) {
        model->EndUpdate();
        throw;
    }
    model->EndUpdate();
    View.ViewAll(-1, false);
}

// ---------------------------------------------------------------------------
// The window

TFormPreviewDoor::TFormPreviewDoor(TXBSNode *Node, QWidget *Parent)
    : TForm(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPreviewDoor"));
    setWindowTitle(QStringLiteral("Предварительный просмотр дверей"));
    CreateControls();
    resize(692, 398);

    TDesigner3D *ds = FControl->DS();
    TGLBackground *back = FControl->Background();
    back->SetColor(0xFFFFFF);
    back->SetTopColor(0xFFFFFF);
    back->SetMode(bmFillColor);
    ds->SetPerspective(false);
    if (VtParams) {
        const TVtParamsGL *gl = VtParams->GLPar();
        ds->SetLineSmooth(gl->SmoothLines);
        FControl->SetFSAALevel(TFSAALevel(std::clamp<int>(gl->SmoothModel, fsaaNone, fsaa16x)));
    }
    ds->SetAngleX(20);
    ds->SetAngleY(-20);

    ItemSetup->setEnabled(false);
    LoadFromRoot(Node);
    // Checks the sizes; nobody listens for updates yet.
    ButtonApplyClick();
    ItemGridVisible->hide();
}

TFormPreviewDoor::~TFormPreviewDoor()
{
    // Builds still running are stopped and waited for; their end handlers
    // run while they end and find the window going.
    FDestroying = true;
    for (const std::unique_ptr<TPreviewThread> &t : FThreads)
        t->Terminate();
    while (!FThreads.empty()) {
        std::unique_ptr<TPreviewThread> t = std::move(FThreads.back());
        FThreads.pop_back();
        t.reset();
    }
}

void TFormPreviewDoor::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *flow = new TFlowLayout(bar);

    FViewGroup = new QButtonGroup(this);
    FViewGroup->setExclusive(true);
    BtnView1 = AddViewButton(bar, 1, "BtnView1");
    BtnView2 = AddViewButton(bar, 2, "BtnView2");
    BtnView3 = AddViewButton(bar, 3, "BtnView3");
    BtnView4 = AddViewButton(bar, 4, "BtnView4");
    BtnView5 = AddViewButton(bar, 5, "BtnView5");
    for (QToolButton *b : {BtnView1, BtnView2, BtnView3, BtnView4, BtnView5})
        flow->addWidget(b);

    ItemSetup = new QToolButton(bar);
    ItemSetup->setObjectName(QStringLiteral("ItemSetup"));
    ItemSetup->setText(QStringLiteral("Параметры предпросмотра >>>"));
    ItemSetup->setAutoRaise(true);
    ItemSetup->hide();
    flow->addWidget(ItemSetup);

    ItemNisheVisible = new QCheckBox(QStringLiteral("Показывать нишу"), bar);
    ItemNisheVisible->setObjectName(QStringLiteral("ItemNisheVisible"));
    connect(ItemNisheVisible, &QCheckBox::clicked, this, [this] { ButtonApplyClick(); });
    flow->addWidget(ItemNisheVisible);
    ItemGridVisible = new QCheckBox(QStringLiteral("Показывать сетку"), bar);
    ItemGridVisible->setObjectName(QStringLiteral("ItemGridVisible"));
    connect(ItemGridVisible, &QCheckBox::clicked, this, [this] { ButtonApplyClick(); });
    flow->addWidget(ItemGridVisible);

    // A size box with its label, kept together when the bar wraps.
    auto sizeBox = [&](const char *Caption, const char *Name) {
        auto *cell = new QWidget(bar);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        auto *label = new QLabel(QString::fromUtf8(Caption), cell);
        auto *edit = new QLineEdit(cell);
        edit->setObjectName(QString::fromLatin1(Name));
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit);
        flow->addWidget(cell);
        // The user confirms a new size with Enter.
        connect(edit, &QLineEdit::returnPressed, this, [this] { ButtonApplyClick(); });
        return edit;
    };
    EditWidth = sizeBox("Ширина", "EditWidth");
    EditHeight = sizeBox("Высота", "EditHeight");
    EditDepth = sizeBox("Глубина", "EditDepth");

    ButtonApply = new QPushButton(QStringLiteral("Обновить"), bar);
    ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
    ButtonApply->setAutoDefault(false);
    connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
    flow->addWidget(ButtonApply);

    FControl = new TControl3D(this);
    FControl->installEventFilter(this);
    FControl->setObjectName(QStringLiteral("Control"));
    CreatePopupMenu();

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumHeight(ProgressBar->fontMetrics().height());
    // Shown only while a build runs: an empty bar tells the user nothing.
    ProgressBar->hide();

    LabelRefused = new QLabel(this);
    LabelRefused->setObjectName(QStringLiteral("LabelRefused"));
    LabelRefused->setWordWrap(true);
    LabelRefused->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    LabelRefused->hide();

    layout->addWidget(bar);
    layout->addWidget(LabelRefused);
    layout->addWidget(FControl, 1);
    layout->addWidget(ProgressBar);
}

// The view's context menu offers what the bar does, under the mouse: the
// view styles and the niche. Its items click the bar's controls, so both
// stay one state.
void TFormPreviewDoor::CreatePopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto *styles = new QActionGroup(PopupMenu);
    std::vector<std::pair<QAction *, QAbstractButton *>> items;
    for (QToolButton *b : {BtnView1, BtnView2, BtnView3, BtnView4, BtnView5})
        items.emplace_back(styles->addAction(b->text()), b);
    PopupMenu->addActions(styles->actions());
    PopupMenu->addSeparator();
    items.emplace_back(PopupMenu->addAction(ItemNisheVisible->text()), ItemNisheVisible);
    for (auto [item, control] : items) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, control, &QAbstractButton::click);
    }
    connect(PopupMenu, &QMenu::aboutToShow, this, [items] {
        for (auto [item, control] : items)
            item->setChecked(control->isChecked());
    });
    FControl->SetPopupMenu(PopupMenu);
}

QToolButton *TFormPreviewDoor::AddViewButton(QWidget *Bar, int Tag, const char *Name)
{
    auto *b = new QToolButton(Bar);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromUtf8(ViewStyles[Tag - 1].Caption));
    b->setCheckable(true);
    b->setAutoRaise(true);
    FViewGroup->addButton(b, Tag);
    connect(b, &QToolButton::clicked, this, [this, Tag] { ViewButtonClick(Tag); });
    return b;
}

void TFormPreviewDoor::LoadFromRoot(const TXBSNode *Node)
{
    TPreviewParamsState state;
    try {
        state.LoadFromRoot(Node);
    } catch (const Exception &) {
        // A value of another kind in a hand-edited state file: the defaults.
        state = TPreviewParamsState();
    }
    EditWidth->setText(FloatToStr(state.Width, FormatSettings));
    EditHeight->setText(FloatToStr(state.Height, FormatSettings));
    EditDepth->setText(FloatToStr(state.Depth, FormatSettings));
    FViewIndex = state.ViewStyle;
    if (FViewIndex >= 1 && FViewIndex <= 5) {
        FViewGroup->button(FViewIndex)->setChecked(true);
        ViewButtonClick(FViewIndex);
    }
    ItemNisheVisible->setChecked(state.Nishe);
    ItemGridVisible->setChecked(state.Grid);
}

void TFormPreviewDoor::SaveToRoot(TXBSNode *Root)
{
    TPreviewParamsState state;
    state.Width = FWidth;
    state.Height = FHeight;
    state.Depth = FDepth;
    state.ViewStyle = FViewIndex;
    state.Nishe = ItemNisheVisible->isChecked();
    state.Grid = ItemGridVisible->isChecked();
    state.SaveToRoot(Root);
}

void TFormPreviewDoor::ButtonApplyClick()
{
    bool valid = true;
    for (auto [edit, field] : {std::pair{EditWidth, &FWidth}, {EditHeight, &FHeight}, {EditDepth, &FDepth}}) {
        double value = 0;
        if (ReadFieldNumber(edit->text(), value) == TFieldNumber::Ok && value > 100) {
            *field = value;
        } else {
            valid = false;
            TDialogs::ErrBox(TranslateFormat("Значение поля \"%s\" должно быть больше 100 мм и не больше %s мм.",
                                             FieldCaption(edit), FloatToStr(MaxModelSize, FormatSettings)));
            // Refused: a niche size taken before stays and the box shows it
            // again, so what is shown is what the next build uses; without
            // one (a bad stored size) the size is none until one is typed.
            if (*field > 100 && *field <= MaxModelSize)
                edit->setText(FloatToStr(*field, FormatSettings));
            else
                *field = 0;
        }
    }
    if (valid && OnUpdateView)
        OnUpdateView();
}

void TFormPreviewDoor::ViewButtonClick(int Tag)
{
    if (Tag < 1 || Tag > 5)
        return;
    FControl->DS()->SetDrawMode(ViewStyles[Tag - 1].Mode);
    FViewIndex = Tag;
}

void TFormPreviewDoor::closeEvent(QCloseEvent *Event)
{
    // Closing only hides the window; the main window is told.
    if (OnClose)
        OnClose();
    Event->accept();
}

void TFormPreviewDoor::reject()
{
    close();
}

namespace {

// The widgets through which an action's shortcut is reached: those it sits on,
// and for an action in a menu the widgets that show that menu.
void ActionHolders(const QAction *Action, QList<const QWidget *> &Out, int Depth = 0)
{
    // Menus nest only a few levels; a cycle would never end.
    if (Depth > 8)
        return;
    for (const QObject *o : Action->associatedObjects()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (!w)
            continue;
        if (const auto *menu = qobject_cast<const QMenu *>(w))
            ActionHolders(menu->menuAction(), Out, Depth + 1);
        else
            Out << w;
    }
}

} // namespace

bool TriggerOwnerShortcut(QWidget *Owner, const QKeySequence &Key)
{
    if (!Owner || Key.isEmpty() || Key.count() != 1)
        return false;
    const Qt::KeyboardModifiers mods = Key[0].keyboardModifiers();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QWidget *window = Owner->window();
    QAction *found = nullptr;
    int matches = 0;
    for (QAction *a : window->findChildren<QAction *>()) {
        // Shortcuts of one widget or page of the owner need the focus there.
        const Qt::ShortcutContext context = a->shortcutContext();
        if (!a->isEnabled() || !a->shortcuts().contains(Key) ||
            (context != Qt::WindowShortcut && context != Qt::ApplicationShortcut))
            continue;
        QList<const QWidget *> holders;
        ActionHolders(a, holders);
        const bool reached = std::any_of(holders.begin(), holders.end(), [window](const QWidget *w) {
            return w->window() == window && w->isVisible();
        });
        if (!reached)
            continue;
        found = a;
        ++matches;
    }
    if (matches != 1)
        return false;
    found->trigger();
    return true;
}

void TFormPreviewDoor::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    const bool own = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
                     (key == Qt::Key_F4 && Event->modifiers() == Qt::AltModifier);
    if (!own && !Event->isAutoRepeat() &&
        TriggerOwnerShortcut(parentWidget(), QKeySequence(Event->keyCombination()))) {
        Event->accept();
        return;
    }
    TForm::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------
// Updates and their builds

void TFormPreviewDoor::UpdateDoor(const TDrParamsCustom *Params, TDoorsLibrary *Library)
{
    if (const auto *rails = qobject_cast<const TRailsParamsCustom *>(Params))
        UpdateDoor(nullptr, rails, nullptr, Library);
    else if (const auto *cutting = qobject_cast<const TDoorParamsCutting *>(Params))
        UpdateDoor(nullptr, nullptr, cutting, Library);
    else
        UpdateDoor(qobject_cast<const TDoorParamsCustom *>(Params), nullptr, nullptr, Library);
}

void TFormPreviewDoor::UpdateDoor(const TDoorParamsCustom *ParamsDoor, const TRailsParamsCustom *ParamsRails,
                                  const TDoorParamsCutting *ParamsCutting, TDoorsLibrary *)
{
    FProgressCount = ProgressCount;
    FProgressIndex = 0;
    const int generation = ++FGeneration;

    FParamsRails = CopyOf(ParamsRails);
    FParamsDoor = CopyOf(ParamsDoor);
    FParamsCutting = CopyOf(ParamsCutting);

    TPreviewThreadParams data;
    data.Clear();
    data.Gabs = TVector3d(FWidth, FHeight, FDepth);
    data.ParamsRails = static_cast<const TRailsParamsCustom *>(FParamsRails.get());
    data.ParamsDoor = static_cast<const TDoorParamsCustom *>(FParamsDoor.get());
    data.ParamsCutting = static_cast<const TDoorParamsCutting *>(FParamsCutting.get());
    data.OnProgress = [this, generation](double Progress, bool &, const QString &) {
        ThreadProgress(generation, Progress);
    };
    data.OnNextProgress = TNotifyEvent(this, &TFormPreviewDoor::ThreadNextProgress);
    data.Generation = generation;
    data.BeforeBuild = BeforeBuild;

    auto thread = std::make_unique<TPreviewThread>(data);
    thread->OnTerminate = TNotifyEvent(this, &TFormPreviewDoor::ThreadTerminate);
    thread->DeleteGabPanels = !ItemNisheVisible->isChecked();
    FThreads.push_back(std::move(thread));
    FThreads.back()->Start();
    ProgressBar->show();
    ItemSetup->setEnabled(true);
}

int TFormPreviewDoor::ProgressPosition(double Progress, int Count, int Index)
{
    const double stage = 100.0 / Count;
    return int(std::trunc(std::trunc(Progress) / 100 * stage + stage * Index));
}

void TFormPreviewDoor::PreviewProgress(int Generation, double Progress)
{
    if (Generation != FGeneration || Generation == FShownGeneration)
        return;
    ProgressBar->setValue(std::clamp(ProgressPosition(Progress, FProgressCount, FProgressIndex), 0, 100));
    ProgressBar->repaint();
}

void TFormPreviewDoor::PreviewNextProgress(int Generation)
{
    if (Generation == FGeneration && Generation != FShownGeneration)
        ++FProgressIndex;
}

void TFormPreviewDoor::ThreadProgress(int Generation, double Progress)
{
    PostBuildMail({Generation, false, Progress});
}

void TFormPreviewDoor::ThreadNextProgress(TObject *Sender)
{
    PostBuildMail({static_cast<TPreviewThread *>(Sender)->Data().Generation, true, 0});
}

void TFormPreviewDoor::PostBuildMail(const TBuildMail &Mail)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(FMailLock);
        FMail.push_back(Mail);
        post = !std::exchange(FMailPosted, true);
    }
    // The call carries nothing: what it runs is read under the lock.
    if (post)
        QMetaObject::invokeMethod(this, "DrainBuildMail", Qt::QueuedConnection);
}

void TFormPreviewDoor::DrainBuildMail()
{
    std::vector<TBuildMail> mail;
    {
        std::lock_guard<std::mutex> lock(FMailLock);
        mail.swap(FMail);
        FMailPosted = false;
    }
    for (const TBuildMail &m : mail)
        m.Stage ? PreviewNextProgress(m.Generation) : PreviewProgress(m.Generation, m.Progress);
}

void TFormPreviewDoor::ThreadTerminate(TObject *Sender)
{
    auto *thread = static_cast<TPreviewThread *>(Sender);
    // Freed once its end is over (the thread is still inside it now).
    QTimer::singleShot(0, this, [this, thread] { FreeThread(thread); });
    if (FDestroying)
        return;
    // What the build reported before it ended comes first.
    DrainBuildMail();
    const int generation = thread->Data().Generation;
    // A newer update has asked for another picture: this one is dropped.
    if (generation != FGeneration)
        return;
    FShownGeneration = generation;
    FSetupErrorList = std::move(thread->SetupErrorList());
    QStringList refused;
    for (int i = 0; i < FSetupErrorList.Count(); ++i)
        if (FSetupErrorList[i]->Refused)
            refused << FSetupErrorList[i]->Text;
    LabelRefused->setText(refused.join(QLatin1Char('\n')));
    LabelRefused->setVisible(!refused.isEmpty());
    try {
        TakePreviewModel(thread->DS()->Model(), *FControl->DS(),
                         MaterialsSource ? MaterialsSource() : TPreviewMaterials());
        RememberFit();
    } catch (const Exception &e) {
        // Errors of a preview do not reach the user; the view shows what
        // could be copied.
        FControl->DS()->GLWriteLog(QStringLiteral("Preview hand-over failed: ") + e.Message());
    } catch (const std::exception &e) {
        FControl->DS()->GLWriteLog(QStringLiteral("Preview hand-over failed: ") + QString::fromLocal8Bit(e.what()));
    }
    ProgressBar->setValue(0);
    ProgressBar->hide();
}

void TFormPreviewDoor::RememberFit()
{
    const TCamera3D *c = FControl->DS()->Camera();
    FFitted = TFittedCamera{c->AngleX(), c->AngleY(), c->Scale()};
}

void TFormPreviewDoor::FitView()
{
    FControl->DS()->ViewAll(-1, false);
    RememberFit();
}

bool TFormPreviewDoor::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FControl && Event->type() == QEvent::Resize && FFitted) {
        // After the view has taken its new size.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const TCamera3D *c = FControl->DS()->Camera();
                if (FFitted && c->AngleX() == FFitted->AngleX && c->AngleY() == FFitted->AngleY &&
                    c->Scale() == FFitted->Scale)
                    FitView();
            },
            Qt::QueuedConnection);
    }
    return TForm::eventFilter(Watched, Event);
}

void TFormPreviewDoor::FreeThread(TPreviewThread *Thread)
{
    const auto it = std::find_if(FThreads.begin(), FThreads.end(),
                                 [Thread](const std::unique_ptr<TPreviewThread> &t) { return t.get() == Thread; });
    if (it == FThreads.end())
        return;
    std::unique_ptr<TPreviewThread> t = std::move(*it);
    FThreads.erase(it);
    // Joins the thread, which has ended or is about to.
    t.reset();
}
