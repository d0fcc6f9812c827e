/*
 * Carries drafting elements and 3D objects over the system clipboard under two MIME types of the
 * program's own. FClipData is the stream between the two sides: FetchClipData makes it, empty for
 * a save or filled from the clipboard for a load, and FlushClipData takes it away and publishes
 * it, so a fetch must come before a flush. Element lists have no format of their own; they pass
 * through a temporary TOblBufer and the FRW route. The data carry a reference point, which the
 * list and 3D loaders subtract from what they add. Clipboard errors raised while fetching or
 * flushing are shown by the save and load methods in a message box.
 */
#include "draft2d/editor/VtClipBrd.h"

#include "draft2d/editor/KomOper.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VtReaderWriter.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Colour value of elements put on the clipboard from an element list.
constexpr uint32_t ClipBrd2DColor = 0x1FFFFFFF;

// Null when there is no application object or it is not a GUI one, since
// QGuiApplication::clipboard needs it. Callers must test the result: the format queries then
// answer false, and fetching or publishing data raises EClipboardError.
QClipboard *ClipBrdSystem()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool ClipBrdHasFormat(TExtClipFormat Format)
{
    QClipboard *c = ClipBrdSystem();
    const QMimeData *m = c ? c->mimeData() : nullptr;
    return m && m->hasFormat(ExtClipboardMimeType(Format));
}

bool ClipBrdHasTexts(const TOblBufer &Buffer)
{
    static const TElemKinds texts = MakeElemKinds({ekText, ekTextrb, ekBlokTxt});
    return SumCountElems(Buffer.CountElems(), texts) > 0;
}

} // namespace

QString ExtClipboardMimeType(TExtClipFormat Format)
{
    switch (Format) {
    case cfExt3DObjects:
        return QStringLiteral("application/x-vorta-3d-objects");
    case cfExtFRW:
        return QStringLiteral("application/x-vorta-frw");
    default:
        return QString();
    }
}

void RegisterExtClipboardFormats()
{
    // The formats are MIME types: nothing to ask of the system. The password
    // is made now, while the program starts.
    ExtClipboardPassword();
}

QByteArray ExtClipboardPassword()
{
    // Made on the first call and kept for the run, so saving and loading in one program instance
    // agree. It is a 32-bit random number padded to eight hex digits: 0x1a2b would give
    // "00001A2B".
    static const QByteArray password =
        QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0').toUpper();
    return password;
}

// The order is fixed: base x, base y, scale, then the element records. ReadExtClipFRW reads in the
// same order, so a change here must be made there too.
void WriteExtClipFRW(TStream &Data, const TOblBufer &Buffer, const Pnt &Base, double Scale)
{
    TVtStreamWrapper w(&Data);
    w.WriteDouble(Base.xp);
    w.WriteDouble(Base.yp);
    w.WriteDouble(Scale);
    TRWFiles::WriteOblRecords(Buffer, w, LdwCurrentVersion);
}

bool ReadExtClipFRW(TStream &Data, TOblBufer &Buffer, Pnt &Base, double &Scale)
{
    TDraftState &st = DraftState();
    TVtStreamWrapper r(&Data);
    Base.xp = r.ReadDouble();
    Base.yp = r.ReadDouble();
    Scale = r.ReadDouble();
    // Quiet mode holds only while the records are read; the scope gives the previous value back on
    // return or exception.
    TDraftValueScope<bool> quiet(st.QuietMode, true);
    return TRWFiles::ReadOblFromStream(r, Buffer, LdwCurrentVersion);
}

TExtClipboard::TExtClipboard() = default;
TExtClipboard::~TExtClipboard() = default;

bool TExtClipboard::Is3DAvailable() const
{
    return ClipBrdHasFormat(cfExt3DObjects);
}

bool TExtClipboard::IsFRWAvailable() const
{
    return ClipBrdHasFormat(cfExtFRW);
}

void TExtClipboard::FetchClipData(TExtClipFormat Format)
{
    // A fresh stream each time, so nothing is left over from an earlier operation. For cfExtNone
    // it stays empty, ready to be written to.
    FClipData = std::make_unique<TMemoryStream>();
    if (Format == cfExtNone)
        return;
    QClipboard *c = ClipBrdSystem();
    const QMimeData *m = c ? c->mimeData() : nullptr;
    if (!m || !m->hasFormat(ExtClipboardMimeType(Format)))
        throw EClipboardError(QStringLiteral("Can not get clipboard data"));
    const QByteArray bytes = m->data(ExtClipboardMimeType(Format));
    if (bytes.isNull())
        throw EClipboardError(QStringLiteral("Can not get access to clipboard data"));
    FClipData->WriteBuffer(bytes.constData(), bytes.size());
    // Writing left the position at the end; readers start from the beginning.
    FClipData->SetPosition(0);
}

void TExtClipboard::FlushClipData(TExtClipFormat Format)
{
    // Moved out first, so FClipData is empty on every way out, also when an error is thrown below.
    // An empty stream publishes nothing and the clipboard keeps its content.
    std::unique_ptr<TMemoryStream> data = std::move(FClipData);
    if (Format == cfExtNone || !data || data->Size() == 0)
        return;
    QClipboard *c = ClipBrdSystem();
    if (!c)
        throw EClipboardError(QStringLiteral("Can not get access to clipboard data"));
    auto *m = new QMimeData;
    m->setData(ExtClipboardMimeType(Format), data->ToByteArray());
    // The clipboard takes ownership of m, so it is not deleted here. The call replaces the whole
    // clipboard content, not just this format.
    c->setMimeData(m);
}

bool TExtClipboard::SaveObjectsFRW(const TOblBufer &Buffer)
{
    // Nothing to copy: the clipboard is left as it was.
    if (Buffer.Count() == 0)
        return false;
    try {
        FetchClipData(cfExtNone);
        const TDraftState &st = DraftState();
        WriteExtClipFRW(*FClipData, Buffer, st.KomPoints[3], st.mstb);
        FlushClipData(cfExtFRW);
        return true;
    } catch (const EClipboardError &E) {
        FClipData.reset();
        ShowClipboardError(E);
        return false;
    }
}

bool TExtClipboard::LoadObjectsFRW(TOblBufer &Buffer)
{
    TDraftState &st = DraftState();
    // Cleared so that the tests after reading see only the errors of this load.
    st.PendingError.clear();
    Buffer.AllClear();
    if (st.CurrentOblOkn)
        if (TOblBufer *layer = st.CurrentOblOkn->TekBufer())
            Buffer.Color = layer->Color;
    try {
        FetchClipData(cfExtFRW);
        std::unique_ptr<TMemoryStream> data = std::move(FClipData);
        Pnt base;
        double scale = 1;
        ReadExtClipFRW(*data, Buffer, base, scale);
        // The base point stored with the elements becomes the editor's; this is also how
        // LoadObjects2D learns it.
        st.KomPoints[3] = base;
        // Rescaling is done only after a clean read, for a finite positive scale that differs from
        // the current one by 0.001 or more. Elements saved at 10 and loaded at 10 stay as they
        // are; loaded at 25, the difference of 15 leads to RescaleBuffer.
        if (st.PendingError.isEmpty() && std::isfinite(scale) && scale > 0 && std::fabs(scale - st.mstb) >= 0.001) {
            const bool scaleTexts =
                ClipBrdHasTexts(Buffer) && TDialogs2D::MsgDlgQuest(TranslateText("Масштабировать высоту текста?"));
            // Whatever RescaleBuffer does to the base point, the loaded one is back afterwards;
            // drawing is switched off meanwhile.
            TDraftValueScope<Pnt> keep(st.KomPoints[3], st.KomPoints[3]);
            TDraftValueScope<bool> off(st.DrawOff, true);
            RescaleBuffer(Buffer, scale, false, scaleTexts);
        }
        return st.PendingError.isEmpty();
    } catch (const EClipboardError &E) {
        FClipData.reset();
        ShowClipboardError(E);
        return false;
    }
}

void TExtClipboard::SaveObjects2D(const T2DElemList &List)
{
    TOblBufer buf(TempLayerNumber);
    TDraftState &st = DraftState();
    {
        TDraftValueScope<bool> quiet(st.QuietMode, true);
        ElemListToObl(&buf, List, 1, ClipBrd2DColor);
    }
    // SaveObjectsFRW writes KomPoints[3] as the base, so it is set to zero for the call: list
    // coordinates are stored unshifted, and LoadObjects2D moves them by nothing. The scope
    // restores the editor's point.
    TDraftValueScope<Pnt> base(st.KomPoints[3], Pnt{0, 0});
    SaveObjectsFRW(buf);
}

void TExtClipboard::LoadObjects2D(T2DElemList &List)
{
    TOblBufer buf(TempLayerNumber);
    TDraftState &st = DraftState();
    // LoadObjectsFRW overwrites the editor's base point. The scope restores it on return, so the
    // loaded base has to be read before that.
    TDraftValueScope<Pnt> keep(st.KomPoints[3], st.KomPoints[3]);
    if (!LoadObjectsFRW(buf))
        return;
    const Pnt base = st.KomPoints[3];
    // Only elements from this index on are moved; those already in the list stay put. With a base
    // of (100, 50) a new point at (120, 60) lands at (20, 10).
    const int first = List.Count();
    OblToElemList(buf, List, false, false);
    for (int i = first; i < List.Count(); ++i)
        List.Objects(i)->Move(T2DPoint{-base.xp, -base.yp});
}

void TExtClipboard::SaveObjects3D(TDesigner3D &Designer, const TList3D &Objects, const TVector3d &Pos)
{
    try {
        FetchClipData(cfExtNone);
        TXBS3DFile doc(&Designer);
        doc.WriteVersion();
        // The position is only stored here, the objects are written where they are; LoadObjects3D
        // subtracts it.
        WriteVectorXBS(&doc, "Pos", Pos);
        if (TCamera3D *camera = Designer.Camera())
            camera->SaveToXBS(doc.CameraNode(true));
        doc.FurnListNode();
        doc.SaveListGCS(&Objects, doc.ModelNode());
        doc.SetPassword(ExtClipboardPassword());
        doc.SaveToStream(*FClipData);
        FlushClipData(cfExt3DObjects);
    } catch (const EClipboardError &E) {
        FClipData.reset();
        ShowClipboardError(E);
    }
}

void TExtClipboard::LoadObjects3D(TDesigner3D &Designer, TList3D &Objects, bool LoadCamera)
{
    try {
        FetchClipData(cfExt3DObjects);
    } catch (const EClipboardError &E) {
        FClipData.reset();
        ShowClipboardError(E);
        return;
    }
    std::unique_ptr<TMemoryStream> data = std::move(FClipData);
    TXBS3DFile doc(&Designer);
    // The password has to be set before loading, because the check below compares it with the one
    // the document holds afterwards.
    doc.SetPassword(ExtClipboardPassword());
    doc.LoadFromStream(*data);
    // A document of another program instance opens empty under its own
    // password: the data are not ours to read.
    if (doc.Password() != ExtClipboardPassword())
        throw EClipboardError(QStringLiteral("Can not get access to clipboard data"));
    TVector3d pos(0, 0, 0);
    ReadVectorXBSDef(&doc, "Pos", TVector3d(0, 0, 0), pos);
    // The camera changes only when the caller asks for it, the data contain one and the designer
    // has one to load into.
    if (LoadCamera)
        if (TXBSNode *node = doc.CameraNode(false))
            if (TCamera3D *camera = Designer.Camera())
                camera->LoadFromXBS(node);
    // As in LoadObjects2D, only the added objects are shifted: with Pos (500, 0, 0) an object at x
    // = 700 comes to x = 200.
    const int first = Objects.Count();
    doc.LoadListGCS(doc.ModelNode(), &Objects);
    for (int i = first; i < Objects.Count(); ++i)
        Objects[i]->Translate(TVector3d(-pos.x, -pos.y, -pos.z));
}

void TExtClipboard::ShowClipboardError(const EClipboardError &E)
{
    // The English texts thrown above pass through TranslateText here, so changing one also changes
    // the key it is looked up by.
    TDialogs::ErrBox(TranslateFormat("Ошибка буфера обмена Windows: %s", TranslateText(E.Message())));
}

TExtClipboard &ExtClipboard()
{
    // One object for the whole program, made on first use.
    static TExtClipboard clipboard;
    return clipboard;
}
