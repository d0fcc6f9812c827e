// Makes the stroke font of 3D texts from the Hershey fonts (".jhf" files):
// Latin, digits and signs from the simplex face, Cyrillic from the Cyrillic
// faces, drafting signs from the symbol faces. Usage:
//   font3d_make <folder of the .jhf files> <font file to write>
//
// A .jhf face holds one glyph per line for the codes 32..127 in order: a
// number, the count of coordinate pairs, then pairs of letters with 'R' as
// zero ("left bearing, right bearing", then points, " R" lifting the pen).
// Hershey y grows downwards, the baseline is y = 9 and capitals reach
// y = -12; here the baseline is 0 and capitals reach 0.95.
#include "kernel3d/Font3D.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double Scale = 0.95 / 21.0;
constexpr int Baseline = 9;

struct TPoint { int x, y; };
struct TGlyph
{
    int Left = 0, Right = 0;
    std::vector<std::vector<TPoint>> Strokes;
};

using TFace = std::vector<TGlyph>;   // index = code - 32

TFace ReadFace(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + FileName.toStdString());
    const QList<QByteArray> lines = f.readAll().split('\n');
    TFace face;
    std::string pending;
    int needed = 0;
    for (QByteArray line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (pending.empty()) {
            if (line.trimmed().isEmpty())
                continue;
            if (line.size() < 8)
                throw std::runtime_error("bad glyph line in " + FileName.toStdString());
            needed = line.mid(5, 3).trimmed().toInt();
            pending = line.mid(8).toStdString();
        } else {
            pending += line.toStdString();   // a glyph wrapped over several lines
        }
        if (int(pending.size()) < 2 * needed)
            continue;
        TGlyph g;
        g.Left = pending[0] - 'R';
        g.Right = pending[1] - 'R';
        std::vector<TPoint> stroke;
        for (int i = 1; i < needed; ++i) {
            const char a = pending[size_t(2 * i)], b = pending[size_t(2 * i + 1)];
            if (a == ' ' && b == 'R') {
                if (!stroke.empty())
                    g.Strokes.push_back(std::move(stroke));
                stroke.clear();
                continue;
            }
            stroke.push_back({a - 'R', b - 'R'});
        }
        if (!stroke.empty())
            g.Strokes.push_back(std::move(stroke));
        face.push_back(std::move(g));
        pending.clear();
    }
    if (face.size() < 96)
        throw std::runtime_error("too few glyphs in " + FileName.toStdString());
    return face;
}

const TGlyph &Glyph(const TFace &Face, int Code)
{
    return Face.at(size_t(Code - 32));
}

// Appends a glyph's strokes, shifted so that the symbol starts at x = 0
// plus DX (in Hershey units), scaled by Mag about the point (0, MagY).
void AddStrokes(TFont3DSymbol &S, const TGlyph &G, int DX = 0, double Mag = 1, double MagY = 0,
                double DY = 0)
{
    for (const auto &stroke : G.Strokes)
        for (size_t i = 1; i < stroke.size(); ++i) {
            auto x = [&](TPoint p) { return float(((p.x - G.Left) * Mag + DX) * Scale); };
            auto y = [&](TPoint p) { return float((Baseline - ((p.y - MagY) * Mag + MagY + DY)) * Scale); };
            S.AddLine(x(stroke[i - 1]), y(stroke[i - 1]), x(stroke[i]), y(stroke[i]));
        }
}

void SetGlyph(TFont3DSymbol &S, const TGlyph &G)
{
    AddStrokes(S, G);
    S.SetIncX((G.Right - G.Left) * Scale);
}

// A small diamond, the Hershey way of drawing a dot, centred at (X, Y) in
// Hershey units of a symbol that starts at x = 0.
void AddDot(TFont3DSymbol &S, double X, double Y)
{
    const double r = 1;
    const TPoint pts[5] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 1; i < 5; ++i)
        S.AddLine(float((X + pts[i - 1].x * r) * Scale), float((Baseline - (Y + pts[i - 1].y * r)) * Scale),
                  float((X + pts[i].x * r) * Scale), float((Baseline - (Y + pts[i].y * r)) * Scale));
}

// The letter with a diaeresis above it (Ё, ё): Top is the letter's top.
void SetWithDiaeresis(TFont3DSymbol &S, const TGlyph &G, int Top)
{
    SetGlyph(S, G);
    const double mid = (G.Right - G.Left) / 2.0;
    AddDot(S, mid - 3, Top - 3);
    AddDot(S, mid + 3, Top - 3);
}

// The numero sign: N and a raised small o underlined.
void SetNumero(TFont3DSymbol &S, const TGlyph &N, const TGlyph &O)
{
    AddStrokes(S, N);
    const int nWidth = N.Right - N.Left;
    const double mag = 0.6;
    // o of the simplex face spans y = -5 .. 9; raised so its top meets the capitals.
    AddStrokes(S, O, nWidth, mag, -5, -7);
    const double oWidth = (O.Right - O.Left) * mag;
    const float barY = float((Baseline - (-1.5)) * Scale);
    S.AddLine(float((nWidth + 1) * Scale), barY, float((nWidth + oWidth - 1) * Scale), barY);
    S.SetIncX((nWidth + oWidth) * Scale);
}

// The diameter sign: a circle crossed by a slanted stroke.
void SetDiameter(TFont3DSymbol &S, const TGlyph &Circle)
{
    SetGlyph(S, Circle);
    const double w = Circle.Right - Circle.Left;
    S.AddLine(float(1 * Scale), float((Baseline - 6) * Scale), float((w - 1) * Scale),
              float((Baseline + 6) * Scale));
}

struct TSpcSource { int Number; const char *Face; int Code; };

// The drafting signs the font draws, each in the slot of its number in
// drafting texts (a drafting text's sign is looked up by that number); the
// other slots get a box (below). The diameter is drawn specially.
const TSpcSource SpcSources[] = {
    {2, "markers", 65},     // ◯ roundness
    {5, "mathupp", 121},    // ∥ parallelism
    {22, "symbolic", 93},   // slope
    {29, "markers", 65},    // ⌀
    {31, "mathupp", 33},    // ±
    {32, "mathupp", 35},    // ×
    {33, "symbolic", 105},  // §
    {34, "mathupp", 96},    // °
    {36, "mathupp", 124},   // ∠
    {40, "mathupp", 38},    // ≤
    {41, "mathupp", 39},    // ≥
    {49, "futural", 42},    // ✱ as the asterisk
    {51, "mathupp", 63},    // ≠
    {52, "futural", 39},    // the apostrophe
};

void MakeFont(const QString &Dir, TFont3D &Font)
{
    auto face = [&](const char *Name) { return ReadFace(Dir + QLatin1Char('/') + QLatin1String(Name) + ".jhf"); };
    const TFace latin = face("futural");
    const TFace cyr = face("cyrilc_1");     // А..Щ, а..щ on A..Z, a..z
    const TFace cyrRest = face("cyrillic"); // the letters after Щ
    const TFace math = face("mathupp");
    const TFace markers = face("markers");
    const TFace symbolic = face("symbolic");

    for (int code = 33; code <= 126; ++code)
        SetGlyph(*Font.GetSymbol(uint8_t(code)), Glyph(latin, code));
    Font.GetSymbol(32)->SetIncX(0.7);

    // Windows-1251: А..Я at 192..223, а..я at 224..255.
    for (int i = 0; i < 26; ++i) {
        SetGlyph(*Font.GetSymbol(uint8_t(192 + i)), Glyph(cyr, 'A' + i));
        SetGlyph(*Font.GetSymbol(uint8_t(224 + i)), Glyph(cyr, 'a' + i));
    }
    const int upperRest[6] = {']', '$', '_', 'C', 'U', '^'};   // Ъ Ы Ь Э Ю Я
    const int lowerRest[6] = {'|', '&', '~', 'c', 'u', '}'};   // ъ ы ь э ю я
    for (int i = 0; i < 6; ++i) {
        SetGlyph(*Font.GetSymbol(uint8_t(218 + i)), Glyph(cyrRest, upperRest[i]));
        SetGlyph(*Font.GetSymbol(uint8_t(250 + i)), Glyph(cyrRest, lowerRest[i]));
    }
    SetWithDiaeresis(*Font.GetSymbol(168), Glyph(cyr, 'F'), -12);   // Ё
    SetWithDiaeresis(*Font.GetSymbol(184), Glyph(cyr, 'f'), -5);    // ё
    SetNumero(*Font.GetSymbol(185), Glyph(latin, 'N'), Glyph(latin, 'o'));

    for (const TSpcSource &src : SpcSources) {
        const TFace &f = qstrcmp(src.Face, "mathupp") == 0   ? math
                         : qstrcmp(src.Face, "markers") == 0 ? markers
                         : qstrcmp(src.Face, "futural") == 0 ? latin
                                                             : symbolic;
        TGlyph g = Glyph(f, src.Code);
        // Drafting signs advance at least 0.3 of the text size: a narrow
        // sign (the dot) gets equal bearings on both sides.
        const int minWidth = int(std::ceil(0.3 / Scale));
        if (g.Right - g.Left < minWidth) {
            const int pad = minWidth - (g.Right - g.Left);
            g.Left -= pad / 2;
            g.Right += pad - pad / 2;
        }
        if (src.Number == 29)
            SetDiameter(*Font.GetSpcSymbol(src.Number), g);
        else
            SetGlyph(*Font.GetSpcSymbol(src.Number), g);
    }
    // A sign without a glyph of its own (the other tolerance signs) is an
    // empty box the size of a small letter: where a text has such a sign
    // something stands, and no other sign is taken for it.
    for (int i = 1; i <= TFont3D::SpcSymbolCount; ++i) {
        TFont3DSymbol &S = *Font.GetSpcSymbol(i);
        if (S.Lines().Count() > 0)
            continue;
        const float l = 0.1f, r = 0.6f, b = 0.0f, t = 0.5f;
        S.AddLine(l, b, r, b);
        S.AddLine(r, b, r, t);
        S.AddLine(r, t, l, t);
        S.AddLine(l, t, l, b);
        S.SetIncX(0.7);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: font3d_make <hershey folder> <font file>\n");
        return 2;
    }
    try {
        TFont3D font;
        MakeFont(QString::fromLocal8Bit(argv[1]), font);
        font.SaveToFile(QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "font3d_make: %s\n", e.what());
        return 1;
    }
    return 0;
}
