// Text drawn as extruded outline glyphs in an OpenGL view. Each single-byte
// character (the system code page) gets one display list on first use: the
// glyph's outline from the platform's font, its faces tessellated by GLU and
// its sides extruded one unit along -z, in units of the font's em square;
// drawing a glyph advances the position by its cell increment.
//
// Bound to a view's GL functions with CreateRC; every call needs that view's
// context current on the calling thread (the main thread).
#pragma once

#include "geometry/Geometry3D.h"
#include "platform/SysUtils.h"

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class TGLApi;

TV_DECLARE_EXCEPTION(EText3DError, Exception);

class TGLTextManager
{
public:
    // A face name holds at most this many characters (without its terminating zero).
    static constexpr int MaxFaceNameLength = 31;

    struct TGlyph
    {
        uint32_t List = 0;   // display list, 0 until built
        // Black box, origin of the black box and cell increments, in em units.
        float BlackBoxX = 0, BlackBoxY = 0, OriginX = 0, OriginY = 0, IncX = 0, IncY = 0;
    };

    TGLTextManager();
    ~TGLTextManager();
    TGLTextManager(const TGLTextManager &) = delete;
    TGLTextManager &operator=(const TGLTextManager &) = delete;

    const QString &FontName() const noexcept { return FFontName; }
    // Rebinds (dropping every glyph) while bound.
    void SetFontName(const QString &Value);
    double FontSize() const noexcept { return FFontSize; }
    void SetFontSize(double Value) noexcept { FFontSize = Value; }
    double FontExtrusion() const noexcept { return FFontExtrusion; }
    void SetFontExtrusion(double Value) noexcept { FFontExtrusion = Value; }
    // The family the platform actually uses for FontName (another installed
    // face when that one is missing); empty while unbound.
    QString ActualFamily() const;
    bool Bound() const noexcept { return FGL != nullptr; }

    // Binds to the GL functions of a view's context; EText3DError for a
    // face name longer than MaxFaceNameLength (the manager stays unbound).
    void CreateRC(TGLApi *GL);
    // Deletes every glyph list and unbinds.
    void DeleteRC();

    void TextOut(const QString &Text);
    // At (X, Y) with its top at Y, glyphs Size high, turned by Angle degrees about z.
    void TextOut(const QString &Text, double X, double Y, double Size, double Angle);
    // The sum of the cell increments in x and the largest increment in y, in em units.
    TVector2f TextSize(const QString &Text);
    // The glyph of code C, built on first use (EText3DError without binding,
    // for a code outside 0..255 or when the outline cannot be made).
    const TGlyph &Glyph(int C);

private:
    void BuildGlyph(int C, TGlyph &G);

    QString FFontName = QStringLiteral("Arial");
    double FFontSize = 1.0;
    double FFontExtrusion = 0.1;
    std::array<TGlyph, 256> FGlyphs{};
    TGLApi *FGL = nullptr;
    std::unique_ptr<QFont> FFont;
};
