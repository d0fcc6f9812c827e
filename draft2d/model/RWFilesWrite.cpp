// The writers of sheets and fragments, and the offscreen previews.
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Threads.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// Raised by DrawSheetFitted for as long as it draws and read through PreviewHairlines. Being
// thread_local, it leaves the line widths of a drawing made on another thread at the same moment
// alone.
thread_local bool Hairlines = false;

const QString SheetDescription = QStringLiteral("Лист редактора Vorta");
const QString FragmentDescription = QStringLiteral("Фрагмент редактора Vorta");

// The length word and SaveTo must agree: ten Doubles of 8 bytes make the 80 announced. As 80 is
// not above 80, a reader looks for no strings after the numbers, and the records start right
// behind them.
void WriteHeader(TVtStreamWrapper &S, const char *Magic, const QString &Description, int Version,
                 const TZagLdw &H)
{
    S.WriteKommentF(QLatin1String(Magic));
    S.WriteKommentF(Description);
    S.WriteWord(uint16_t(Version));
    S.WriteWord(TZagLdw::Size);
    H.SaveTo(S, TZagLdw::Size);
}

// An estimate without entries: the sheet reader keeps none, so its count and
// factor would come back as the new estimate's (1 and 1.0) and the next
// writing would differ from this one.
bool EmptyEstimate(const TElement *E)
{
    // The kind is tested first, so the cast is made only on an element that is an estimate.
    return E->nom == ekSmeta && !static_cast<const TSmeta *>(E)->DaiSm();
}

// Lets WriteOblToStream compare all estimates with the empty ones. With two estimates, both empty,
// 2 > 2 is false and the sheet gets a new estimate; with one of them filled, 2 > 1 is true and the
// filled one is written in its place.
int EmptyEstimatesOf(const TOblOkn &Doc)
{
    int n = 0;
    for (int i = 0; i < Doc.Count(); ++i)
        for (int j = 0; j < Doc.Items(i)->Count(); ++j) {
            const TOblBufer &l = *Doc.Items(i)->Items(j);
            for (int k = 0; k < l.Count(); ++k)
                n += EmptyEstimate(l.Items(k)) ? 1 : 0;
        }
    return n;
}

// Elements go out in buffer order. Sheet additionally drops estimates without entries; fragments
// and the clipboard leave it false and so keep them.
void WriteElements(const TOblBufer &B, TVtStreamWrapper &S, int Version, bool SaveHidden, bool Sheet = false)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement *e = B.Items(i);
        if ((SaveHidden || !e->TmpNotWidim) && !(Sheet && EmptyEstimate(e)))
            e->SaveToFile(S, Version);
    }
}

QColor ToQColor(uint32_t Bgr)
{
    // Red is in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(Bgr & 0xFF), int((Bgr >> 8) & 0xFF), int((Bgr >> 16) & 0xFF));
}

// The settings object is the main thread's; other threads use the defaults.
uint32_t BackgroundColor()
{
    if (IsMainThread() && VtParams)
        return VtParams->Colors()->ColorFon;
    return TVtParamsColors().ColorFon;
}

} // namespace

bool PreviewHairlines()
{
    return Hairlines;
}

void TRWFiles::WriteModelHeader(const TOblOkn &AOblOkn, TVtStreamWrapper &Stream)
{
    // Here the count is the byte length of the body: four Doubles and three Int32 make 32 + 12 =
    // 44. A change to the values below must change it too.
    WriteRecordHeader(Stream, tagModelHeader, 44);
    for (double v : {AOblOkn.GabX, AOblOkn.GabY, AOblOkn.GabZ, AOblOkn.GabS})
        Stream.WriteDouble(v);
    for (int32_t v : {0, 1, 1})
        Stream.WriteInteger(v);
    WriteRecordHeader(Stream, tagModelEnd, 0);
}

void TRWFiles::WriteOblToStream(TOblOkn &AOblOkn, TVtStreamWrapper &Stream, int AVersion, bool SaveHideElems)
{
    // The tallies are indexed by element kind minus one.
    const TCountElems counts = AOblOkn.CountElems();
    AOblOkn.SaveParamOkn();
    const bool model = counts[ekBlockM - 1] > 0 || counts[ekSborkaM - 1] > 0;
    // An estimate with entries is written where it stands; without one, the
    // sheet gets the new estimate, which is what reading one without entries
    // gives.
    const bool hasSmeta = counts[ekSmeta - 1] > EmptyEstimatesOf(AOblOkn);
    const bool hasStamp = counts[ekStamp - 1] > 0;
    // Lives until the function returns, so it is in force for every element and for the new
    // estimate written below.
    TSmetaWriteScope names(&AOblOkn);

    // The sheet is assembled in memory and reaches Stream in one block at the end, so an exception
    // raised while an element is being saved leaves Stream without a partial sheet.
    TMemoryStream mem;
    TVtStreamWrapper S(&mem);
    const TDraftState &st = DraftState();
    TZagLdw h;
    // Scale, origin and mstb come from the calling thread's drafting state, not from AOblOkn, so
    // that state has to be this document's when the writer is called. Of the ten numbers only p[7]
    // is taken from the document: 0 with EsRamka, -1 without.
    h.p = {st.KFokno, st.Xlsk, st.Ylsk, st.Xokno, st.Yokno, st.mstb, st.ParRazmer80.strrazmm,
           AOblOkn.EsRamka ? 0.0 : -1.0, 0, 0};
    WriteHeader(S, LdwMagic, SheetDescription, AVersion, h);
    for (int i = 0; i < AOblOkn.Count(); ++i) {
        const TOblWid &w = *AOblOkn.Items(i);
        // Ownership is given by order alone: a layer belongs to the view record last written and
        // an element to the layer record last written. Neither carries the number of its parent,
        // so these loops cannot be reordered.
        WriteRecordHeader(S, tagView, 0);
        S.WriteWord(uint16_t(i));
        S.WriteByte(w.SostW);
        S.WriteDouble(w.MstbW);
        S.WriteDouble(w.XskW);
        S.WriteDouble(w.YskW);
        // From here to the name, constants hold the places of fields that carry no data. Leaving
        // one out would shift the name and all that follows it.
        S.WriteDouble(0);
        S.WriteColor(0);
        const char zeros[257] = {};
        S.WriteBlock(zeros, sizeof zeros);
        S.WriteShortString(w.ImjW);
        for (int j = 0; j < w.Count(); ++j) {
            const TOblBufer &l = *w.Items(j);
            WriteRecordHeader(S, tagLayer, 0);
            S.WriteWord(uint16_t(j));
            S.WriteWord(l.SostS);
            S.WriteColor(l.Color);
            S.WriteShortString(l.ImjS);
            // When any layer of the document holds an ekBlockM or ekSborkaM element, layer 0 of
            // every view gets the model header, ahead of its own elements.
            if (j == 0 && model)
                WriteModelHeader(AOblOkn, S);
            WriteElements(l, S, AVersion, SaveHideElems, true);
            // The new estimate follows the elements of layer 1 of the first view. It complements
            // the filter in WriteElements, which has just left out the empty ones.
            if (i == 0 && j == 1 && !hasSmeta)
                WriteNewSmeta(S, AOblOkn.SaveNameIzdelie, AVersion);
        }
        if (i == 0 && hasStamp && AOblOkn.ListStampOkn->Count() > 0) {
            const TListStamp &list = *AOblOkn.ListStampOkn;
            // The count is the index of the last cell, not the number of cells: 12 cells give 11.
            // The test for a non-empty list above keeps it from becoming -1.
            WriteRecordHeader(S, tagStampCells, list.Count() - 1);
            S.WriteShortString(list.ims);
            for (int c = 0; c < list.Count(); ++c)
                list.Items(c).SaveTo(S);
        }
    }
    Stream.WriteBlock(mem.Memory(), int32_t(mem.Size()));
}

void TRWFiles::WriteOblToFile(TOblOkn &AOblOkn, const QString &FileName, int AVersion, bool SaveHideElems)
{
    TVtFileWriter w(FileName);
    WriteOblToStream(AOblOkn, w, AVersion, SaveHideElems);
    // Reached only when the whole sheet was written; an exception from the writer skips it.
    w.Commit();
}

// No version is stored with the records, so the reader has to be given the same AVersion. Hidden
// elements and empty estimates are included.
void TRWFiles::WriteOblRecords(const TOblBufer &AOblBufer, TVtStreamWrapper &Stream, int AVersion)
{
    WriteElements(AOblBufer, Stream, AVersion, true);
}

void TRWFiles::WriteFrgToStream(const TOblBufer &AOblBufer, TVtStreamWrapper &Stream)
{
    if (AOblBufer.Count() == 0)
        return;
    const TDraftState &st = DraftState();
    TZagLdw h;
    // The layout differs from the sheet's: the base point is in p[0] and p[1], and mstb is p[2],
    // where a sheet has it in p[5].
    h.p = {st.KomPoints[3].xp, st.KomPoints[3].yp, st.mstb, st.ParRazmer80.strrazmm, 0, 0, 0, 0, 0, 0};
    WriteHeader(Stream, FrwMagic, FragmentDescription, LdwCurrentVersion, h);
    WriteElements(AOblBufer, Stream, LdwCurrentVersion, true);
}

void TRWFiles::WriteFrgToFile(const TOblBufer &AOblBufer, const QString &FileName)
{
    TVtFileWriter w(FileName);
    WriteFrgToStream(AOblBufer, w);
    w.Commit();
}

// ---------------------------------------------------------------------------
// Previews

namespace {

// Draws the sheet fitted into a picture 2000 pixels on its longer side, with
// hairlines, on the painter that Begin opens for that size (nullptr: nothing
// is drawn). False when the sheet has no extent to fit.
bool DrawSheetFitted(TOblOkn &AOblOkn, const std::function<QPainter *(int W, int H)> &Begin)
{
    TDraftState &st = DraftState();
    // These scopes put the values back on every exit, the early returns and exceptions included.
    // Only mstb gets a new value at once, and it does so before the extent is measured; the others
    // are assigned further down.
    TDraftValueScope<double> keepM(st.mstb, 1.0);
    TDraftValueScope<double> keepK(st.KFokno, st.KFokno);
    TDraftValueScope<double> keepX(st.Xokno, st.Xokno);
    TDraftValueScope<double> keepY(st.Yokno, st.Yokno);
    TDraftValueScope<double> keepMx(st.OknoMmX, st.OknoMmX);
    TDraftValueScope<double> keepMy(st.OknoMmY, st.OknoMmY);
    TDraftValueScope<QPainter *> keepC(st.TekCanvas, st.TekCanvas);
    TDraftValueScope<int32_t> keepH(st.PaintHeight, st.PaintHeight);
    TDraftValueScope<Pnt> keepMin(st.OknoMin, st.OknoMin);
    TDraftValueScope<Pnt> keepMax(st.OknoMax, st.OknoMax);

    bool es = false;
    Pnt p1, p2;
    AOblOkn.Gabarit(es, p1, p2);
    if (!es)
        return false;
    // One positive side is enough to go on: a horizontal line with dx = 500 and dy = 0 is still
    // drawn, while a single point is not.
    const double dx = p2.xp - p1.xp, dy = p2.yp - p1.yp;
    // A single point has no shape to fit: the picture stays empty.
    if (!(dx > 0) && !(dy > 0))
        return false;
    // The shorter side follows the proportions: 3000 x 1500 gives 2000 x 1000. It can round to 0,
    // as 10000 x 1 does (0.2), so users of the size must allow for a zero side.
    int w, hgt;
    if (dx > dy) {
        w = 2000;
        hgt = int(std::nearbyint(2000 * dy / dx));
    } else {
        hgt = 2000;
        w = int(std::nearbyint(2000 * dx / dy));
    }
    // The window size in millimetres is set before CalcFitScale, which is passed only the sheet's
    // extent.
    st.OknoMmX = w / st.PixPerMmX;
    st.OknoMmY = hgt / st.PixPerMmY;
    st.PaintHeight = hgt;
    st.KFokno = CalcFitScale(dx, dy);
    // Centres the sheet by moving the origin back by half the spare room. A 200 mm window at scale
    // 0.05 shows 4000 units; for dx = 3000 the origin lies 500 to the left of p1.
    st.Xokno = p1.xp - (st.OknoMmX / st.KFokno - dx) / 2;
    st.Yokno = p1.yp - (st.OknoMmY / st.KFokno - dy) / 2;

    // Without a painter the result is still True, since the sheet does have an extent. A caller
    // has to check its own painter to learn whether anything was drawn.
    QPainter *const painter = Begin(w, hgt);
    if (!painter)
        return true;
    painter->setRenderHint(QPainter::Antialiasing, false);
    st.TekCanvas = painter;
    // Has to follow the size, scale and origin set above.
    UpdateWindowBounds();

    // Hairlines in previews: the settings' widths are the main thread's.
    TVtParamsLines *lines = IsMainThread() && VtParams ? VtParams->Lines() : nullptr;
    const uint16_t thick = lines ? lines->WidthTolst : 0, thin = lines ? lines->WidthTonk : 0;
    if (lines)
        lines->WidthTolst = lines->WidthTonk = 0;
    // Covers the threads on which lines is null as well, where no widths can be set to zero.
    TDraftValueScope<bool> hair(Hairlines, true);
    // The widths belong to the shared settings, not to the thread's drafting state, so they are
    // put back by hand on both the failing and the normal path. Otherwise later drawings would
    // keep zero widths.
    try {
        LegacyHooks().RebuildPanelDrawings(AOblOkn);
        // View 0 and layer 0 are passed over. The new SostS is stored in the document and remains
        // there after drawing.
        for (int i = 1; i < AOblOkn.Count(); ++i)
            for (int j = 1; j < AOblOkn.Items(i)->Count(); ++j)
                if (AOblOkn.Items(i)->Items(j)->SostS == 3)
                    AOblOkn.Items(i)->Items(j)->SostS = 2;
        // Callers may have drawing switched off; it is on for this call and then returns to their
        // setting.
        TDraftValueScope<bool> on(st.DrawOff, false);
        AOblOkn.FitWindowDraw();
    } catch (...) {
        if (lines) {
            lines->WidthTolst = thick;
            lines->WidthTonk = thin;
        }
        throw;
    }
    if (lines) {
        lines->WidthTolst = thick;
        lines->WidthTonk = thin;
    }
    return true;
}

// The place of a picture of W x H fitted into a bitmap of BW x BH, centred.
QTransform FitIntoBitmap(int W, int H, int BW, int BH)
{
    int w, h;
    // The tighter side decides. 2000 x 1000 into 300 x 300 compares 0.15 with 0.3 and takes the
    // full width: 300 x 150, moved down by 75. W and H must be above 0, as both are divisors.
    if (double(BW) / W > double(BH) / H) {
        h = BH;
        w = W * BH / H;
    } else {
        w = BW;
        h = H * BW / W;
    }
    // QTransform applies the last operation first, so points are scaled and then moved, which
    // keeps the offset in bitmap pixels.
    QTransform t;
    t.translate((BW - w) / 2, (BH - h) / 2);
    t.scale(double(w) / W, double(h) / H);
    return t;
}

} // namespace

void TRWFiles::DrawOblOknToWMF(TOblOkn &AOblOkn, QPicture &MetaFile)
{
    MetaFile = QPicture();
    // Opened only from within DrawSheetFitted, once the size is known. If it is still empty
    // afterwards the sheet had no extent, and MetaFile stays the empty picture set above.
    std::optional<QPainter> painter;
    int w = 0, h = 0;
    DrawSheetFitted(AOblOkn, [&](int W, int H) {
        w = W;
        h = H;
        return &painter.emplace(&MetaFile);
    });
    if (!painter)
        return;
    // Recording is closed before the rectangle is replaced. The one set here spans the whole
    // fitted area, margins included, not just what the strokes cover.
    painter->end();
    MetaFile.setBoundingRect(QRect(0, 0, w, h));
}

void TRWFiles::DrawOblBuferToWMF(const TOblBufer &AOblBufer, QPicture &MetaFile)
{
    TDraftState &st = DraftState();
    // Activating the previous document again would store the scratch one's
    // transform as its window's view.
    TDraftViewKeeper keep;
    // Declared after the keeper and so destroyed before it, while the keeper can still put the
    // previous document's state back.
    TOblOkn temp(QStringLiteral("Temp"), 1.0);
    {
        TDraftValueScope<bool> off(st.DrawOff, true);
        temp.Activate();
        temp.TekBufer()->CopyObl(AOblBufer);
    }
    DrawOblOknToWMF(temp, MetaFile);
}

void TRWFiles::DrawContourToWMF(const T2DElemList &AContour, QPicture &MetaFile)
{
    // Layer 1000 is no layer of any view, so the scratch elements never
    // borrow a real layer's state.
    TOblBufer scratch(1000);
    ElemListToObl(&scratch, AContour, 1, NoElementColor);
    DrawOblBuferToWMF(scratch, MetaFile);
}

namespace {

// Reads the file into a document of its own and hands it to Draw; the
// current document, its canvas and scale are as they were afterwards.
bool PreviewFile(const QString &FileName, const std::function<void(TOblOkn &)> &Draw)
{
    TDraftState &st = DraftState();
    // The scratch document goes before the keeper puts the current one back.
    TDraftViewKeeper keep;
    // In lower case, so that "A.LDW" is recognised too. With an unlisted extension ok stays false
    // and Draw is not called.
    const QString ext = QFileInfo(FileName).suffix().toLower();
    bool ok = false;
    {
        std::unique_ptr<TOblOkn> temp = NewOblOkn();
        {
            TDraftValueScope<bool> off(st.DrawOff, true);
            temp->Activate();
        }
        try {
            if (ext == QLatin1String("ldw")) {
                ok = TRWFiles::ReadLDWFile(FileName, temp.get(), true);
            } else if (ext == QLatin1String("frw")) {
                double mm = 1;
                ok = TRWFiles::ReadFrgFromFileMstb(FileName, *temp->Items(1)->Items(1), mm);
                if (ok) {
                    // The fragment's scale goes both to the view that holds it and to the thread's
                    // state.
                    temp->Items(1)->MstbW = mm;
                    st.mstb = mm;
                }
            } else if (ext == QLatin1String("bmp") || ext == QLatin1String("jpg")) {
                QImage pic(FileName);
                if (!pic.isNull()) {
                    TDraftValueScope<bool> off(st.DrawOff, true);
                    AddRastr(*temp->Items(1)->Items(1), Pnt{0, 0}, pic, 1, 1);
                    ok = true;
                }
            }
        } catch (const EStreamError &) {
            // A stream that breaks off counts as a file that does not read. Draw is called after
            // this block, so its own exceptions are not swallowed here.
            ok = false;
        }
        if (ok)
            Draw(*temp);
    }
    return ok;
}

} // namespace

bool TRWFiles::GetFilePreviewWMF(const QString &FileName, QPicture &MetaFile)
{
    // MetaFile is reset only inside the callback, so a file that does not read leaves it
    // untouched.
    return PreviewFile(FileName, [&](TOblOkn &Doc) { DrawOblOknToWMF(Doc, MetaFile); });
}

bool TRWFiles::GetFilePreviewBMP(const QString &FileName, QImage &Bitmap)
{
    const QColor fon = ToQColor(BackgroundColor());
    if (Bitmap.isNull()) {
        // An empty bitmap takes the picture as it is.
        QPicture pic;
        if (!GetFilePreviewWMF(FileName, pic))
            return false;
        const QRect r = pic.boundingRect();
        if (r.width() <= 0 || r.height() <= 0)
            return false;
        Bitmap = QImage(r.size(), QImage::Format_RGB32);
        Bitmap.fill(fon);
        QPainter p(&Bitmap);
        p.drawPicture(0, 0, pic);
        return false;
    }
    Bitmap.fill(fon);
    // Drawn straight into the bitmap through the scaling that showing the
    // recorded picture would apply (a device of another resolution than the
    // picture's scales it too): the same pixels without recording thousands
    // of painter calls and playing them back.
    const double dpiX = double(Bitmap.logicalDpiX()) / QPicture().logicalDpiX();
    // A 96 dpi bitmap and a 72 dpi picture, for instance, give a factor of 1.33.
    const double dpiY = double(Bitmap.logicalDpiY()) / QPicture().logicalDpiY();
    // Declared outside the callbacks because the corner pixel is painted after PreviewFile has
    // returned.
    std::optional<QPainter> p;
    bool drawn = false;
    const bool ok = PreviewFile(FileName, [&](TOblOkn &Doc) {
        drawn = DrawSheetFitted(Doc, [&](int W, int H) -> QPainter * {
            // A very flat sheet can have a side rounded to 0, by which FitIntoBitmap would divide.
            if (W <= 0 || H <= 0)
                return nullptr;
            p.emplace(&Bitmap);
            QTransform t = FitIntoBitmap(W, H, Bitmap.width(), Bitmap.height());
            if (dpiX != 1 || dpiY != 1)
                t.scale(dpiX, dpiY);
            p->setTransform(t);
            return &*p;
        });
    });
    if (!ok || !drawn || !p)
        return false;
    // Without the fitting transform the point falls on the bitmap's own pixel (0, 0), which thus
    // ends up in the background colour whatever was drawn there.
    p->resetTransform();
    p->setPen(fon);
    p->drawPoint(0, 0);
    return true;
}

void TRWFiles::SaveScreenImage(const QString &FileName, TOblOkn &AOblOkn)
{
    TDraftState &st = DraftState();
    // The paint box supplies the picture's size, so without one there is nothing to do.
    if (st.QuietMode || !st.TekPaintBox)
        return;
    const QString ext = QFileInfo(FileName).suffix().toLower();
    const char *format = ext == QLatin1String("bmp")                                 ? "BMP"
                         : ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ? "JPG"
                                                                                        : nullptr;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    WorldToScreen(x1, y1, st.KomPoints[1].xp, st.KomPoints[1].yp);
    WorldToScreen(x2, y2, st.KomPoints[2].xp, st.KomPoints[2].yp);
    // At least one pixel each way, as QPainter cannot open an image of zero size.
    QImage img(std::max(1, st.TekPaintBox->Width()), std::max(1, st.TekPaintBox->Height()), QImage::Format_RGB32);
    img.fill(ToQColor(BackgroundColor()));
    {
        // The block closes the painter before img is read below. TekCanvas is restored first,
        // scopes ending in reverse order, so it never points to a destroyed painter.
        QPainter painter(&img);
        TDraftValueScope<QPainter *> canvas(st.TekCanvas, &painter);
        TDraftValueScope<bool> on(st.DrawOff, false);
        AOblOkn.Draw_NotVsp(false);
    }
    // The two points may be any pair of opposite corners; normalized puts them in order.
    const QRect region = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(ToQColor(BackgroundColor()));
    {
        QPainter p(&out);
        p.drawImage(QPoint(0, 0), img, region);
    }
    // For any other extension no file is written.
    if (format)
        out.save(FileName, format);
}
