// Writes the furniture title block "MebStamp.frw": one block "mebstamp"
// 185 x 40 mm whose base point is its lower left corner. The block starts
// with the seven texts the drawing generator fills, in this order:
//   0 designation, 1 name, 2 facing note, 3 material (the middle column,
//   96 mm), 4 count, 5 count in the order (18 mm each), 6 developer (53 mm);
// the labels and the cell lines follow them. Run by the build.
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "platform/SysUtils.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

constexpr double Width = 185;
constexpr double Height = 40;
// Column edges: developer, name, count, count in the order.
constexpr double Developer = 53;
constexpr double Name = Developer + 96;
constexpr double Count = Name + 18;

constexpr double TextHigh = 5;     // designation and counts
constexpr double TextMiddle = 3.5; // name, facing, material, developer
constexpr double TextLabel = 2.5;

// A text centred in the cell X1..X2 x Y1..Y2, anchored at the middle of its
// base line (the generator re-centres it there).
void Centred(TOblBufer &B, const QString &Text, double H, double X1, double X2, double Y1, double Y2)
{
    const double w = TextWidthMstb(QString(), true, Text, H, 1);
    AddText(B, TPColor{}, QString(), true, 0, H, 1, 1, 0, Pnt{(X1 + X2 - w) / 2, (Y1 + Y2 - H) / 2}, Text);
}

// A label at the left of a cell.
void Label(TOblBufer &B, const QString &Text, double X, double Y1, double Y2)
{
    AddText(B, TPColor{}, QString(), true, 0, TextLabel, 1, 0, 0, Pnt{X + 2, (Y1 + Y2 - TextLabel) / 2}, Text);
}

void Line(TOblBufer &B, double X1, double Y1, double X2, double Y2)
{
    AddLin(&B, TPColor{}, 1, 0, 0, 0, LIN{{X1, Y1}, {X2, Y2}});
}

void MakeMebStamp(TOblBufer &Buffer)
{
    TBlock *block = AddBlock(Buffer, QStringLiteral("mebstamp"), false);
    TOblBufer &b = block->Structur;
    // The seven texts filled in, by their place.
    Centred(b, QStringLiteral("Обозначение"), TextHigh, Developer, Name, 30, Height);
    Centred(b, QStringLiteral("Наименование"), TextMiddle, Developer, Name, 20, 30);
    Centred(b, QStringLiteral(" "), TextMiddle, Developer, Name, 10, 20);
    Centred(b, QStringLiteral("Материал"), TextMiddle, Developer, Name, 0, 10);
    Centred(b, QStringLiteral("1"), TextHigh, Name, Count, 20, 30);
    Centred(b, QStringLiteral("1"), TextHigh, Count, Width, 20, 30);
    Centred(b, QStringLiteral(" "), TextMiddle, 0, Developer, 20, 30);
    // Labels.
    Label(b, QStringLiteral("Разработал"), 0, 30, Height);
    Label(b, QStringLiteral("Проверил"), 0, 10, 20);
    Label(b, QStringLiteral("Утвердил"), 0, 0, 10);
    Label(b, QStringLiteral("Кол."), Name, 30, Height);
    Label(b, QStringLiteral("На заказ"), Count, 30, Height);
    // The frame and the cells.
    Line(b, 0, 0, Width, 0);
    Line(b, Width, 0, Width, Height);
    Line(b, Width, Height, 0, Height);
    Line(b, 0, Height, 0, 0);
    Line(b, Developer, 0, Developer, Height);
    Line(b, Name, 0, Name, Height);
    Line(b, Count, 20, Count, Height);
    for (double y : {10.0, 20.0, 30.0})
        Line(b, 0, y, Name, y);
    Line(b, Name, 20, Width, 20);
    Line(b, Name, 30, Width, 30);
}

} // namespace

int main(int argc, char **argv)
{
    // Texts are measured with the application's font database.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mkmebstamp FILE\n");
        return 2;
    }
    try {
        TDraftState &s = DraftState();
        s.DrawOff = true;
        s.mstb = 1;
        s.KomPoints[3] = Pnt{0, 0};
        TOblBufer buffer(1);
        {
            TDraftValueScope<TOblBufer *> target(s.OutBufer, s.OutBufer);
            MakeMebStamp(buffer);
        }
        TRWFiles::WriteFrgToFile(buffer, args[1]);
    } catch (const Exception &e) {
        std::fprintf(stderr, "mkmebstamp: %s\n", e.what());
        return 1;
    }
    return 0;
}
