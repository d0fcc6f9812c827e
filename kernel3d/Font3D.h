// The stroke font of texts in 3D views: each symbol is a set of straight
// segments in units of the text size (baseline y = 0, capitals up to about
// 0.95, the symbol starting at x = 0), so texts scale, turn and slant with
// the scene without rasterising.
#pragma once

#include "geometry/VectorListsLib.h"
#include "platform/NativeXml.h"

#include <array>
#include <memory>

class TFont3DSymbol
{
public:
    TFont3DSymbol() = default;
    TFont3DSymbol(const TFont3DSymbol &) = delete;
    TFont3DSymbol &operator=(const TFont3DSymbol &) = delete;

    // Points 2k and 2k+1 are the ends of segment k.
    TVector2fList &Lines() noexcept { return FLines; }
    const TVector2fList &Lines() const noexcept { return FLines; }
    // Advance to the next symbol, in units of the text size.
    double IncX() const noexcept { return FIncX; }
    void SetIncX(double Value) noexcept { FIncX = Value; }
    void AddLine(float x1, float y1, float x2, float y2);

    // Replaces the strokes and advance with those of Node.
    void LoadFrom(TXmlNode Node);
    void SaveTo(TXmlNode Node) const;

private:
    TVector2fList FLines;
    double FIncX = 0;
};

class TFont3D
{
public:
    static constexpr int SymbolCount = 256;
    static constexpr int SpcSymbolCount = 52;

    TFont3D();
    ~TFont3D();
    TFont3D(const TFont3D &) = delete;
    TFont3D &operator=(const TFont3D &) = delete;

    // The symbol of a byte of the single-byte code page.
    TFont3DSymbol *GetSymbol(uint8_t Index) const noexcept { return FSymbols[Index].get(); }
    // Drafting signs 1..52; ERangeError for any other number.
    TFont3DSymbol *GetSpcSymbol(int Index) const;

    // XML reading errors propagate; symbols read before keep their strokes.
    void LoadFromFile(const QString &FileName);
    // The program's raw-data resource of that name; EResNotFound when missing.
    void LoadFromRes(const QString &ResName);
    void LoadFromXml(TNativeXml &Xml);
    void SaveToFile(const QString &FileName) const;
    void SaveToXml(TNativeXml &Xml) const;

private:
    std::array<std::unique_ptr<TFont3DSymbol>, SymbolCount> FSymbols;
    std::array<std::unique_ptr<TFont3DSymbol>, SpcSymbolCount> FSpcSymbols;
};
