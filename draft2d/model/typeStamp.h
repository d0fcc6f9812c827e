// The title block placed on a sheet (TStamp, a composite of the lines and
// texts the title-block commands build, with the sheet's format), and the
// raster picture (TRastr) placed at a point at a fixed pixel density: one
// picture pixel covers one screen pixel at zoom 1, so the picture keeps its
// size on the screen and is neither scaled nor turned by transforms.
#pragma once

#include "draft2d/model/typeStruct.h"

#include <QImage>

class TListStamp;

class TStamp : public TStructurs
{
public:
    explicit TStamp(const TPColor &cl) : TStructurs(ekStamp, cl) {}

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void Summet(bool, const LIN &, bool) override {}

    uint8_t tip_stampa = 0;
    uint8_t nomf = 0;     // 0 A0 .. 4 A4
    uint8_t nstamp = 0;
    uint8_t forma = 0;
    uint8_t kratf = 0;    // multiplicity of the format
    uint8_t orienf = 0;   // 1 portrait, 0 landscape
    bool wsp_graf = false;
    double Width = 0;     // sheet size, mm
    double Height = 0;

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;
};

// An empty title block for the format of List, coloured by the buffer's
// layer; its nested buffer becomes the result buffer. Appended to Buffer.
TStamp *AddStamp(TOblBufer &Buffer, const TListStamp &List);

class TRastr : public TElement
{
public:
    TRastr(const TPColor &cl, const Pnt &Anchor, const QImage &Picture, double Kx, double Ky);

    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    void Delete() override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Sdwig(double dx, double dy) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override { LinRN(gde, dx, dy); }
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;

    // The picture's size in model units at the current scale.
    Pnt SizeM() const;
    // tk, Tp1 and Tp2 from Tp and the size.
    void DeriveCorners();
    // The rubber frame of the picture placed at P.
    void RisRamk(const Pnt &P) const;

    Pnt Tp;    // lower left, the anchor
    Pnt Tp1;   // lower right
    Pnt tk;    // upper right
    Pnt Tp2;   // upper left
    QImage Bit;
    double kx = 1;
    double ky = 1;

private:
    // The pixel rectangle of the picture with its lower left at P; False
    // when there is no window.
    bool PixelRect(const Pnt &P, int &X, int &Y, int &W, int &H) const;
    // A new picture at P into Target (none when Target is null).
    void AddAt(TOblBufer *Target, const Pnt &P) const;
};

// A copy of Picture at Anchor (a coordinate beyond 1e11 in magnitude, or
// not a number, becomes 0) in the current colour, appended to Buffer and
// drawn unless drawing is off.
TRastr *AddRastr(TOblBufer &Buffer, const Pnt &Anchor, const QImage &Picture, double Kx, double Ky);
