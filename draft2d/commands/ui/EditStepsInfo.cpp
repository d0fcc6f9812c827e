// The measurement window of the point-input command: lengths, angles and
// radii of what the user pointed at.
#include "draft2d/commands/ui/EditSteps.h"

#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"
#include "core/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double InfoDeg(double Rad)
{
    return Rad * 180.0 / std::numbers::pi;
}

// Holds the one open measurement window and is null between runs. ShowInfoFormOf sets it around
// exec(); a QPointer also turns null by itself once the dialog is destroyed.
QPointer<QDialog> &InfoFormNow()
{
    static QPointer<QDialog> f;
    return f;
}

// All three panels are built whatever was measured, but just panel R.Panel is filled and shown.
// Row p - 1 of the labels must therefore keep the order in which MeasureReadouts fills Values for
// panel p.
class TFormInfo : public QDialog
{
public:
    TFormInfo(const TInfoReadouts &R, QWidget *Parent) : QDialog(Parent)
    {
        setWindowTitle(R.Caption);
        auto *all = new QVBoxLayout(this);
        static const char *const labels[3][4] = {
            {"L= ", "Fi= ", "Dx= ", "Dy= "}, {"Fi1= ", "Fi2= ", nullptr, nullptr}, {"R= ", nullptr, nullptr, nullptr}};
        for (int p = 1; p <= 3; ++p) {
            auto *panel = new QWidget(this);
            panel->setObjectName(QStringLiteral("Panel%1").arg(p));
            auto *grid = new QGridLayout(panel);
            grid->setContentsMargins(0, 0, 0, 0);
            // A null label ends the row early: panel 2 gets two fields, panel 3 one.
            for (int i = 0; i < 4 && labels[p - 1][i]; ++i) {
                auto *edit = new QLineEdit(panel);
                edit->setReadOnly(true);
                edit->setObjectName(QString::fromLatin1(labels[p - 1][i]).trimmed());
                if (p == R.Panel)
                    edit->setText(FloatToStrTrim(R.Values[i]));
                auto *label = new QLabel(QString::fromLatin1(labels[p - 1][i]), panel);
                label->setBuddy(edit);
                grid->addWidget(label, i, 0);
                grid->addWidget(edit, i, 1);
            }
            panel->setVisible(p == R.Panel);
            all->addWidget(panel);
        }
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *ok = buttons->addButton(TranslateText("ОК"), QDialogButtonBox::AcceptRole);
        ok->setDefault(true);
        ok->setAutoDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        all->addWidget(buttons);
        ok->setFocus();
    }
};

} // namespace

TInfoReadouts MeasureReadouts(int Kind, const Primitiv &First, const Primitiv &Second)
{
    // The tolerance holds for this call and is put back when the scope ends, on every return path.
    TDraftValueScope<double> tol(DraftState().DraftTolerance, 1e-7);
    TInfoReadouts r;
    const Pnt a = First.L.pl1, b = First.L.pl2;
    switch (Kind) {
    case 1:
        r.Caption = TranslateText("Расположение точек");
        r.Panel = 1;
        r.Values[0] = PntDistance(a, b);
        r.Values[1] = InfoDeg(PntAngle(a, b));
        r.Values[2] = b.xp - a.xp;
        r.Values[3] = b.yp - a.yp;
        break;
    case 2: {
        r.Caption = TranslateText("Угол между отрезками");
        r.Panel = 2;
        // Folds the difference of the two directions into 0..180 and shows it with its supplement,
        // the smaller first. Directions of 30 and 200 degrees give -170, then 190, then 10, so the
        // read-outs are 10 and 170.
        double d = InfoDeg(PntAngle(a, b) - PntAngle(Second.L.pl1, Second.L.pl2));
        if (d < 0)
            d += 360;
        if (d > 180)
            d -= 180;
        const double c = 180 - d;
        r.Values[0] = std::min(d, c);
        r.Values[1] = std::max(d, c);
        break;
    }
    case 3:
        r.Panel = 3;
        if (First.npr == ekDug) {
            r.Caption = TranslateText("Радиус дуги");
            // An arc's radius is measured from pl3 to its end pl1; a circle carries its own.
            r.Values[0] = PntDistance(First.D.pl3, First.D.pl1);
        } else {
            r.Caption = TranslateText("Радиус окружности");
            r.Values[0] = First.O.RO;
        }
        break;
    case 22: {
        r.Caption = TranslateText("Угол наклона отрезка");
        r.Panel = 2;
        const double f = InfoDeg(PntAngle(a, b));
        // The same segment seen from its other end: 30 gives 210, while 270 gives 450 and so 90.
        double g = f + 180;
        if (g > 360)
            g -= 360;
        r.Values[0] = f;
        r.Values[1] = g;
        break;
    }
    // An unknown kind leaves Panel at 0, which ShowInfoFormOf takes as nothing to show.
    default: break;
    }
    return r;
}

void ShowInfoFormOf(int Kind)
{
    // exec() below runs its own event loop, so this function can be entered again while the window
    // is open; the second call does nothing.
    if (InfoFormNow())
        return;
    TAutoCommand *a = CurrentAutoCommand();
    if (!a)
        return;
    const TInfoReadouts r = MeasureReadouts(Kind, a->Element, a->Element1);
    if (r.Panel == 0)
        return;
    TFormInfo form(r, CurrentChild2D());
    InfoFormNow() = &form;
    form.exec();
    // The form lives on the stack, so the holder is emptied before it goes out of scope.
    InfoFormNow() = nullptr;
}

QDialog *OpenInfoForm()
{
    return InfoFormNow().data();
}
