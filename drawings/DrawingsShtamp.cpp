/*
 * Fills in the title block of a drawing sheet, places it, and works out the area left for the
 * drawing. DrawShtampA4 writes its texts into the cells of the sheet's stamp list and draws that
 * with a frame. The furniture and user blocks are instead read from a fragment file into the
 * shared temporary buffer, filled there and then placed into the target layer. The wording comes
 * from the active parameter set, the drawing object and FurnInfo. The fragment routes switch the
 * global sheet scale between 1 and its real value as they go, so their steps can't be reordered
 * freely.
 */
#include "drawings/DrawingsShtamp.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/ShippedData.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsPaths.h"
#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Meshes3D.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Paper sizes of the formats A0..A4 (long side, short side), millimetres.
constexpr double ShtampSheetLong[5] = {1189, 841, 594, 420, 297};
constexpr double ShtampSheetShort[5] = {841, 594, 420, 297, 210};

// The furniture fragment's block and the number of texts it must start with.
constexpr const char *ShtampMebBlock = "mebstamp";
// MebStampTexts checks this many leading texts, and the Fill callbacks use indices 0 to 6 on the
// strength of that check. A callback that needs a further cell needs this number raised too.
constexpr int ShtampMebTextCount = 7;

// Widest texts of the furniture fragment's cells, paper millimetres.
constexpr double ShtampNameWidth = 96;
constexpr double ShtampCountWidth = 18;
constexpr double ShtampDeveloperWidth = 53;

// A user field's width is read from at most this many characters.
constexpr int ShtampFieldWidthChars = 10;

// Null when no parameter set is active, so callers either test the result or go through
// ShtampValue.
const TCrDrawingShtamp *ShtampSettings()
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set ? set->Shtamp.get() : nullptr;
}

// Takes a pointer to member so that one null check serves every text setting; without an active
// set the value is an empty string.
QString ShtampValue(QString TCrDrawingShtamp::*Field)
{
    const TCrDrawingShtamp *s = ShtampSettings();
    return s ? s->*Field : QString();
}


// "1:" and the reciprocal of a sheet scale with up to two decimals.
QString ShtampScaleText(double AMstb)
{
    // A scale of 0.1 gives 1 / 0.1 = 10, so the text is "1:10". The scale must not be zero.
    return QStringLiteral("1:") + FloatToStrDigits(2, 1 / AMstb);
}

// The middle of a text's base line.
Pnt ShtampBaseMiddle(const TText &E)
{
    return {(E.Tte.tp.xp + E.Tte.tk.xp) / 2, (E.Tte.tp.yp + E.Tte.tk.yp) / 2};
}

// A text's width factor narrowed so that its Width becomes AMaxWidth.
void ShtampNarrow(TText &E, double &Width, double AMaxWidth)
{
    // A stored factor of 0 stands for 1. A text 120 wide with factor 1 in a 96 wide cell gets 1 *
    // 96 / 120 = 0.8. Width is updated too, because the caller positions the text with it.
    E.Tte.sug = (E.Tte.sug == 0 ? 1 : E.Tte.sug) * AMaxWidth / Width;
    Width = AMaxWidth;
}

// Writes the text together with the fields that depend on it: the character count (capped at what
// 16 bits hold), the length, and the end point, found by going AWidth from the start along the
// text's angle. Setting txt alone would leave these describing the old text.
void ShtampSetText(TText &E, const QString &AText, const Pnt &AStart, double AWidth)
{
    E.Tte.txt = AText;
    E.Tte.kolsim = uint16_t(std::min<qsizetype>(AText.size(), 0xFFFF));
    E.Tte.tp = AStart;
    E.Tte.dlina = AWidth;
    E.Tte.tk = {AStart.xp + AWidth * std::cos(E.Tte.nakstr), AStart.yp + AWidth * std::sin(E.Tte.nakstr)};
}

// A view of a sheet made current for a scope; the current view, the sheet
// scale and the add target come back whatever happens.
class TShtampViewScope
{
public:
    TShtampViewScope(TOblOkn &AOblOkn, int AView)
        : FOblOkn(AOblOkn), FView(AOblOkn.Vtekwid), FMstb(DraftState().mstb), FOut(DraftState().OutBufer)
    {
        // The old view, scale and add target were already read by the initialisers above, before
        // this call can change them.
        FOblOkn.SetTekwid(AView);
    }
    ~TShtampViewScope()
    {
        // An exception leaving a destructor would end the program, so a failed switch back is
        // swallowed. The scale and add target are assigned after it, so they get their saved
        // values whether or not the switch succeeded and whatever it did to them.
        try {
            FOblOkn.SetTekwid(FView);
        } catch (...) {
        }
        DraftState().mstb = FMstb;
        DraftState().OutBufer = FOut;
    }
    TShtampViewScope(const TShtampViewScope &) = delete;
    TShtampViewScope &operator=(const TShtampViewScope &) = delete;

    // The sheet scale in force before the view was made current.
    double Mstb() const noexcept { return FMstb; }

private:
    TOblOkn &FOblOkn;
    int FView;
    double FMstb;
    TOblBufer *FOut;
};

// The temporary buffer emptied when a scope ends.
struct TShtampTempClear
{
    // Being a destructor, this also runs on early returns and exceptions, so no fragment is left
    // behind for the next user of the shared buffer.
    ~TShtampTempClear() { TempBufer().AllClear(); }
};

} // namespace

TShtampDrawer::TShtampDrawer() = default;
TShtampDrawer::~TShtampDrawer() = default;

uint8_t TShtampDrawer::SheetFormat(int AMashFormat) noexcept
{
    // The result indexes the five-entry paper size tables, so any number outside 0 to 4 falls back
    // to 4.
    return AMashFormat >= 0 && AMashFormat <= 4 ? uint8_t(AMashFormat) : 4;
}

uint8_t TShtampDrawer::SheetMultiplicity(int AMashKratn) noexcept
{
    // Keeps the factor at 1 or more, so that a setting of 0 can't give a sheet of zero width, and
    // within what uint8_t holds.
    return uint8_t(std::clamp(AMashKratn, 1, 255));
}

// ---------------------------------------------------------------------------
// The texts

QString TShtampDrawer::ObjectName() const
{
    return DrawingObj && DrawingObj->Obj() ? DrawingObj->Obj()->Name() : QString();
}

// The name is handed to the formatter only when AWithName is set; otherwise the format is applied
// with an empty one. Without a drawing object the position is empty as well.
QString TShtampDrawer::ObjectDesignation(bool AWithName) const
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const QString format = set ? set->Drawing->FormatNameStamp : QString();
    const QString position = DrawingObj ? DrawingObj->Position() : QString();
    QString name;
    if (AWithName && DrawingObj && DrawingObj->Obj()) {
        name = DrawingObj->Obj()->Name();
        // Only the first line of the name goes into a designation: the text is cut at the first
        // carriage return or line feed.
        const qsizetype brk = name.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (brk >= 0)
            name.truncate(brk);
    }
    return TDrawingCalc::FormatNameByFormat(FurnInfo, format, position, name);
}

// Tells a sheet of one block from a sheet of the whole product. Null means the latter, or a sheet
// that is no assembly, and makes ProductName and AssemblyDesignation fall back to FurnInfo.
const TObject3D *TShtampDrawer::AssemblyBlock() const
{
    if (!DrawingObj || !IsAssembly)
        return nullptr;
    switch (DrawingObj->DrawingObjType) {
    case dotAssemblyOnDoor:
    case dotAssemblyOnBox:
    case dotAssemblyOnBlock: return DrawingObj->OriginalObj();
    default: return nullptr;
    }
}

QString TShtampDrawer::ProductName() const
{
    // A block's sheet names the block: its name and, after a line break
    // (as a block placed from an article file keeps it), its code.
    if (const TObject3D *block = AssemblyBlock()) {
        // A run of line-break characters counts as one separator and empty parts are dropped, so
        // "Шкаф\r\n8" becomes "Шкаф 8" with a single space.
        const QStringList lines = block->Name().split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                      Qt::SkipEmptyParts);
        return lines.join(QLatin1Char(' ')).trimmed();
    }
    if (!FurnInfo)
        return {};
    const QString code = FurnInfo->Code().trimmed();
    // The code is added only when something is left after trimming, so a product without one gets
    // no trailing space.
    return code.isEmpty() ? FurnInfo->Name() : FurnInfo->Name() + QLatin1Char(' ') + code;
}

// The first source that applies wins: a Designation set on the drawer, then the block's name, then
// the general assembly designation.
QString TShtampDrawer::AssemblyDesignation() const
{
    if (!Designation.isEmpty())
        return Designation;
    // A block's sheet is designated as the run names it ("…000_СБ на Шкаф 8").
    if (const TObject3D *block = AssemblyBlock()) {
        QString name = block->Name();
        const qsizetype brk = name.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (brk >= 0)
            name.truncate(brk);
        return TDrawingCalc::FormatAssemblyName(FurnInfo, QStringLiteral("000"),
                                                TranslateText("СБ на ") + name.trimmed());
    }
    return TDrawingCalc::FormatAssemblyName(FurnInfo, QStringLiteral("000"), TranslateText("СБ"));
}

QString TShtampDrawer::ObjectMaterial() const
{
    // dynamic_cast of a null pointer gives null, so a missing object and an object that is no
    // solid body both end in an empty material.
    const auto *body = DrawingObj ? dynamic_cast<const TSolidBody *>(DrawingObj->Obj()) : nullptr;
    return body ? MaterialCaption(body->MaterialName()) : QString();
}

QString TShtampDrawer::FacingNote() const
{
    const auto *panel = DrawingObj ? dynamic_cast<const TFurnPanel *>(DrawingObj->Obj()) : nullptr;
    if (!panel || panel->Plastics().Count() == 0)
        return {};
    return QStringLiteral("(") + TranslateText("облицована пласть") + QStringLiteral(")");
}

// The pair is swapped only for panels, where the texture direction decides which size is written
// first. For any other object the order of APair stands.
QString TShtampDrawer::GabsText(const Pnt &APair) const
{
    double first = APair.xp, second = APair.yp;
    const bool panel = DrawingObj && dynamic_cast<const TFurnPanel *>(DrawingObj->Obj());
    if (panel && TDrawingCalc::NeedExchangeGabs(TextureOrient, first, second))
        std::swap(first, second);
    return FloatToStrRazmer(first) + QStringLiteral("x") + FloatToStrRazmer(second);
}

// ---------------------------------------------------------------------------
// The drawn sheet frame

bool TShtampDrawer::DrawShtampA4(TOblOkn &AOblOkn)
{
    // View 0 is made current for the whole method. The scope also remembers the sheet scale from
    // before the switch, which the scale cell needs further down.
    TShtampViewScope view(AOblOkn, 0);
    TListStamp &list = *AOblOkn.ListStampOkn;
    // An index of 0 counts as the first sheet too, as it does in FormatArea. The first sheet and
    // the following ones use different stamp forms, so the cell numbers in the two branches below
    // are not interchangeable.
    const bool first = ListIndex <= 1;
    list.InitSt(first ? 1 : 2);
    list.wsp_graf = false;
    const TSheetFormat format = FrameFormat();
    list.Nomf = SheetFormat(format.Format);
    list.Kratf = SheetMultiplicity(format.Kratn);
    list.Orienf = format.Horiz ? 0 : 1;

    // A cell number past the end of the list is ignored, so a form with fewer cells than expected
    // loses a text instead of being indexed out of range.
    const auto cell = [&list](int Index, int Line, const QString &Text) {
        if (Index < list.Count())
            list.Items(Index).s[size_t(Line)] = Text;
    };
    if (first) {
        if (14 < list.Count())
            list.Items(14).fics_txt = TranslateText("Т.контр");
        cell(33, 0, ShtampValue(&TCrDrawingShtamp::ValRazrab));
        cell(24, 0, ShtampValue(&TCrDrawingShtamp::ValProveril));
        cell(15, 0, ShtampValue(&TCrDrawingShtamp::ValT_Kontr));
        cell(7, 0, ShtampValue(&TCrDrawingShtamp::ValN_Kontr));
        cell(1, 0, ShtampValue(&TCrDrawingShtamp::ValUtv));
        cell(5, 0, ShtampValue(&TCrDrawingShtamp::ValFirm));
        if (IsAssembly) {
            // The product (or block) with its code, as the furniture title
            // block names it.
            cell(18, 0, ProductName());
            cell(18, 1, KindText.isEmpty() ? TranslateText("Сборочный чертеж") : KindText);
            cell(54, 0, AssemblyDesignation());
        } else if (DrawingObj) {
            // Cell 4 is written only for solid bodies; for other objects it keeps what InitSt gave
            // it.
            if (dynamic_cast<const TSolidBody *>(DrawingObj->Obj()))
                cell(4, 0, ObjectMaterial());
            cell(18, 0, ObjectName());
            cell(54, 0, ObjectDesignation(false));
        }
        // Uses the scale saved by the scope, not DraftState().mstb, because making view 0 current
        // may have changed the global one.
        cell(31, 0, ShtampScaleText(view.Mstb()));
        cell(20, 0, QString::number(ListIndex));
        cell(22, 0, QString::number(ListCount));
    } else {
        cell(5, 0, IsAssembly || !DrawingObj ? AssemblyDesignation() : ObjectDesignation(false));
        cell(6, 0, QString::number(ListIndex));
    }

    TOblBufer *layer = AOblOkn.TekBufer();
    if (!layer)
        return true;
    // The stamp has to be added first: the frame is drawn with the width and height of the stamp
    // that comes back.
    TStamp *stamp = AddStamp(*layer, list);
    DrawStampAndFrame(list, stamp->Width, stamp->Height);
    // The sheet says it has its frame (the flag its file keeps).
    AOblOkn.EsRamka = true;
    return true;
}

// ---------------------------------------------------------------------------
// Fragments

QString TShtampDrawer::FragmentPath(const QString &AFileName)
{
    // A name holding either kind of slash is taken as a path and returned unchanged, as is an
    // empty one. Only a bare file name is looked up among the shipped files.
    if (AFileName.isEmpty() || AFileName.contains(QLatin1Char('/')) || AFileName.contains(QLatin1Char('\\')))
        return AFileName;
    return ShippedFile(AFileName);
}

QString TShtampDrawer::CheckFragments(const TCrDrawingShtamp &ASettings)
{
    // Read as the drawers read them, at scale 1, the temporary buffer
    // emptied afterwards.
    TShtampTempClear done;
    // Reading happens at scale 1, as in DrawMebStamp and DrawShtampUser, and the caller's scale
    // returns when the method ends.
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    // A furniture fragment has to have the block and texts the drawer fills by position. A user
    // fragment only needs at least one element left after reading.
    const auto usable = [](const QString &File, bool Mebel) {
        Pnt base;
        if (!ReadFragment(File, base))
            return false;
        return Mebel ? MebStampTexts() != nullptr : TempBufer().Count() > 0;
    };
    const auto native = [](const QString &File) { return QDir::toNativeSeparators(File); };
    QStringList lines;
    if (ASettings.ShtampType == shtUser) {
        const QString user = FragmentPath(ASettings.UserFileName);
        // A usable user block ends the check at once, since the furniture fragment is then not
        // needed as its substitute.
        if (usable(user, false))
            return {};
        lines << (ASettings.UserFileName.isEmpty()
                      ? TranslateText("Не задан файл пользовательского штампа: на чертежах будет мебельный штамп.")
                      : TranslateFormat("Файл штампа %s не найден или не читается: на чертежах будет мебельный штамп.",
                                        native(user)));
    } else if (ASettings.ShtampType != shtMebShtamp) {
        // Stamp types that read no fragment have nothing to report.
        return {};
    }
    // Reached for the furniture type and for a user block that can't be used. In the second case
    // the result may hold two lines: one for the user file and one for its substitute.
    const QString mebel = FragmentPath(QLatin1String(MebStampFileName));
    if (!usable(mebel, true))
        lines << TranslateFormat("Файл штампа %s не найден или не читается: чертежи будут сделаны без штампа.",
                                 native(mebel));
    return lines.join(QLatin1Char('\n'));
}

// Loads a fragment into the shared temporary buffer, replacing what was there. On a false result
// the buffer is empty and ABase is untouched. On success the caller owns the clean-up, which the
// callers here leave to TShtampTempClear.
bool TShtampDrawer::ReadFragment(const QString &AFileName, Pnt &ABase)
{
    TOblBufer &temp = TempBufer();
    temp.AllClear();
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile())
        return false;
    double mstb = 1;
    try {
        TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
        if (!TRWFiles::ReadFrgFromFileMstb(AFileName, temp, mstb)) {
            temp.AllClear();
            return false;
        }
    } catch (const Exception &) {
        // The reader may have added some elements before it threw, so they are dropped here.
        temp.AllClear();
        return false;
    }
    // The base point doesn't come back from the reader call; it is picked up from the drafting
    // state before anything else is done.
    ABase = DraftState().KomPoints[3];
    // This can remove elements, even all of them, so a true result doesn't promise a filled buffer
    // and callers check the count themselves.
    temp.DeleteMebelElems();
    return true;
}

// Returns a pointer into the temporary buffer's first element. It is valid only until that buffer
// is next cleared or read into, so it must not be kept.
TOblBufer *TShtampDrawer::MebStampTexts()
{
    TOblBufer &temp = TempBufer();
    if (temp.Count() == 0)
        return nullptr;
    auto *block = dynamic_cast<TBlock *>(temp.Items(0));
    if (!block || block->BlockName().toLower() != QLatin1String(ShtampMebBlock))
        return nullptr;
    // The texts are taken by their place in the block: a block that does not
    // start with seven of them is not a title block we can fill.
    TOblBufer &texts = block->Structur;
    if (texts.Count() < ShtampMebTextCount)
        return nullptr;
    // This check is what allows the static_cast to TText in DrawMebStamp.
    for (int i = 0; i < ShtampMebTextCount; ++i)
        if (!dynamic_cast<TText *>(texts.Items(i)))
            return nullptr;
    return &texts;
}

void TShtampDrawer::PlaceCellText(TText &AElem, const QString &AText, double AMaxWidth)
{
    const StrTxtNew &t = AElem.Tte;
    // Measured without a scale factor, which holds because DrawMebStamp runs its Fill callback at
    // scale 1.
    double width = TextWidthMstb(t.FontName, t.Italic, AText, t.hsim, t.sug == 0 ? 1 : t.sug);
    if (width > AMaxWidth)
        ShtampNarrow(AElem, width, AMaxWidth);
    // The middle must be read before ShtampSetText overwrites both end points. With the middle at
    // x = 100 and a width of 96 the new text runs from 52 to 148.
    const Pnt middle = ShtampBaseMiddle(AElem);
    ShtampSetText(AElem, AText, {middle.xp - width / 2, middle.yp}, width);
}

void TShtampDrawer::PlaceFieldText(TText &AElem, const QString &AText, double AMaxWidth)
{
    const StrTxtNew &t = AElem.Tte;
    // Multiplied by the sheet scale, so the result depends on the scale in force; DrawShtampUser
    // puts the real one back before filling the fields.
    double width = TextWidthMstb(t.FontName, t.Italic, AText, t.hsim, t.sug == 0 ? 1 : t.sug) * DraftState().mstb;
    // A limit of 0 means the field may be as wide as its text.
    if (AMaxWidth != 0 && AMaxWidth < width)
        ShtampNarrow(AElem, width, AMaxWidth);
    Pnt start = AElem.Tte.tp;
    // Only a text with this anchor value stays centred on its old middle, stepping back half the
    // width along its own angle. Others keep their start point and grow from there.
    if (AElem.Tte.gde_tp == 1) {
        const Pnt middle = ShtampBaseMiddle(AElem);
        start = {middle.xp - width / 2 * std::cos(t.nakstr), middle.yp - width / 2 * std::sin(t.nakstr)};
    }
    ShtampSetText(AElem, AText, start, width);
}

// Shared by the part and assembly blocks, which differ in Fill and in whether the layer is emptied
// first. Fill gets an accessor to the fragment's texts and may use indices 0 to 6 only, and only
// during the call.
bool TShtampDrawer::DrawMebStamp(bool ClearFirst,
                                 const std::function<void(const std::function<TText &(int)> &)> &Fill)
{
    TShtampTempClear done;
    double &mstb = DraftState().mstb;
    // Copied before the scope below changes the scale: mstb is a reference to the global value, so
    // it would read 1 inside that scope.
    const double real = mstb;
    Pnt base;
    {
        TDraftValueScope<double> scale(mstb, 1.0);
        if (!ReadFragment(FragmentPath(ShtampFile), base))
            return false;
        TOblBufer *texts = MebStampTexts();
        if (!texts)
            return false;
        Fill([texts](int I) -> TText & { return *static_cast<TText *>(texts->Items(I)); });
    }
    // Clearing waits until the fragment has been read and checked, so a missing or unsuitable file
    // returns false with the layer's contents intact.
    if (ClearFirst)
        Clear();
    TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
    // The fragment is in paper millimetres and the layer in model units, hence the reciprocal: at
    // a sheet scale of 0.1 the factor is 10. By now the inner scope has ended and the global scale
    // is the real one again.
    PlaceTempBufer(Pnt{0, 0}, base, true, 0, 1 / real, true, &OblBufer());
    return true;
}

bool TShtampDrawer::DrawShtampMebel()
{
    if (!DrawingObj || !FurnInfo)
        return false;
    return DrawMebStamp(true, [this](const std::function<TText &(int)> &text) {
        PlaceCellText(text(0), ObjectDesignation(true), ShtampNameWidth);
        PlaceCellText(text(1), ObjectName(), ShtampNameWidth);
        const QString facing = FacingNote();
        // With no facing the cell keeps the text the fragment came with.
        if (!facing.isEmpty())
            PlaceCellText(text(2), facing, ShtampNameWidth);
        PlaceCellText(text(3), ObjectMaterial(), ShtampNameWidth);
        PlaceCellText(text(4), QString::number(DrawingObj->Count), ShtampCountWidth);
        // The product is formed in 64 bits, so large counts don't overflow an int. 3 pieces per
        // product and 4 products in the order give 12.
        PlaceCellText(text(5), QString::number(qint64(DrawingObj->Count) * CountInZakaz), ShtampCountWidth);
        PlaceCellText(text(6), ShtampValue(&TCrDrawingShtamp::ValRazrab), ShtampDeveloperWidth);
    });
}

bool TShtampDrawer::DrawShtampMebelAssembly()
{
    if (!FurnInfo)
        return false;
    // The assembly's block joins what the layer holds.
    return DrawMebStamp(false, [this](const std::function<TText &(int)> &text) {
        PlaceCellText(text(0), AssemblyDesignation(), ShtampNameWidth);
        // The name cell names the product, never the fragment's placeholder.
        PlaceCellText(text(1), ProductName(), ShtampNameWidth);
        PlaceCellText(text(3), KindText.isEmpty() ? TranslateText("Сборочный чертеж") : KindText, ShtampNameWidth);
        PlaceCellText(text(5), QString::number(CountInZakaz), ShtampCountWidth);
        PlaceCellText(text(6), ShtampValue(&TCrDrawingShtamp::ValRazrab), ShtampDeveloperWidth);
    });
}

// ---------------------------------------------------------------------------
// User fragments

void TShtampDrawer::FillUserFields(TOblBufer &AList, bool AIsAssembly)
{
    // Replaces texts of the form "%number-width", in nested blocks as well. "%8-45" asks for the
    // object's name in at most 45 units. FurnInfo must not be null here; DrawShtampUser checks it
    // before calling.
    for (int i = 0; i < AList.Count(); ++i) {
        TElement *e = AList.Items(i);
        if (auto *block = dynamic_cast<TBlock *>(e)) {
            FillUserFields(block->Structur, AIsAssembly);
            continue;
        }
        auto *text = dynamic_cast<TText *>(e);
        if (!text || !text->Tte.txt.startsWith(QLatin1Char('%')))
            continue;
        const QString code = text->Tte.txt.mid(1);
        const qsizetype minus = code.indexOf(QLatin1Char('-'));
        // Without a minus the text is no field and stays as drawn, so an ordinary text may begin
        // with a percent sign.
        if (minus < 0)
            continue;
        int32_t n = 0;
        if (!TryStrToInt(code.left(minus), n) || n <= 0)
            continue;
        double w = 0;
        // A width that can't be read, or isn't finite, becomes 0, which PlaceFieldText takes as no
        // limit. The field is still filled.
        if (!TryStrToFloat(code.mid(minus + 1, ShtampFieldWidthChars), w, FormatSettings) || !std::isfinite(w))
            w = 0;
        // A negative width, as in "%8--5", leaves the text unchanged.
        if (w < 0)
            continue;

        // Stands in where a field doesn't apply to this kind of sheet, so that its "%" code is
        // replaced and doesn't show on the drawing.
        const QString blank = QStringLiteral(" ");
        QString value;
        switch (n) {
        case 1:
        case 13: value = FurnInfo->OrderName(); break;
        case 2: value = AIsAssembly ? AssemblyDesignation() : ObjectDesignation(true); break;
        case 3:
            value = !AIsAssembly          ? ObjectMaterial()
                    : KindText.isEmpty() ? TranslateText("Сборочный чертеж")
                                         : KindText;
            break;
        case 4: value = AIsAssembly || !DrawingObj ? blank : QString::number(DrawingObj->Count); break;
        case 5:
            value = AIsAssembly || !DrawingObj ? QString::number(CountInZakaz)
                                               : QString::number(qint64(DrawingObj->Count) * CountInZakaz);
            break;
        case 6: value = ShtampValue(&TCrDrawingShtamp::ValRazrab); break;
        case 7: value = QDate::currentDate().toString(QStringLiteral("dd.MM.yy")); break;
        case 8: value = AIsAssembly ? blank : ObjectName(); break;
        // The corners of ObjGabs serve here as two pairs of sizes, one for each field, not as
        // positions.
        case 9: value = AIsAssembly ? blank : GabsText(ObjGabs.BottomLeft); break;
        case 10: value = AIsAssembly ? blank : GabsText(ObjGabs.TopRight); break;
        case 11: {
            const QString facing = FacingNote();
            value = AIsAssembly || facing.isEmpty() ? blank : facing;
            break;
        }
        case 12: {
            const double mstb = DraftState().mstb;
            // At a scale of 0.1 this writes "1:10" when WriteToGabarits is set and the plain
            // number otherwise. It needs the real scale in DraftState, not the 1 used for reading.
            value = WriteToGabarits ? ShtampScaleText(mstb) : FloatToStrTrim(mstb);
            break;
        }
        case 14: value = FurnInfo->Code(); break;
        case 15: {
            const auto *body = DrawingObj ? dynamic_cast<const TSolidBody *>(DrawingObj->Obj()) : nullptr;
            value = body ? ExtractMaterialArticle(body->MaterialName()) : blank;
            break;
        }
        case 16: value = FurnInfo->Name(); break;
        case 17:
            value = AIsAssembly || !DrawingObj || !DrawingObj->Obj() ? blank : DrawingObj->Obj()->ArtPos();
            break;
        case 18: value = QString::number(ListIndex); break;
        case 19: value = QString::number(ListCount); break;
        case 20: value = ShtampValue(&TCrDrawingShtamp::ValProveril); break;
        case 21: value = ShtampValue(&TCrDrawingShtamp::ValT_Kontr); break;
        case 22: value = ShtampValue(&TCrDrawingShtamp::ValN_Kontr); break;
        case 23: value = ShtampValue(&TCrDrawingShtamp::ValUtv); break;
        case 24: value = ShtampValue(&TCrDrawingShtamp::ValFirm); break;
        // An unknown number continues the loop, not just the switch, so PlaceFieldText is skipped
        // and the text keeps its code.
        default: continue;
        }
        PlaceFieldText(*text, value, w);
    }
}

bool TShtampDrawer::DrawShtampUser()
{
    if (!FurnInfo)
        return false;
    TShtampTempClear done;
    double &mstb = DraftState().mstb;
    const double real = mstb;
    // The scale is assigned several times below; this scope brings the original back on every way
    // out.
    TDraftValueScope<double> restore(mstb, 1.0);
    Pnt base;
    if (!ReadFragment(FragmentPath(ShtampFile), base) || TempBufer().Count() == 0)
        return false;
    // The fields are filled at the real scale, because both their widths and the scale field read
    // it; the extents are then measured at 1 again.
    mstb = real;
    FillUserFields(TempBufer(), IsAssembly);
    mstb = 1;
    Pnt p1, p2;
    TempBufer().Gabarit(p1, p2);
    // With WriteToGabarits the scale stays 1 and the block is placed at its own size. Otherwise
    // the real scale returns and the factor below becomes 1 / real.
    if (!WriteToGabarits)
        mstb = real;
    TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
    // Anchored by p1 from the measured extents, not by the fragment's own base point, which is
    // read above only because ReadFragment returns it.
    PlaceTempBufer(Pnt{0, 0}, p1, true, 0, 1 / mstb, true, &OblBufer());
    return true;
}

// ---------------------------------------------------------------------------
// The drawing area

TBoundRect2P TShtampDrawer::FormatArea(int AMashFormat, int AMashKratn, bool AHoriz, int AListIndex)
{
    const uint8_t f = SheetFormat(AMashFormat);
    const double longSide = ShtampSheetLong[f];
    const double shortSide = ShtampSheetShort[f] * SheetMultiplicity(AMashKratn);
    // The orientation is settled by comparing the sides, since a multiplied short side can outgrow
    // the long one: format 4 times 3 gives 210 * 3 = 630 against 297. Horizontal format 3 gives
    // 420 by 297 and, on the first sheet, an area from (25, 65) to (410, 273).
    const double w = AHoriz ? std::max(longSide, shortSide) : std::min(longSide, shortSide);
    const double h = AHoriz ? std::min(longSide, shortSide) : std::max(longSide, shortSide);
    // The first sheet keeps 65 mm free at the bottom, the following ones 25.
    const double bottom = AListIndex <= 1 ? 65 : 25;
    return TBoundRect2P(25, bottom, w - 10, h - 24);
}

QString TShtampDrawer::FormatName(int AMashFormat, int AMashKratn)
{
    // The letter is the Cyrillic А, as in the settings.
    QString r = QStringLiteral("А%1").arg(int(SheetFormat(AMashFormat)));
    // A multiplicity of 1 is left out: format 4 gives "А4", and with multiplicity 3 "А4×3".
    const int k = SheetMultiplicity(AMashKratn);
    if (k > 1)
        r += QStringLiteral("×%1").arg(k);
    return r;
}

QString TShtampDrawer::FormatName(const TSheetFormat &AFormat)
{
    return FormatName(AFormat.Format, AFormat.Kratn) +
           (AFormat.Horiz ? TranslateText(" альбомный") : TranslateText(" книжный"));
}

QString TShtampDrawer::FormatSizeText(const TSheetFormat &AFormat)
{
    // The frame's area lies 25 mm in from the left and 10, 5, 5 mm from the
    // other edges (FormatArea).
    const TBoundRect2P a = FormatArea(AFormat.Format, AFormat.Kratn, AFormat.Horiz, 1);
    // Recovers the paper size by adding back the 10 and 24 that FormatArea takes off, so 410 and
    // 273 become 420 and 297. A change to those margins has to be made in both places.
    return TranslateFormat("%s×%s мм", QString::number(std::lround(a.TopRight.xp + 10)),
                           QString::number(std::lround(a.TopRight.yp + 24)));
}

// The drawer's own format comes before the settings; with neither, a default-constructed
// TSheetFormat is used.
TShtampDrawer::TSheetFormat TShtampDrawer::FrameFormat() const
{
    if (OwnFormat)
        return *OwnFormat;
    const TCrDrawingShtamp *s = ShtampSettings();
    return s ? TSheetFormat{s->MashFormat, s->MashKratn, s->MashOrientHoriz} : TSheetFormat();
}

TBoundRect2P TShtampDrawer::GetGabarits() const
{
    const TCrDrawingShtamp *s = ShtampSettings();
    const double mstb = DraftState().mstb;
    const TBoundRect2P a4(0, 0, 210, 297);
    if (!s)
        return a4 / mstb;
    switch (s->ShtampType) {
    case shtA4: {
        const TSheetFormat f = FrameFormat();
        // Depends on ListIndex through the bottom margin, so the index has to be set before the
        // area is asked for.
        return FormatArea(f.Format, f.Kratn, f.Horiz, ListIndex) / mstb;
    }
    case shtUser:
        if (s->WriteToGabarits)
            return TBoundRect2P(s->Gab1X, s->Gab1Y, s->Gab2X, s->Gab2Y) / mstb;
        return a4 / mstb;
    default: return a4 / mstb;
    }
}

} // namespace drawings
