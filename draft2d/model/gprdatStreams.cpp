// The records' forms in the legacy binary streams, field by field.
#include "draft2d/model/gprdat.h"

#include "core/VtReaderWriter.h"

void Pnt::LoadFrom(TVtStreamWrapper &Stream)
{
    xp = Stream.ReadDouble();
    yp = Stream.ReadDouble();
}

void Pnt::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteDouble(xp);
    Stream.WriteDouble(yp);
}

void Pnt3::LoadFrom(TVtStreamWrapper &Stream)
{
    xp = Stream.ReadDouble();
    yp = Stream.ReadDouble();
    zp = Stream.ReadDouble();
}

void Pnt3::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteDouble(xp);
    Stream.WriteDouble(yp);
    Stream.WriteDouble(zp);
}

void LIN::LoadFrom(TVtStreamWrapper &Stream)
{
    pl1.LoadFrom(Stream);
    pl2.LoadFrom(Stream);
}

void LIN::SaveTo(TVtStreamWrapper &Stream) const
{
    pl1.SaveTo(Stream);
    pl2.SaveTo(Stream);
}

void OKR::LoadFrom(TVtStreamWrapper &Stream)
{
    pl1.LoadFrom(Stream);
    RO = Stream.ReadDouble();
}

void OKR::SaveTo(TVtStreamWrapper &Stream) const
{
    pl1.SaveTo(Stream);
    Stream.WriteDouble(RO);
}

void DUGA::LoadFrom(TVtStreamWrapper &Stream)
{
    pl1.LoadFrom(Stream);
    pl2.LoadFrom(Stream);
    pl3.LoadFrom(Stream);
}

void DUGA::SaveTo(TVtStreamWrapper &Stream) const
{
    pl1.SaveTo(Stream);
    pl2.SaveTo(Stream);
    pl3.SaveTo(Stream);
}

namespace {

// The character slope that stood for the italic flag before version 100.
constexpr int16_t UprightSlope = 90;
// Only the exact value 90 reads back as upright, so a loaded slope of 80 also becomes italic and
// is saved again as 75.
constexpr int16_t ItalicSlope = 75;

} // namespace

// Old picks the form of the text field and AVersion the record layout around it. The fields must
// be read in exactly this order, because nothing in the record marks where one begins.
void StrTxtNew::LoadFrom(TVtStreamWrapper &Stream, bool Old, int AVersion)
{
    kolsim = Stream.ReadWord();
    zerk = Stream.ReadSmallInt();
    gde_tp = Stream.ReadByte();
    const bool utf8 = AVersion >= DraftUtf8TextVersion;
    // Only the older layout has a slope here, between gde_tp and nakstr. Reading it for a newer
    // record would shift every later field by two bytes.
    if (!utf8)
        Italic = Stream.ReadSmallInt() != UprightSlope;
    nakstr = Stream.ReadDouble();
    hsim = Stream.ReadDouble();
    sug = Stream.ReadDouble();
    tp.LoadFrom(Stream);
    tk.LoadFrom(Stream);
    dlina = Stream.ReadDouble();
    if (Old)
        txt = Stream.ReadAlfOld();
    else if (!utf8)
        txt = Stream.ReadShortString();
    else
        txt = Stream.ReadStringUTF8();
    // The newer layout carries italics and font after the text. Older records have no font, so
    // FontName is cleared to drop what a reused object held, and the 8-bit text is decoded: "@1@"
    // becomes the single character U+2160.
    if (utf8) {
        Italic = Stream.ReadBoolean();
        FontName = Stream.ReadStringUTF8();
    } else {
        FontName.clear();
        txt = OldTextToUnicode(txt);
    }
}

// The inverse of LoadFrom with Old false: there is no branch here that writes the ReadAlfOld form.
void StrTxtNew::SaveTo(TVtStreamWrapper &Stream, int AVersion) const
{
    Stream.WriteWord(kolsim);
    Stream.WriteSmallInt(zerk);
    Stream.WriteByte(gde_tp);
    const bool utf8 = AVersion >= DraftUtf8TextVersion;
    if (!utf8)
        Stream.WriteSmallInt(Italic ? ItalicSlope : UprightSlope);
    Stream.WriteDouble(nakstr);
    Stream.WriteDouble(hsim);
    Stream.WriteDouble(sug);
    tp.SaveTo(Stream);
    tk.SaveTo(Stream);
    Stream.WriteDouble(dlina);
    if (utf8) {
        Stream.WriteStringUTF8(txt);
        Stream.WriteBoolean(Italic);
        Stream.WriteStringUTF8(FontName);
    } else {
        // Symbols go back to their codes, so U+2300 is written as "\29". The older layout has no
        // place for FontName, which is not written.
        Stream.WriteShortString(UnicodeToOldText(txt));
    }
}

// Unlike StrTxtNew, this form keeps the slope as a raw number in naksim and the text undecoded, so
// both return to the stream as they were held.
void StrTxtOld::LoadFrom(TVtStreamWrapper &Stream)
{
    kolsim = Stream.ReadWord();
    zerk = Stream.ReadSmallInt();
    gde_tp = Stream.ReadByte();
    naksim = Stream.ReadSmallInt();
    nakstr = Stream.ReadDouble();
    hsim = Stream.ReadDouble();
    sug = Stream.ReadDouble();
    tp.LoadFrom(Stream);
    tk.LoadFrom(Stream);
    dlina = Stream.ReadDouble();
    txt = Stream.ReadAlfOld();
}

void StrTxtOld::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteWord(kolsim);
    Stream.WriteSmallInt(zerk);
    Stream.WriteByte(gde_tp);
    Stream.WriteSmallInt(naksim);
    Stream.WriteDouble(nakstr);
    Stream.WriteDouble(hsim);
    Stream.WriteDouble(sug);
    tp.SaveTo(Stream);
    tk.SaveTo(Stream);
    Stream.WriteDouble(dlina);
    Stream.WriteAlfOld(txt);
}
