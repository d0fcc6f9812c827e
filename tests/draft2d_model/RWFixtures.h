// Sheet and fragment bytes put together by hand from the format's layouts,
// for the file tests, the threaded tests and the fuzz seeds.
#pragma once

#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "DraftBytes.h"

#include <QImage>

#include <QStringEncoder>

#include <array>

inline QByteArray Ansi(const QString &S)
{
    QStringEncoder e("windows-1251");
    return e.encode(S);
}

// The header up to the records: magic, description, version, the length
// field and Length/8 Doubles of P (then two ShortStrings above 80).
inline TBytes FileHeader(const char *Magic, const QString &Description, uint16_t Version,
                         const std::array<double, 10> &P, uint16_t Length = 80)
{
    TBytes b;
    b.Fixed(80, Magic).Fixed(80, Ansi(Description)).U16(Version).U16(Length);
    for (int i = 0; i < std::min(Length / 8, 10); ++i)
        b.F64(P[size_t(i)]);
    if (Length > 80)
        b.Fixed(255, "secret").Fixed(255, "K-1");
    return b;
}

inline TBytes FrgHeader(uint16_t Version, double X, double Y, double Scale, uint16_t Length = 80)
{
    return FileHeader("*VORTA*FRW*", QStringLiteral("Фрагмент редактора Vorta"), Version,
                      {X, Y, Scale, 5, 0, 0, 0, 0, 0, 0}, Length);
}

// A record header: Int32 counts above version 80, else Word.
inline TBytes &Rec(TBytes &b, uint16_t Tag, int32_t Count, int Version = 100)
{
    b.U16(Tag);
    if (Version > 80)
        b.I32(Count);
    else
        b.U16(uint16_t(Count));
    return b;
}

inline TBytes &LineRec(TBytes &b, uint16_t Tl, double W, uint32_t Color, double X1, double Y1, double X2, double Y2,
                       int Version = 100, bool PoSloy = false)
{
    Rec(b, 1, 51, Version).U16(Tl).U16(0).U16(0).F64(W).I32(int32_t(Color)).U8(PoSloy);
    return b.Pt(X1, Y1).Pt(X2, Y2);
}

inline TBytes &LayerRec(TBytes &b, uint16_t N, uint16_t State, uint32_t Color, const QString &Name,
                        int Version = 100)
{
    Rec(b, 110, 0, Version).U16(N).U16(State).I32(int32_t(Color));
    return b.Fixed(255, Ansi(Name));
}

inline TBytes &ViewRec(TBytes &b, uint16_t N, uint8_t State, double Scale, double X, double Y, const QString &Name,
                       int Version = 100)
{
    Rec(b, 1111, 0, Version).U16(N).U8(State).F64(Scale).F64(X).F64(Y).F64(0).I32(0);
    b.B += QByteArray(257, '\0');
    return b.Fixed(255, Ansi(Name));
}

inline TBytes &EmptySmetaRec(TBytes &b, const QString &Order, const QString &Product)
{
    Rec(b, 23, 0).Fixed(255, Ansi(QStringLiteral("Вариант601"))).I32(1);
    return b.Fixed(255, Ansi(Order)).Fixed(255, Ansi(Product)).F64(1.0).I32(0).I32(0).I32(0);
}

// A fragment at base point (10, 20), scale 2, holding one red line
// (0, 0)-(30, 40) of its own width 0.5 (line type 8).
inline QByteArray OneLineFragment()
{
    TBytes b = FrgHeader(100, 10, 20, 2);
    return LineRec(b, 8, 0.5, 0x0000FF, 0, 0, 30, 40).B;
}

// One element of every kind a fragment keeps (12 of them); the composites
// hold a nested line each, so that none is dropped as empty when read.
inline void AddEveryFragmentKind(TOblBufer &B)
{
    const TPColor red{0x0000FF, false};
    AddLin(&B, red, 2, 1, 2, 0, LIN{{0, 0}, {10, 0}});
    AddLin(&B, red, 8, 0, 0, 0.7, LIN{{0, 1}, {10, 1}});
    AddOkr(&B, red, 8, 0.7, OKR{{5, 5}, 3});
    DUGA d;
    d.pl1 = {10, 0};
    d.pl2 = {0, 10};
    d.pl3 = {0, 0};
    d.ORN = true;
    AddDug(&B, red, 1, 0, 0, 0, d);
    AddText(B, red, QString(), true, 0.25, 3.5, 1, 0, 0, Pnt{1, 2}, QStringLiteral("Паз 8×16"));
    auto nested = [&]() { AddLin(DraftState().OutBufer, red, 1, 0, 0, 0, LIN{{1, 1}, {2, 2}}); };
    AddStrih(B, red, 3, 2.5, 45);
    nested();
    AddSpecznak(B, 4, Pnt{3, 3});
    nested();
    TRazmer *r = AddRazmer(B);
    SetRazmerParams(*r, 1, 0, true, 0, 1, QStringLiteral("H7"), 30, 0.1, -0.1, QStringLiteral("⌀"), QString(),
                    QString());
    nested();
    const std::array<double, 3> x{0, 5, 10}, y{0, 5, 0};
    TSplain *sp = AddSplain(&B, red, 1, 1, 3, x, y);
    DraftState().OutBufer = &sp->Structur;
    nested();
    AddBlock(B, QStringLiteral("Петля"), false);
    nested();
    TBlokTxt *bt = AddBlokTxt(B, Pnt{0, 0}, Pnt{50, 0}, 5);
    AddText(bt->Structur, red, QString(), false, 0, 2.5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("строка"));
    QImage pic(3, 2, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    AddRastr(B, Pnt{4, 4}, pic, 2, 3);
    DraftState().OutBufer = nullptr;
}

// What only a sheet keeps, in view 0, layer 1: a title block with its cells,
// a multi-line text and an estimate with entries.
inline void AddSheetKinds(TOblOkn &Doc)
{
    Doc.ListStampOkn->InitSt(1);
    TOblBufer &sheet = *Doc.Items(0)->Items(1);
    AddStamp(sheet, *Doc.ListStampOkn);
    AddLin(DraftState().OutBufer, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {185, 0}});
    AddTextrb(sheet);
    AddText(*DraftState().OutBufer, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{20, 20},
            QStringLiteral("Технические требования"));
    auto smeta = std::make_unique<TSmeta>();
    smeta->Material->AddNM(TCenaContext(), QStringLiteral("ДСП 16"), QStringLiteral("М-1"), QStringLiteral("м2"), 2.5,
                           0, 300, 1);
    smeta->Operacij->AddNO(QString(), QStringLiteral("Распил"), QStringLiteral("м"), 1, 4, 0, 12);
    sheet.Add(std::move(smeta));
    DraftState().OutBufer = nullptr;
}
