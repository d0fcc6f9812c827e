// The stored records of price items and of old estimate entries: plain
// little-endian records of fixed-width Windows-1251 texts and numbers, read
// and written field by field. Version 60 holds names and codes in 40
// characters, version 61 in 255.
#pragma once

#include <QString>

#include <cstdint>

class TVtStreamWrapper;
class TZapisMaterial;
class TZapisOperacij;

// A material item, 392 bytes.
struct TZapisMaterial60
{
    static constexpr int Size = 392;
    QString imj, kod, kodG, EdIz, FF;
    double Cena = 0, Kol = 0, KolHand = 0, Kf = 0;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The same with imj and kod in 255 characters, 822 bytes.
struct TZapisMaterial61 : TZapisMaterial60
{
    static constexpr int Size = 822;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
    // The item's stored fields, and back.
    void From(const TZapisMaterial &M);
    void To(TZapisMaterial &M) const;
};

// An operation item, 429 bytes.
struct TZapisOperacij60
{
    static constexpr int Size = 429;
    QString imjM, imj, kod, kodG, EdIz, FF;
    double Cena = 0, Kol = 0, KolHand = 0;
    int32_t ParamPanel = 0;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The same with imjM, imj and kod in 255 characters, 1074 bytes.
struct TZapisOperacij61 : TZapisOperacij60
{
    static constexpr int Size = 1074;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
    void From(const TZapisOperacij &O);
    void To(TZapisOperacij &O) const;
};

// Material entry of old estimates, 544 bytes.
struct TKomplektMFilNew
{
    static constexpr int Size = 544;
    QString imj, EdIz;
    double Kol = 0, KolHand = 0, Cena = 0, Kf = 0;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// Operation entry of old estimates, 540 bytes.
struct TOperacijFilNew
{
    static constexpr int Size = 540;
    QString imj, EdIz;
    int32_t ParamPanel = 0;
    double Kol = 0, KolHand = 0, Cena = 0;
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};
