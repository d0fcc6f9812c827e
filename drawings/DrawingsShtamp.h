// The title block (main inscription) of a generated sheet: a drawn sheet frame
// with its cell layout, the furniture title-block fragment "MebStamp.frw", or
// a user fragment whose texts carry field codes; and the free drawing area
// inside the frame.
//
// The furniture fragment's first element is the block "mebstamp"; its first
// seven elements are the texts filled in (designation, name, facing note,
// material, count, count in the order, developer). A user fragment's texts
// "%n-w" are fields: n the field number, w the widest the text may be in
// paper millimetres (0 or none: no limit).
#pragma once

#include "drawings/DrawingsDrawers.h"

#include <QString>

#include <functional>
#include <optional>

class TFurnArticle;
class TObject3D;
class TOblBufer;
class TOblOkn;
class TText;
namespace FurnEnums {
enum TFurnTextureOrientation : int;
}

namespace drawings {

class TCrDrawingShtamp;
class TDrawingObj;

class TShtampDrawer : public TCustomItemDrawer
{
public:
    TShtampDrawer();
    ~TShtampDrawer() override;

    int ListIndex = 1;
    int ListCount = 1;
    TDrawingObj *DrawingObj = nullptr;   // not owned
    TFurnArticle *FurnInfo = nullptr;    // not owned
    QString ShtampFile;
    int CountInZakaz = 1;
    TBoundRect2P ObjGabs;
    FurnEnums::TFurnTextureOrientation TextureOrient{};
    bool WriteToGabarits = false;
    bool IsAssembly = false;
    // A sheet of the whole product other than its assembly drawing (a
    // specification sheet): its designation and the kind of sheet under
    // the product's name, in place of the assembly's.
    QString Designation;
    QString KindText;

    // A GOST format: 0..4 for А0..А4, its multiplicity, landscape or not.
    struct TSheetFormat
    {
        int Format = 4;
        int Kratn = 1;
        bool Horiz = false;
    };
    // The format of this sheet's drawn frame when it is not the settings'
    // one: the run gives a sheet that the settings' format can not hold a
    // larger format.
    std::optional<TSheetFormat> OwnFormat;
    // The format the drawn frame takes: OwnFormat, else the settings'.
    TSheetFormat FrameFormat() const;

    // The drawn frame and title block of the settings' format in view 0 of
    // AOblOkn; always true.
    bool DrawShtampA4(TOblOkn &AOblOkn);
    // The fragment ShtampFile filled into the drawer's layer; false when the
    // file is missing or unusable, so the caller falls back.
    bool DrawShtampMebel();
    bool DrawShtampMebelAssembly();
    bool DrawShtampUser();
    // The free drawing area of the sheet in drawing units.
    TBoundRect2P GetGabarits() const;

    // The furniture title block's file name.
    static constexpr const char *MebStampFileName = "MebStamp.frw";
    // The file of a title-block fragment: a name with a folder as it
    // stands, a bare name beside the program or in the shared data folder.
    static QString FragmentPath(const QString &AFileName);
    // What the user is told when the title block the settings choose can
    // not be drawn (a missing or unreadable file, naming it, and what the
    // sheets get instead); empty when it can.
    static QString CheckFragments(const TCrDrawingShtamp &ASettings);

    // The settings' sheet format read as 0..4 (anything else is A4) and its
    // multiplicity as 1..255.
    static uint8_t SheetFormat(int AMashFormat) noexcept;
    static uint8_t SheetMultiplicity(int AMashKratn) noexcept;
    // The free drawing area inside the GOST frame of a sheet of that format,
    // multiplicity and orientation (paper millimetres): the first sheet
    // keeps room for the title block under it.
    static TBoundRect2P FormatArea(int AMashFormat, int AMashKratn, bool AHoriz, int AListIndex);
    // "А3", "А4×3", as the title-block settings name them.
    static QString FormatName(int AMashFormat, int AMashKratn);
    // "А3 альбомный", "А0×2 книжный".
    static QString FormatName(const TSheetFormat &AFormat);
    // The sheet's paper size, width by height: "1682×1189 мм".
    static QString FormatSizeText(const TSheetFormat &AFormat);

private:
    // Reads AFileName into the temporary buffer without the legacy furniture
    // elements; false (the buffer emptied) when it cannot be read.
    static bool ReadFragment(const QString &AFileName, Pnt &ABase);
    // The nested buffer of a usable furniture fragment in the temporary
    // buffer: a first block "mebstamp" whose first seven elements are texts.
    static TOblBufer *MebStampTexts();
    // Fills the field texts of a user fragment, descending into blocks.
    void FillUserFields(TOblBufer &AList, bool AIsAssembly);
    // Centres Text on AElem's base line, narrowed to AMaxWidth (sheet
    // scale 1).
    static void PlaceCellText(TText &AElem, const QString &AText, double AMaxWidth);
    // The furniture title block read at scale 1, Fill given its texts by
    // place, then placed into the layer at the sheet scale (the layer
    // emptied first with ClearFirst); false when the block is unusable.
    bool DrawMebStamp(bool ClearFirst, const std::function<void(const std::function<TText &(int)> &)> &Fill);
    // Puts Text into a user field, narrowed to AMaxWidth paper millimetres
    // unless it is 0; a middle-anchored field stays centred.
    static void PlaceFieldText(TText &AElem, const QString &AText, double AMaxWidth);

    // The object's designation by the title-block template, with the name
    // part of the object's name (before its first line break) when AWithName.
    QString ObjectDesignation(bool AWithName) const;
    QString AssemblyDesignation() const;
    // The product's name followed by its code when it has one; on a
    // block's assembly sheet the block's name and code.
    QString ProductName() const;
    // The block an assembly sheet of a block draws; null on other sheets.
    const TObject3D *AssemblyBlock() const;
    // The material text of a drawn solid body; empty for other objects.
    QString ObjectMaterial() const;
    QString ObjectName() const;
    // "(облицована пласть)" for a panel with facings, else empty.
    QString FacingNote() const;
    // A pair of ObjGabs in the text precision, in the texture's order.
    QString GabsText(const Pnt &APair) const;
};

} // namespace drawings
