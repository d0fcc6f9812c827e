// The product export document "Проект" and its costing requests.
#include "drawings/DrawingsSpecificPartnerSoft.h"

#include "core/LibManager.h"
#include "core/VorParamsLibs.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Pyramid3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/Classes.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace drawings {

namespace {

// A null object is of no class, so callers need no null test of their own.
bool PseIs(const TObject3D *Obj, const T3DObjectClass *Cls)
{
    return Obj && Obj->InheritsFrom(Cls);
}


// FillElements serves here as a question: only its result is used and no list is passed.
// WriteNested calls it again with a list to get the element names.
bool PseIsCompositeFastener(const TObject3D *Obj)
{
    const auto *f = dynamic_cast<const TFastener *>(Obj);
    return f && f->FillElements(nullptr);
}

void PseText(TXmlNode Node, QByteArrayView Name, const QString &Value)
{
    Node.NodeNew(Name).SetValueAsString(Value);
}

// Goes through PSFormatMeasure, so these texts have the same three decimals in the export's own
// document and in the caller's, whatever float settings either has.
void PseMeasure(TXmlNode Node, QByteArrayView Name, double Value)
{
    Node.NodeNew(Name).SetValueAsString(PSFormatMeasure(Value));
}

// Takes 64 bits because callers pass products of counts.
void PseInt(TXmlNode Node, QByteArrayView Name, qint64 Value)
{
    Node.NodeNew(Name).SetValueAsString(QString::number(Value));
}

// The first child of that name, or a new one: values rewritten in place.
void PseRewrite(TXmlNode Node, QByteArrayView Name, const QString &Value)
{
    // WriteProject uses this to replace values WriteContainer has already written; creating a node
    // instead would leave two children of one name.
    Node.NodeFindOrCreate(Name).SetValueAsString(Value);
}

// An unknown value gives an empty text, which callers take as "write no element".
QString PseTextureText(int Orientation)
{
    switch (Orientation) {
    case 0: return QStringLiteral("Не задана");
    case 1: return QStringLiteral("Горизонтальная");
    case 2: return QStringLiteral("Вертикальная");
    default: return {};
    }
}

// The release of the costing link on every way out of an export.
struct TPseLinkGuard
{
    std::function<void()> Close;
    // Close runs in a destructor, so it must not throw; the closures given to it call CloseLink,
    // which is noexcept, and clear a pointer.
    ~TPseLinkGuard()
    {
        if (Close)
            Close();
    }
};

// Thrown out of the document's walk when the user cancelled.
struct TPseCancelled
{
};

} // namespace

// ---------------------------------------------------------------------------
// Names and kinds

void TPSExporter::SplitNameCode(const QString &Full, QString &Name, QString &Code)
{
    // A name "Ручка\rR-12" gives "Ручка" and "R-12". Later carriage returns stay inside the code,
    // and trimming also drops a line feed that directly follows the first one.
    const qsizetype cr = Full.indexOf(QChar('\r'));
    if (cr < 0) {
        Name = Full.trimmed();
        Code.clear();
        return;
    }
    Name = Full.left(cr).trimmed();
    Code = Full.mid(cr + 1).trimmed();
}

// WriteRequest casts the object to T3DObjectList after a true answer, so a class added here must
// derive from that list. Draft blocks pass their own test only while DraftBlocksAsBlocks() is on.
bool TPSExporter::IsContainer(const TObject3D *Obj)
{
    return PseIs(Obj, TModel3D::StaticClass()) || PseIs(Obj, TFurnBlock::StaticClass())
        || PseIs(Obj, TLayer3D::StaticClass()) || (DraftBlocksAsBlocks() && PseIs(Obj, TDraftBlock::StaticClass()));
}

// The first matching test decides, so the order matters: a special kind has to stand before a
// broader one that would also accept it. The texts are compared again in WriteContainer,
// WriteObject and the workbook's code, so a change here must be made there as well.
QString TPSExporter::ObjectTypeName(const TObject3D *Obj)
{
    if (!Obj)
        return {};
    if (PseIs(Obj, TModel3D::StaticClass()))
        return QStringLiteral("Модель");
    if (PseIs(Obj, TModelLimits::StaticClass()))
        return QStringLiteral("Габаритная рамка");
    if (PseIs(Obj, TLayer3D::StaticClass()))
        return QStringLiteral("Слой");
    if (PseIs(Obj, TAsmKit::StaticClass()))
        return QStringLiteral("Комплект сборок");
    if (PseIs(Obj, TFurnAsm::StaticClass()))
        return QStringLiteral("Сборка");
    if (PseIs(Obj, TDraftBlock::StaticClass()))
        return QStringLiteral("Полуфабрикат");
    // The datum mode separates the two uses of a block: with one set it is a composite fitting.
    // WriteNested makes the same distinction when it names the node.
    if (const auto *b = dynamic_cast<const TFurnBlock *>(Obj))
        return b->DatumMode() != fdmNone ? QStringLiteral("Составная фурнитура") : QStringLiteral("Блок");
    if (PseIs(Obj, TFurnPanel::StaticClass()))
        return QStringLiteral("Панель");
    if (PseIs(Obj, TExtrusionBody::StaticClass()))
        return QStringLiteral("Профиль");
    // A sphere is built as a body of revolution; it keeps its own name.
    if (PseIs(Obj, TSphere3D::StaticClass()))
        return QStringLiteral("Сфера");
    if (PseIs(Obj, TRotationBody::StaticClass()))
        return QStringLiteral("Тело вращения");
    if (PseIs(Obj, TTrajectoryBody::StaticClass()))
        return QStringLiteral("Контур по траектории");
    if (PseIs(Obj, TCSGOperation::StaticClass()))
        return QStringLiteral("Операции с телами");
    if (PseIs(Obj, TFastener::StaticClass()))
        return PseIsCompositeFastener(Obj) ? QStringLiteral("Составная фурнитура") : QStringLiteral("Фурнитура");
    if (PseIs(Obj, TAuxLine3D::StaticClass()))
        return QStringLiteral("Вспомогательная линия");
    if (PseIs(Obj, TFastenerHole::StaticClass()))
        return QStringLiteral("Отверстие");
    if (PseIs(Obj, T3DObjectClone::StaticClass()))
        return QStringLiteral("Копия объекта");
    if (PseIs(Obj, TPyramid3D::StaticClass()))
        return QStringLiteral("Пирамида");
    if (PseIs(Obj, TImportedMesh::StaticClass()))
        return QStringLiteral("Импортированный 3D объект");
    if (PseIs(Obj, TPlane3DObject::StaticClass()))
        return QStringLiteral("Вспомогательный элемент");
    if (PseIs(Obj, TLightSource::StaticClass()))
        return QStringLiteral("Источник света");
    return {};
}

QString TPSExporter::LumetTypeName(int LumetType)
{
    static const char *const names[] = {"Нет", "По умолчанию", "Дверь левая", "Дверь правая",
                                        "Дверь откидная", "Дверь подъемная", "Дверь купе левая",
                                        "Дверь купе правая", "Ящик", "Опора", "Ручка", "Фасад"};
    // The value is used directly as an index, so the order of the names is part of the mapping.
    if (LumetType < 0 || LumetType >= int(std::size(names)))
        return {};
    return QString::fromUtf8(names[LumetType]);
}

// ---------------------------------------------------------------------------
// The costing link

TPSExporter::TPSExporter(TCreateDrawingsParams &Params) : FParams(Params) {}

// After a finished export the link is already gone and this does nothing.
TPSExporter::~TPSExporter()
{
    CloseLink();
}

void TPSExporter::OpenLink(const TPSExportSource &Source)
{
    // Each new link has to receive the estimate data once, so the mark is cleared before the
    // library is started.
    FEstimateSended = false;
    FEstimate.reset();
    try {
        FEstimate = RunEstimateLib();
    } catch (const ECompanionLibError &) {
        // Without the costing library the export is written without costing data.
        FEstimate.reset();
    }
    if (FEstimate && Source.HostMainWindow)
        FEstimate->AttachHost(Source.HostMainWindow);
}

void TPSExporter::CloseLink() noexcept
{
    if (!FEstimate)
        return;
    // The member is emptied before Release is called, so a second call, such as the destructor's
    // after an export, returns at once and the link is not released twice.
    std::shared_ptr<IEstimate> link = std::move(FEstimate);
    FEstimate.reset();
    try {
        link->Release();
    } catch (...) {
        // The export's own outcome stands; a failing release has nothing to add.
    }
}

// Shares the "already sent" mark with RequestCosting: a request made here for the model counts as
// the one that carried the estimate data. The result is a deep copy, since the stream ends with
// this method.
QByteArray TPSExporter::MakeRequest(TDrawingObj &DrawingObj)
{
    TMemoryStream stream;
    WriteRequest(DrawingObj, stream);
    return QByteArray(stream.Memory(), qsizetype(stream.Size()));
}

// Puts descriptions of the objects under "ModelInfo" and the objects themselves under the model
// node. A container is sent as its direct children, anything else as the single object with its
// drilled holes.
void TPSExporter::WriteRequest(TDrawingObj &DrawingObj, TStream &Stream)
{
    TObject3D *o = DrawingObj.OriginalObj();
    // FSource is set only while an export runs; outside one the request is built without designer,
    // article and estimate data.
    TDesigner3D *ds = FSource ? FSource->Designer : nullptr;
    TXBS3D doc(ds, "ObjectList");
    doc.SetCompress(true);
    TXBSNode *info = doc.NodeNew("ModelInfo");
    const bool isModel = PseIs(o, TModel3D::StaticClass());
    // The estimate data goes out with the first request for the model on a link. Later model
    // requests, such as the one for its own operations, leave it out.
    if (isModel && !FEstimateSended) {
        info->WriteString("EstimateData", QString::fromUtf8(FSource ? FSource->EstimateData : QByteArray()));
        FEstimateSended = true;
    }
    TFurnArticle *article = FSource ? FSource->Article : nullptr;
    info->WriteString("FurnInfoName", article ? article->NameWithCode() : QString());
    TList3D objects;
    if (IsContainer(o)) {
        const auto *list = static_cast<const T3DObjectList *>(o);
        for (int i = 0; i < list->Count(); ++i) {
            TObject3D *c = list->GetObjectByIndex(i);
            objects.Add(c);
            TXBSNode *oi = info->NodeNew("ObjectInfo");
            oi->WriteString("ObjectFullName", TDrawingCalc::FormatSpecifName(article, c->ArtPos(), c->Name()));
            oi->WriteInteger("ObjectUID", c->UID());
            oi->WriteInteger("PositionCount", FParams.CountInZakaz);
        }
    } else {
        objects.Add(o);
        TXBSNode *oi = info->NodeNew("ObjectInfo");
        oi->WriteString("ObjectFullName", TDrawingCalc::FormatDrawingName(article, DrawingObj.Position(), o->Name()));
        oi->WriteInteger("ObjectUID", o->UID());
        // Parts are counted for the whole order: 4 equal parts in a product ordered 3 times give
        // 12. WriteObject must therefore set the drawing object's Count before it asks for the
        // costing.
        oi->WriteInteger("PositionCount", FParams.CountInZakaz * DrawingObj.Count);
        DrawingObj.HoleList.SaveToXBS(oi->NodeNew("DrilledHoleList"));
    }
    if (isModel)
        doc.SaveList(&objects, doc.ModelNode());
    else
        doc.SaveListGCS(&objects, doc.ModelNode());
    doc.SaveToStream(Stream);
}

void TPSExporter::RequestCosting(TDrawingObj &DrawingObj, TPSDataExchange &Exchange)
{
    // Without a link the answer stays as the caller passed it; for a fresh object that means no
    // materials, no operations and an empty price.
    if (!FEstimate)
        return;
    TMemoryStream stream;
    WriteRequest(DrawingObj, stream);
    // Writing leaves the position at the end, so the stream is rewound before the library reads
    // it.
    stream.SetPosition(0);
    // Uses the same test as WriteRequest, because the two calls expect differently built requests:
    // children of a container or one part with its holes.
    const QString answer = IsContainer(DrawingObj.OriginalObj()) ? FEstimate->CostContainer(stream)
                                                                  : FEstimate->CostPart(stream);
    Exchange.LoadFromString(answer);
}

// ---------------------------------------------------------------------------
// The document

struct TPSExporter::TImpl
{
    // The state of one walk through the model. The values below are taken once at the start, so
    // all three passes over every container use the same settings.
    TPSExporter &Owner;
    TCreateDrawingsParams &Params;
    TFurnArticle *Article;
    // IsContainer asks DraftBlocksAsBlocks() anew at each call, so that setting must not change
    // while an export runs, or the passes and the requests would disagree.
    bool DraftBlockIsBlock;
    bool AddHidden;
    int CountInZakaz;

    TImpl(TPSExporter &AOwner)
        : Owner(AOwner), Params(AOwner.FParams), Article(AOwner.FSource->Article),
          DraftBlockIsBlock(DraftBlocksAsBlocks()), AddHidden(false), CountInZakaz(AOwner.FParams.CountInZakaz)
    {
        // Without an active set hidden objects are left out.
        if (TCreateDrawingsParamsSet *set = Params.ActiveSet())
            AddHidden = set->AddHiddenObjects;
    }

    // Rows, edges and facings pass true and get a "Код" element even when it is empty; containers
    // pass false and omit an empty one.
    void WriteNameCode(TXmlNode Node, const QString &Full, bool CodeAlways)
    {
        QString name, code;
        SplitNameCode(Full, name, code);
        PseText(Node, "Наименование", name);
        if (CodeAlways || !code.isEmpty())
            PseText(Node, "Код", code);
    }

    void WriteUserProps(TXmlNode Node, const TObject3D *Obj)
    {
        const int n = Obj->UserPropCount();
        // An object without properties gets no enclosing element either.
        if (n <= 0)
            return;
        TXmlNode props = Node.NodeNew("ПользовательскиеСвойства");
        for (int i = 0; i < n; ++i) {
            TXmlNode p = props.NodeNew("Свойство");
            PseText(p, "Имя", Obj->GetUserPropertyName(i));
            PseText(p, "Значение", Obj->GetUserProperty(Variant(int32_t(i))).AsString());
        }
    }

    void WriteLumet(TXmlNode Node, const TObject3D *Obj)
    {
        if (const auto *b = dynamic_cast<const TAnimBlock3D *>(Obj))
            PseText(Node, "ТипДляLumet", LumetTypeName(int(b->LumetType())));
    }

    void WriteOverall(TXmlNode Node, const TObject3D *Obj)
    {
        // The size is the difference of the bounding box corners: from -300 to 300 gives a width
        // of 600. These values are written as floats, so the receiving document's settings shape
        // their text.
        const TVector3d mn = Obj->GabMin(), mx = Obj->GabMax();
        Node.NodeNew("Ширина").SetValueAsFloat(mx.x - mn.x);
        Node.NodeNew("Высота").SetValueAsFloat(mx.y - mn.y);
        Node.NodeNew("Глубина").SetValueAsFloat(mx.z - mn.z);
    }

    // Asks for the costing of a whole container through a short-lived drawing object and returns
    // only the price text. A caller that also needs the operations passes Keep; the materials in
    // the answer are dropped.
    QString ContainerPrice(TObject3D *L, TPSDataExchange *Keep = nullptr)
    {
        TDrawingObj d(L);
        d.MakeCopy();
        TPSDataExchange ex;
        Owner.RequestCosting(d, ex);
        d.DeleteCopy();
        const QString price = ex.FPrice;
        if (Keep) {
            // The operations are copied by value, since the answer they come from ends with this
            // method.
            Keep->FOpers.Clear();
            for (int i = 0; i < ex.FOpers.Count(); ++i)
                Keep->FOpers.Add() = ex.FOpers.Items(i);
        }
        return price;
    }

    // Only the export's own document stops part-way: a copy into the
    // caller's document is written whole.
    bool Cancellable = true;

    // The exception leaves the whole recursion at once. The two export methods catch it, drop the
    // half-built document and return false.
    void CheckCancel() const
    {
        // Cancellable is tested first, so the user isn't even asked while the caller's document is
        // being filled.
        if (Cancellable && Owner.Cancelled && Owner.Cancelled())
            throw TPseCancelled();
    }

    // Writes the container's own data, then three passes into one element list: parts, assemblies,
    // nested containers. The last pass calls this method again one level deeper.
    void WriteContainer(TXmlNode N, T3DObjectList *L, int Depth)
    {
        CheckCancel();
        // The model is level 0, so 256 levels below it still pass. Deeper nesting fails the export
        // instead of leaving out parts of the product.
        if (Depth > 256)
            throw EInvalidOperation(QStringLiteral("The product's containers are nested too deeply"));
        const QString type = ObjectTypeName(L);
        WriteNameCode(N, L->Name(), false);
        PseText(N, "ТипОбъекта", type);
        PseInt(N, "Количество", CountInZakaz);
        PseText(N, "Позиция", L->ArtPos());
        // For the model this is the walk's first costing request, so it comes before those of the
        // parts.
        PseText(N, "Цена", ContainerPrice(L));
        WriteUserProps(N, L);
        WriteLumet(N, L);
        if (type == QStringLiteral("Блок") || type == QStringLiteral("Полуфабрикат"))
            WriteOverall(N, L);
        TXmlNode list = N.NodeNew("СписокЭлементов");
        WriteParts(list, L);
        WriteAssemblies(list, L);
        WriteNested(list, L, Depth);
    }

    // Pass 1: the bodies of L merged by position into rows.
    void WriteParts(TXmlNode E, T3DObjectList *L)
    {
        TDrawingObjects objects;
        objects.ModeForPartnerSoft = true;
        objects.AddObjectList(*L, DraftBlockIsBlock, false, true, false, false);
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *c = L->GetObjectByIndex(i);
            if (!c || (!c->Visible() && !AddHidden))
                continue;
            const auto *f = dynamic_cast<const TFastener *>(c);
            // Imported meshes and single fittings marked for the estimate are added one by one.
            // Composite fittings are left out here because WriteAssemblies gives them their rows.
            if (PseIs(c, TImportedMesh::StaticClass()) || (f && f->ForEstimate() && !f->FillElements(nullptr)))
                objects.AddObject(c, true);
        }
        objects.MakeObjsCopy();
        // Deletes the copies on every way out, including a cancel thrown from WriteObject. They
        // have to last until the rows are written, since the rows are built from them.
        struct TCopies
        {
            TDrawingObjects &List;
            ~TCopies() { List.DeleteObjsCopy(); }
        } copies{objects};

        TSpecifObjList rows(true);
        rows.ModeForPartnerSoft = true;
        rows.SaveButtsForPartnerSoft = true;
        rows.DraftBlockIsBlock = DraftBlockIsBlock;
        // Several drawing objects can fall into one row. The map remembers the first for each row,
        // and that one stands for all of them in WriteObject.
        std::map<const TCustomSpecifObj *, TDrawingObj *> first;
        for (int i = 0; i < objects.Count(); ++i) {
            TDrawingObj *d = objects.Items(i);
            TSpecifObjData data;
            data.Obj = d->Obj();
            data.Count = d->Count;
            data.ByArtPos = true;
            // emplace does nothing for a row already in the map, which is what keeps the first
            // object.
            if (TCustomSpecifObj *r = rows.AddObject(data))
                first.emplace(r, d);
        }
        for (int i = 0; i < rows.Count(); ++i) {
            TCustomSpecifObj *r = rows.Items(i);
            auto it = first.find(r);
            // A row that no drawing object led to has nothing to be written from.
            if (it == first.end())
                continue;
            TDrawingObj *d = it->second;
            // The drilling data is looked up by the original object, not by its copy. The holes
            // must be in the list before WriteObject, which sends them with the costing request
            // and writes them into the document.
            if (THoleDrilling *drill = Owner.FHoleDrilling)
                if (TBodyDrillInfo *info = drill->Bodies.FindBodyInfo(d->OriginalObj()))
                    d->HoleList.AddList(info->Holes, true);
            WriteObject(E.NodeNew("Объект"), *d, *r);
        }
    }

    // Pass 2: assemblies, kits, draft blocks read as parts and composite
    // fittings marked for the estimate.
    void WriteAssemblies(TXmlNode E, T3DObjectList *L)
    {
        // Looks up through all owners. An assembly inside another one gets no row, because the
        // outer assembly stands for it.
        auto enclosed = [&](const TObject3D *C) {
            for (const T3DObjectList *o = C->Owner(); o; o = o->Owner())
                if (PseIs(o, TFurnAsm::StaticClass()))
                    return true;
            return false;
        };
        auto partLike = [&](const TObject3D *C) {
            return PseIs(C, TFurnAsm::StaticClass()) || (!DraftBlockIsBlock && PseIs(C, TDraftBlock::StaticClass()));
        };
        std::vector<TObject3D *> taken;
        // Becomes true as soon as one fitting or assembly of this container has a position. Rows
        // are then merged by position, otherwise by name.
        bool anyPosition = false;
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *c = L->GetObjectByIndex(i);
            if (!c)
                continue;
            const bool asmLike = PseIs(c, TFastener::StaticClass()) || partLike(c);
            if (asmLike && !c->ArtPos().isEmpty())
                anyPosition = true;
            const auto *f = dynamic_cast<const TFastener *>(c);
            if ((f && f->ForEstimate() && f->FillElements(nullptr)) || (partLike(c) && !enclosed(c)))
                taken.push_back(c);
        }
        struct TRowOf
        {
            std::unique_ptr<TCustomSpecifObj> Row;
            std::unique_ptr<TDrawingObj> Obj;
        };
        std::vector<TRowOf> rows;
        TSpecifObjList scratch(true);
        for (TObject3D *c : taken) {
            TRowOf *same = nullptr;
            // With positions in use, two objects at "A1" become one row with a count of 2. Rows
            // keep the order in which their first object was met.
            for (TRowOf &r : rows)
                if (anyPosition ? r.Row->Position == c->ArtPos() : r.Row->Name == c->Name()) {
                    same = &r;
                    break;
                }
            if (same) {
                same->Row->IncCount();
                continue;
            }
            // No row class may fit the object; a general assembly row is used then, so the object
            // still appears.
            std::unique_ptr<TCustomSpecifObj> row = CreateSpecifRow(c, DraftBlockIsBlock);
            if (!row)
                row = std::make_unique<TSpecifAssembly>();
            row->LoadFromObject(c, scratch);
            // Set after loading, so the count starts at one whatever LoadFromObject put there;
            // each further equal object adds one.
            row->Count = 1;
            auto d = std::make_unique<TDrawingObj>(c);
            d->MakeCopy();
            rows.push_back({std::move(row), std::move(d)});
        }
        // Declared after the rows and so destroyed before them: the copies are deleted while the
        // drawing objects still exist, also after a cancel.
        struct TCopies
        {
            std::vector<TRowOf> &Rows;
            ~TCopies()
            {
                for (TRowOf &r : Rows)
                    r.Obj->DeleteCopy();
            }
        } copies{rows};
        for (TRowOf &r : rows)
            WriteObject(E.NodeNew("Объект"), *r.Obj, *r.Row);
    }

    // Pass 3: layers, blocks, semi-finished products and composite fittings
    // as nested containers.
    void WriteNested(TXmlNode E, T3DObjectList *L, int Depth)
    {
        // Each object goes to the first branch that fits. Draft blocks get a "Полуфабрикат"
        // container only under the setting that keeps them from being read as parts in
        // WriteAssemblies.
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *c = L->GetObjectByIndex(i);
            if (!c)
                continue;
            if (PseIs(c, TLayer3D::StaticClass())) {
                WriteContainer(E.NodeNew("Слой"), static_cast<T3DObjectList *>(c), Depth + 1);
            } else if (DraftBlockIsBlock && PseIs(c, TDraftBlock::StaticClass())) {
                WriteContainer(E.NodeNew("Полуфабрикат"), static_cast<T3DObjectList *>(c), Depth + 1);
            } else if (auto *b = dynamic_cast<TFurnBlock *>(c)) {
                WriteContainer(E.NodeNew(b->DatumMode() == fdmNone ? QByteArrayView("Блок") : QByteArrayView("Сборка")),
                               b, Depth + 1);
            } else if (auto *f = dynamic_cast<TFastener *>(c); f && f->FillElements(nullptr)) {
                // A composite fitting holds only the names of its elements, while WriteContainer
                // needs an object list. A temporary block with one fastener per name is built for
                // it; it never joins the model and ends with this branch.
                QStringList elements;
                f->FillElements(&elements);
                T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(Owner.FSource->Designer);
                block->SetName(f->Name());
                // ObjectTypeName reads the datum mode, so a fitting that has one is written as
                // "Составная фурнитура" rather than "Блок".
                block->SetDatumMode(f->DatumMode());
                for (const QString &e : elements) {
                    T3DPtr<TFastener> part = TObject3D::Create<TFastener>(Owner.FSource->Designer);
                    part->SetName(e);
                    part->MakeFromHoles();
                    // The block takes over the part, so part must not be used after this line.
                    block->Add(std::move(part));
                }
                WriteContainer(E.NodeNew("Сборка"), block.get(), Depth + 1);
            }
        }
    }

    void WriteButts(TXmlNode Node, const TSpecifButtList &List, const TFurnPanel *Panel)
    {
        for (int i = 0; i < List.Count(); ++i) {
            const TSpecifButt *b = List.GetItem(i);
            if (!b)
                continue;
            TXmlNode k = Node.NodeNew("Кромка");
            WriteNameCode(k, b->Material(), true);
            // The overhang is added at both ends: 600 with an overhang of 5 gives 610.
            PseMeasure(k, "Длина", b->Length + 2 * b->Overhung());
            // An edge of the sheet type takes the panel's thickness as its width; any other type,
            // or a row without a panel, uses the width of the edge itself.
            double width = b->ButtType() == fbtSheet && Panel ? Panel->ZThickness() : b->Width();
            // The value -1 is written as 0, so no negative width reaches the document.
            if (width == -1)
                width = 0;
            PseMeasure(k, "Ширина", width);
            PseMeasure(k, "Толщина", b->Thickness());
            PseText(k, "Обозначение", b->Sign());
        }
    }

    // Converts copies into the panel's coordinates, so the holes kept in the drawing object stay
    // as they were.
    void WriteHoles(TXmlNode Node, TDrawingObj &D, const TFurnPanel &Panel)
    {
        TDrillHoleList copies;
        std::vector<TDrilledHole *> holes;
        for (int i = 0; i < D.HoleList.Count(); ++i)
            holes.push_back(copies.Add(D.HoleList[i]->MakeCopy()));
        HolesToPanelCoords(holes, Panel);
        // Positions are counted from the lower corner of the contour's bounding box: with a
        // contour starting at -200, a hole at -150 is written as 50. A panel without a contour is
        // not shifted.
        double minX = 0, minY = 0;
        const T2DElemList &contour = Panel.Contour();
        if (contour.Count() > 0) {
            T2DPoint mn, mx;
            contour.Gabarits(mn, mx);
            minX = mn.x;
            minY = mn.y;
        }
        for (const TDrilledHole *h : holes) {
            TXmlNode o = Node.NodeNew("Отверстие");
            PseMeasure(o, "ПозицияX", h->Position.x - minX);
            PseMeasure(o, "ПозицияY", h->Position.y - minY);
            PseMeasure(o, "ПозицияZ", h->Position.z);
            PseMeasure(o, "Диаметр", h->Diameter());
            // Only a blind hole gets a depth; for a through hole the element is missing rather
            // than zero.
            if (h->DrillMode == hdmBlind) {
                PseText(o, "Тип", QStringLiteral("Глухое"));
                PseMeasure(o, "Глубина", h->Depth);
            } else {
                PseText(o, "Тип", QStringLiteral("Сквозное"));
            }
            PseMeasure(o, "НаправлениеX", h->Direction.x);
            PseMeasure(o, "НаправлениеY", h->Direction.y);
            PseMeasure(o, "НаправлениеZ", h->Direction.z);
        }
    }

    void WriteCuts(TXmlNode Node, const TFurnPanel &Panel)
    {
        // Keys without letter case, in sorted order; the first spelling met is written.
        std::map<QString, std::pair<QString, int>> counts;
        const TFurnCutList &cuts = Panel.Cuts();
        for (int i = 0; i < cuts.Count(); ++i) {
            const TFurnCut *c = cuts[i];
            // Name and sign are joined with a carriage return, the form SplitNameCode takes apart
            // again below. Cuts of one name but different signs are therefore counted separately.
            const QString key = c->Sign().isEmpty() ? c->Name() : c->Name() + QChar('\r') + c->Sign();
            auto &entry = counts[key.toLower()];
            // A count of zero means the entry was just created by the lookup, so this is the first
            // spelling met.
            if (entry.second == 0)
                entry.first = key;
            ++entry.second;
        }
        for (const auto &[lower, entry] : counts) {
            QString name, sign;
            SplitNameCode(entry.first, name, sign);
            TXmlNode p = Node.NodeNew("Паз");
            PseText(p, "Название", name);
            PseText(p, "Обозначение", sign);
            PseInt(p, "Количество", entry.second);
        }
    }

    void WriteFacings(TXmlNode Node, TDrawingObj &D, TCustomSpecifObj &R, const TFurnPanel &Panel,
                      TFurnPanelFaceType Face)
    {
        // Takes copies of the facings on the asked side, so the panel's own list is not changed.
        TFurnPlasticList face(nullptr);
        const TFurnPlasticList &all = Panel.Plastics();
        for (int i = 0; i < all.Count(); ++i)
            if (all[i]->Side() == Face)
                face.Add()->Assign(*all[i]);
        // The caller has already created the enclosing element, so a side without facings leaves
        // it empty.
        if (face.Count() == 0 || !R.Object3D())
            return;
        // Counted for one panel: the drawing object's count multiplies them.
        std::unique_ptr<TCustomSpecifObj> one = R.MakeCopy();
        one->Count = 1;
        TSpecifObjList made(true);
        one->AsObject3D().AddPlastics(face, made);
        for (int i = 0; i < made.Count(); ++i) {
            const TCustomSpecifObj *row = made.Items(i);
            const TSpecifObject3D *b = row->Object3D();
            if (!b)
                continue;
            TXmlNode p = Node.NodeNew("Пласть");
            WriteNameCode(p, row->Material, true);
            PseMeasure(p, "Длина", b->GabRaspilWidth);
            PseMeasure(p, "Ширина", b->GabRaspilHeight);
            PseMeasure(p, "Длина_детали_без_облицовки", b->GabDetailNotKromkaWidth);
            PseMeasure(p, "Ширина_детали_без_облицовки", b->GabDetailNotKromkaHeight);
            PseMeasure(p, "Длина_готовой_детали", b->GabDetailWidth);
            PseMeasure(p, "Ширина_готовой_детали", b->GabDetailHeight);
            if (const TSpecifCustomPanel *cp = row->CustomPanel()) {
                const QString t = PseTextureText(int(cp->TextureOrientation));
                if (!t.isEmpty())
                    PseText(p, "ОриентацияТекстуры", t);
            }
            PseMeasure(p, "Толщина", b->Thickness);
            // The rows were made for one panel: one facing on a row of 4 panels gives 4. The
            // widening comes before the multiplication so that it can't overflow an int.
            PseInt(p, "Количество", qint64(row->Count) * D.Count);
        }
    }

    // Writes one row: the sizes and counts come from the specification row R, the geometry from
    // the original object of D, and the materials and operations from the costing answer.
    void WriteObject(TXmlNode O, TDrawingObj &D, TCustomSpecifObj &R)
    {
        TObject3D *obj = D.OriginalObj();
        const auto *panel = dynamic_cast<const TFurnPanel *>(obj);
        const TSpecifObject3D *body = R.Object3D();
        const TSpecifCustomPanel *panelRow = R.CustomPanel();
        const QString type = ObjectTypeName(obj);
        const bool container = IsContainer(obj);
        // Asked before the costing request, which may take long. The caller has already created
        // the empty node, but a cancelled document is dropped as a whole.
        CheckCancel();
        // Must precede the request, which multiplies this count by the order count, and
        // WriteFacings, which multiplies by it as well.
        D.Count = R.Count;
        TPSDataExchange ex;
        Owner.RequestCosting(D, ex);

        PseText(O, "ТипОбъекта", type);
        WriteNameCode(O, R.Name, true);
        if (body) {
            PseMeasure(O, "Длина", body->GabRaspilWidth);
            PseMeasure(O, "Ширина", body->GabRaspilHeight);
            PseMeasure(O, "Длина_детали_без_облицовки", body->GabDetailNotKromkaWidth);
            PseMeasure(O, "Ширина_детали_без_облицовки", body->GabDetailNotKromkaHeight);
            PseMeasure(O, "Длина_готовой_детали", body->GabDetailWidth);
            PseMeasure(O, "Ширина_готовой_детали", body->GabDetailHeight);
            if (panel) {
                // The base thickness plus every facing on both sides: 16 with two facings of 0.8
                // gives 17.6.
                double total = body->Thickness;
                const TFurnPlasticList &pl = panel->Plastics();
                for (int i = 0; i < pl.Count(); ++i)
                    total += pl[i]->Thickness();
                PseMeasure(O, "ОбщаяТолщина", total);
            }
        }
        // A row of 4 in a product ordered 3 times is written as 12.
        PseInt(O, "Количество", qint64(CountInZakaz) * R.Count);
        PseText(O, "Позиция", R.Position);
        if (panelRow) {
            const QString t = PseTextureText(int(panelRow->TextureOrientation));
            if (!t.isEmpty())
                PseText(O, "ОриентацияТекстуры", t);
            // The five edge lists are created for every panel row, even when a side has no edges.
            WriteButts(O.NodeNew("СписокКромок1"), panelRow->ButtsLeft, panel);
            WriteButts(O.NodeNew("СписокКромок2"), panelRow->ButtsRight, panel);
            WriteButts(O.NodeNew("СписокКромок3"), panelRow->ButtsBottom, panel);
            WriteButts(O.NodeNew("СписокКромок4"), panelRow->ButtsTop, panel);
            WriteButts(O.NodeNew("СписокКромокСМЧертеж"), panelRow->ButtsOther, panel);
        }
        if (panel) {
            WriteHoles(O.NodeNew("Отверстия"), D, *panel);
            static const char *const kinds[] = {"Не задан", "Дверь", "Столешница"};
            const int kind = int(panel->Kind());
            // A kind outside the table gives an empty text; the element is written all the same.
            PseText(O, "ТипПанели", kind >= 0 && kind < 3 ? QString::fromUtf8(kinds[kind]) : QString());
        }
        if (type == QStringLiteral("Сборка") || type == QStringLiteral("Полуфабрикат"))
            WriteOverall(O, obj);
        // The first material of the answer is taken as the main one. Containers get no materials
        // of their own here; for them the answer serves only for the operations.
        if (!container && ex.FMaterials.Count() > 0) {
            // A copy, so the thickness and the mark set for writing don't alter the answer.
            TPSDataExchangeMaterial m = ex.FMaterials.Items(0);
            if (body) {
                // Set for every row that has a body, not just for panels: it is what makes WriteTo
                // add "Толщина".
                m.isPanel = true;
                m.Thickness = body->Thickness;
            }
            m.WriteTo(O.NodeNew("ОсновнойМатериал"));
        }
        if (panel) {
            WriteCuts(O.NodeNew("СписокПазов"), *panel);
            WriteFacings(O.NodeNew("ОблицовкаПласти1"), D, R, *panel, fpfFront);
            WriteFacings(O.NodeNew("ОблицовкаПласти2"), D, R, *panel, fpfBack);
        }
        ex.FOpers.WriteTo(O.NodeNew("СписокОпераций"));
        if (!container)
            ex.FAttendMaterials.WriteTo(O.NodeNew("СопутствующиеМатериалы"));
        WriteUserProps(O, obj);
        WriteLumet(O, obj);
    }

    // Fills a root node completely and keeps nothing between calls, so BuildDocument can run it
    // again on the caller's node. Every run repeats the costing requests.
    void WriteProject(TXmlNode Root)
    {
        Root.SetName("Проект");
        Root.AttributeAdd("Наименование", Article ? Article->OrderName() : QString());
        Root.AttributeAdd("Номер", Article ? Article->OrderCode() : QString());
        Root.AttributeAdd("Версия", QCoreApplication::applicationVersion());
        TXmlNode product = Root.NodeNew("Изделие");
        T3DObjectList *model = Owner.FSource->Model;
        // The product is written as an ordinary container first; the lines below then replace some
        // of its values and append what only the product has.
        WriteContainer(product, model, 0);
        // WriteContainer took the name from the model; the article's name replaces it when there
        // is an article.
        if (Article)
            PseRewrite(product, "Наименование", Article->Name());
        PseRewrite(product, "Количество", QString::number(CountInZakaz));
        // The model's own operations.
        TPSDataExchange own;
        // WriteContainer kept only the price of its answer, so the model is costed a second time
        // to get its operations.
        ContainerPrice(model, &own);
        PseRewrite(product, "ТипОбъекта", ObjectTypeName(model));
        own.FOpers.WriteTo(product.NodeNew("СписокОпераций"));
        PseText(product, "Артикул", Article ? Article->Code() : QString());
        PseText(product, "Заказ", Article ? Article->OrderName() : QString());
        TCreateDrawingsParamsSet *set = Params.ActiveSet();
        PseText(product, "Разработчик", set && set->Shtamp ? set->Shtamp->ValRazrab : QString());
        TXmlNode hand = product.NodeNew("ДобавленоВручную");
        TPSDataExchange added;
        // Without a link the exchange stays empty, and the three lists below are still written,
        // each without children.
        if (Owner.FEstimate)
            added.LoadFromString(Owner.FEstimate->CostHandAdded(QString::fromUtf8(Owner.FSource->EstimateData)));
        added.FMaterials.WriteTo(hand.NodeNew("Материалы"));
        added.FOpers.WriteTo(hand.NodeNew("Операции"), "Операция");
        added.FAttendMaterials.WriteTo(hand.NodeNew("СопутствующиеМатериалы"));
    }
};

// Builds the document and leaves the link open; the guard in the calling export method closes it.
// The steps depend on their order: the source, then the link, then the walk that uses both.
void TPSExporter::BuildDocument(const TPSExportSource &Source, THoleDrilling *AHoleDrilling)
{
    // Comes before the old document is replaced, so a call without a model leaves the last one in
    // place.
    if (!Source.Model)
        throw EInvalidOperation(QStringLiteral("No model to export"));
    FDoc = std::make_unique<TNativeXml>("Проект");
    FDoc->SetXmlFormat(xfReadable);
    FDoc->SetWriteOnDefault(true);
    // Applies to values written as floats, such as prices and overall sizes. Measures come as
    // finished texts and are not affected.
    FDoc->SetFloatSignificantDigits(8);
    FDoc->SetFloatNoExponent(true);
    FSource = &Source;
    FHoleDrilling = AHoleDrilling;
    OpenLink(Source);
    TImpl impl(*this);
    impl.WriteProject(FDoc->Root());
    // The export's own document is complete at this point, so from here on a cancel is no longer
    // looked for.
    impl.Cancellable = false;
    if (FParams.SpecificXML) {
        TXmlNode external = *FParams.SpecificXML;
        if (external) {
            // The copy goes into the caller's document: its own settings decide the numbers.
            impl.WriteProject(external);
        }
    }
}

bool TPSExporter::ExportToFile(const TPSExportSource &Source, THoleDrilling *AHoleDrilling, const QString &FileName,
                               ILibrary *DrawingsLibrary)
{
    // Set up before the document is built, so it also covers errors and a cancel. Besides closing
    // the link it clears FSource, which points at the caller's structure and must not outlive the
    // call.
    TPseLinkGuard guard{[this] {
        CloseLink();
        FSource = nullptr;
    }};
    try {
        BuildDocument(Source, AHoleDrilling);
    } catch (const TPseCancelled &) {
        // Document() returns null after a cancel, so a half-written document can't be picked up.
        FDoc.reset();
        return false;
    }
    TCreateDrawingsParamsSet *set = FParams.ActiveSet();
    // Without an active set, or with library storage switched off, the file on disk is the only
    // target and TxtSaveMode is not looked at.
    if (!set || !set->SaveToLibrary) {
        FDoc->SaveToFile(FileName);
        return true;
    }
    if ((set->TxtSaveMode == txtsmToLibrary || set->TxtSaveMode == txtsmToAll) && DrawingsLibrary) {
        TMemoryStream stream;
        FDoc->SaveToStream(stream);
        // The library reads from the current position, so the stream is rewound after the save.
        stream.SetPosition(0);
        // Only the file part of the path is used: "out/spec.xml" is stored as "spec.xml" in the
        // active folder.
        DrawingsLibrary->AddFromStream(DrawingsLibrary->GetActivePath() + QFileInfo(FileName).fileName(), stream);
    }
    if (set->TxtSaveMode == txtsmToDisk || set->TxtSaveMode == txtsmToAll)
        FDoc->SaveToFile(FileName);
    return true;
}

bool TPSExporter::ExportToXLSFile(const TPSExportSource &Source, THoleDrilling *AHoleDrilling,
                                  const QString &FileName, ILibrary *)
{
    // The same protection as in ExportToFile. It stays in force while the workbook is written, so
    // an error there releases the link too.
    TPseLinkGuard guard{[this] {
        CloseLink();
        FSource = nullptr;
    }};
    try {
        BuildDocument(Source, AHoleDrilling);
    } catch (const TPseCancelled &) {
        FDoc.reset();
        return false;
    }
    QString name = FileName;
    // Another extension is replaced and the folder kept: "out/spec.v2.xls" becomes
    // "out/spec.v2.xlsx", since completeBaseName cuts only the last suffix. The letter case of an
    // existing ".xlsx" doesn't matter.
    if (!name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        const QFileInfo fi(name);
        name = fi.path() + QChar('/') + fi.completeBaseName() + QStringLiteral(".xlsx");
    }
    TSpecificXMLtoXLS xls;
    // Works from the finished document alone and makes no further costing requests.
    xls.Convert(FDoc->Root(), name);
    return true;
}

} // namespace drawings
