/*
 * Holds a stroke font as two tables of symbols and moves it between memory and XML. Loading from a
 * file or a resource first parses a document, then hands it to one common reader, which passes
 * each symbol node to the symbol with that number; saving walks the same tables the other way. A
 * load overwrites only the symbols it finds, so the others keep their strokes.
 */
#include "kernel3d/Font3D.h"

#include "platform/Resources.h"

void TFont3DSymbol::AddLine(float x1, float y1, float x2, float y2)
{
    // Both ends are added together, which keeps the list even and the pairing of points intact.
    FLines.Add(x1, y1);
    FLines.Add(x2, y2);
}

void TFont3DSymbol::LoadFrom(TXmlNode Node)
{
    // The stored symbol replaces the one held: a font loaded twice must not
    // draw every stroke twice.
    FLines.Clear();
    FIncX = Node.ReadFloat("IncX", 0);
    const TXmlNode lines = Node.FindNode("Lines");
    // Without "Lines" the symbol ends up with no strokes but with its new advance, as a space
    // needs.
    if (!lines)
        return;
    // Whatever the children are called, each is one segment.
    for (TXmlNode line : lines)
        AddLine(float(line.ReadFloat("x1")), float(line.ReadFloat("y1")), float(line.ReadFloat("x2")),
                float(line.ReadFloat("y2")));
}

void TFont3DSymbol::SaveTo(TXmlNode Node) const
{
    Node.WriteFloat("IncX", FIncX);
    TXmlNode lines = Node.NodeNew("Lines");
    // The test on i + 1 keeps the pair inside the list: with 4 points i takes 0 and 2, giving two
    // segments.
    for (int i = 0; i + 1 < FLines.Count(); i += 2) {
        const TVector2f a = FLines[i], b = FLines[i + 1];
        TXmlNode line = lines.NodeNew("Line");
        line.WriteFloat("x1", a.x);
        line.WriteFloat("y1", a.y);
        line.WriteFloat("x2", b.x);
        line.WriteFloat("y2", b.y);
    }
}

TFont3D::TFont3D()
{
    // Each slot gets a symbol here, so the loaders and savers can use the pointers without a null
    // test.
    for (auto &s : FSymbols)
        s = std::make_unique<TFont3DSymbol>();
    for (auto &s : FSpcSymbols)
        s = std::make_unique<TFont3DSymbol>();
}

TFont3D::~TFont3D() = default;

TFont3DSymbol *TFont3D::GetSpcSymbol(int Index) const
{
    // Signs are numbered from 1 but stored from 0: number 52 is slot 51, and 0 is refused.
    if (Index < 1 || Index > SpcSymbolCount)
        RaiseRangeError();
    return FSpcSymbols[size_t(Index - 1)].get();
}

void TFont3D::LoadFromFile(const QString &FileName)
{
    TNativeXml xml("Font");
    xml.LoadFromFile(FileName);
    LoadFromXml(xml);
}

void TFont3D::LoadFromRes(const QString &ResName)
{
    TNativeXml xml("Font");
    xml.LoadFromBytes(LoadResourceData(ResName));
    LoadFromXml(xml);
}

void TFont3D::LoadFromXml(TNativeXml &Xml)
{
    const TXmlNode root = Xml.Root();
    // The author and version are not looked at; symbols with numbers outside
    // the font are skipped.
    if (const TXmlNode symbols = root.FindNode("Symbols"))
        for (TXmlNode s : symbols) {
            // A symbol without "ID" counts as number 0, which is a valid slot in this table.
            const int id = s.ReadInteger("ID", 0);
            if (id >= 0 && id < SymbolCount)
                FSymbols[size_t(id)]->LoadFrom(s);
        }
    if (const TXmlNode spc = root.FindNode("SpcSymbols"))
        for (TXmlNode s : spc) {
            // Here a missing "ID" also reads as 0, but that lies below the first number, so the
            // sign is skipped.
            const int id = s.ReadInteger("ID", 0);
            if (id >= 1 && id <= SpcSymbolCount)
                FSpcSymbols[size_t(id - 1)]->LoadFrom(s);
        }
}

void TFont3D::SaveToXml(TNativeXml &Xml) const
{
    Xml.SetXmlFormat(xfReadable);
    Xml.SetWriteOnDefault(true);
    // Set before the symbols write their floats; the rounding means a reloaded font can differ
    // slightly from the one saved.
    Xml.SetFloatSignificantDigits(2);
    TXmlNode root = Xml.Root();
    root.SetName("Font");
    root.WriteString("Author", QStringLiteral("Vorta8"));
    root.WriteInteger("VersionMajor", 8);
    root.WriteInteger("VersionMinor", 0);
    TXmlNode symbols = root.NodeNew("Symbols");
    for (int i = 0; i < SymbolCount; ++i) {
        TXmlNode s = symbols.NodeNew("Symbol");
        s.WriteInteger("ID", i);
        FSymbols[size_t(i)]->SaveTo(s);
    }
    TXmlNode spc = root.NodeNew("SpcSymbols");
    for (int i = 1; i <= SpcSymbolCount; ++i) {
        TXmlNode s = spc.NodeNew("Symbol");
        s.WriteInteger("ID", i);
        FSpcSymbols[size_t(i - 1)]->SaveTo(s);
    }
}

void TFont3D::SaveToFile(const QString &FileName) const
{
    TNativeXml xml("Font");
    SaveToXml(xml);
    xml.SaveToFile(FileName);
}
