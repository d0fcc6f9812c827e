// The program's own materials base: the sheet materials and edge bands a user
// chooses from, kept in one readable XML file (root "MaterialBase") in the
// settings folder. A missing file is seeded with a useful set; a damaged or
// foreign one leaves the base empty and usable, with a message for the user.
// Plain data: each thread works on its own copy.
#pragma once

#include "core/MaterialDB.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace pugi {
class xml_document;
}

enum TSheetKind : uint8_t { skSheet, skLinear };

// What a material looks like where the base gives no colour, transparency or
// reflection of its own (entries of older base files, materials the base does
// not hold): boards, linear materials, glass and mirrors each their own way.
enum TSheetLook : uint8_t { slBoard, slLinear, slGlass, slMirror };
// Glass and mirrors are told by their names ("стекло", "зеркало", in any
// letter case and form, or the English words); the rest by their kind.
TSheetLook GuessSheetLook(const QString &Name, TSheetKind Kind);
// 0xRRGGBB.
uint32_t DefaultSheetColor(TSheetLook Look);
// 0 (opaque) to 1.
double DefaultSheetTransparency(TSheetLook Look);
// 0 (none) to 1 (a perfect mirror).
double DefaultSheetReflection(TSheetLook Look);

// A sheet (or linear) material. Width counts for linear ones only.
struct TSheetMaterialRec
{
    QString Name;
    QString Article;
    double Thickness = 16;
    TSheetKind Kind = skSheet;
    double Width = 0;
    uint32_t Color = 0xC8C8C8;   // 0xRRGGBB
    QString Texture;             // a picture in the textures folder; empty: the colour
    double Transparency = 0;     // 0 to 1, as the render materials take it
    double Reflection = 0;       // 0 to 1

    // The combined material text (name, CR, article).
    QString Text() const { return JoinMaterialName(Name, Article); }
    friend bool operator==(const TSheetMaterialRec &, const TSheetMaterialRec &) = default;
};

// A size of an entry read from a base file that no door can have.
struct TLeftOutSize
{
    QString Material;   // the entry's name as the choosers show it
    QString Field;      // the chooser's field ("Толщина", "Ширина", ...)
    double Value = 0;   // as read (0 for a text that is no number)
    QString Stored;     // the field's text in the file; empty when it has none
};

class TMaterialBase
{
public:
    std::vector<TSheetMaterialRec> Sheets;
    // Band names hold the combined text (name, CR, article).
    std::vector<std::shared_ptr<TTempButtMaterial>> Bands;
    // Entries of the file with a size out of the choosers' bounds (a thickness
    // not above 0 or beyond MaxMaterialThickness, a width beyond MaxDoorSize,
    // no number): never offered, so no door is built with them, and written
    // back as read after the others, so a save keeps them in the user's file.
    std::vector<TSheetMaterialRec> LeftOutSheets;
    std::vector<std::shared_ptr<TTempButtMaterial>> LeftOutBands;
    // The first bad size of each left-out entry, in file order.
    std::vector<TLeftOutSize> LeftOut;
    // The left-out entries as the file holds them ("Sheets" and "Bands"
    // under the root), written back unchanged: a text where a number belongs
    // ("NaN") would otherwise be saved as the 0 it reads as. Never changed
    // after a load, so copies share it.
    std::shared_ptr<const pugi::xml_document> LeftOutStored;

    void Clear();
    // A copy whose bands are copies too, to be changed without touching this.
    TMaterialBase Clone() const;
    // The starting set: chipboard, MDF, glass and mirror sheets in their usual
    // thicknesses, each with its colour (glass transparent, mirrors
    // reflecting), PVC and ABS bands 0.4, 1 and 2 mm.
    void Seed();

    // Reads FileName. A missing file is seeded and written; a file that cannot
    // be read, is not XML or is not a materials base leaves the base empty and
    // returns false with Error set (user's language). A seed that cannot be
    // written stays, and false comes with the reason. True otherwise.
    bool Open(const QString &FileName, QString &Error);
    // Through a temporary file renamed over the target; raises on failure.
    void SaveToFile(const QString &FileName) const;
    QByteArray SaveToBytes() const;
    // Raises EReadError on a document that is not a materials base.
    void LoadFromBytes(const QByteArray &Data);
    // For the user, when entries were left out: what and why, naming FileName,
    // each entry and its field. Empty when none was.
    QString LeftOutMessage(const QString &FileName) const;

    const TSheetMaterialRec *FindSheet(const QString &Text) const;
    std::shared_ptr<TTempButtMaterial> FindBand(const QString &Text) const;
};

// True when Filter (letter case ignored, Cyrillic too) is part of Text; an
// empty filter matches everything.
bool MaterialMatches(const QString &Text, const QString &Filter);
// The form in which texts are compared by MaterialMatches: a list filtered
// keystroke by keystroke folds its texts once and compares folded keys.
QString MaterialFilterKey(const QString &Text);

// The default name of the base file in the settings folder.
inline constexpr const char *kMaterialBaseFile = "Materials.xml";
