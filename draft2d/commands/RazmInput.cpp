/*
 * Keeps the state of the dimension input dialog and the current style's per-dimension fields in
 * step. Open fills the view from the dimension in hand, the setters then switch boxes and write
 * flags and deviations through to the style, and Close takes the boxes back. ApplyRazmInput must
 * follow Close, because it reads the value and deviations that Close stores. The upper deviation
 * field vdop has three uses: a deviation, a thread pitch or a chamfer angle, depending on the
 * attribute button that is down.
 */
#include "draft2d/commands/RazmInput.h"

#include "draft2d/commands/Dopusk.h"
#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeRazmer.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

Tparraz &RazmInStyle()
{
    return DraftState().ParRazmer;
}

QString RazmInCaption(const char *Text)
{
    return TranslateText(Text);
}

double RazmInAngleValue(const TAngleParts &P, bool Signed)
{
    // Reverses SplitAngleDMS: when Signed, one negative part makes the sum negative, so 0, -30, 0
    // gives -0.5 and -1, 30, 0 gives -1.5.
    const double v = std::fabs(P.Deg) + std::fabs(P.Min) / 60 + std::fabs(P.Sec) / 3600;
    if (!Signed)
        return P.Deg + P.Min / 60 + P.Sec / 3600;
    return P.Deg < 0 || P.Min < 0 || P.Sec < 0 ? -v : v;
}

} // namespace

void TRazmInputPresenter::ShowQualityInput(bool Visible, bool WithChoose, const QString &Text)
{
    View.QualityVisible = Visible;
    View.ChooseVisible = Visible && WithChoose;
    View.ChooseEnabled = !DopuskFilePath().isEmpty();
    // Hiding the box leaves View.Quality as it was, so the same text can be shown again once a
    // button is released.
    if (Visible)
        View.Quality = Text;
}

// Writes the view and the style together. Passing 0 with a hidden box therefore also clears the
// deviation in the style.
void TRazmInputPresenter::ShowUpperDeviationInput(bool Visible, const QString &Caption, double Value)
{
    View.UpperVisible = Visible;
    if (Visible)
        View.UpperCaption = Caption;
    // A hidden box holds what it stands for, so that closing stores that.
    View.Upper = Value;
    RazmInStyle().vdop = Value;
}

void TRazmInputPresenter::ShowLowerDeviationInput(bool Visible, const QString &Caption, double Value)
{
    View.LowerVisible = Visible;
    if (Visible)
        View.LowerCaption = Caption;
    View.Lower = Value;
    RazmInStyle().ndop = Value;
}

void TRazmInputPresenter::ShowAngleValueInput()
{
    const int precision = RazmInStyle().tosuraz;
    View.AngleVisible = true;
    View.MinVisible = precision >= 1;
    View.SecVisible = precision == 2;
    // The split uses the same precision as the visibility flags, so a hidden minutes or seconds
    // box holds 0 and adds nothing when Close sums the parts.
    View.Angle = SplitAngleDMS(false, FValue);
}

void TRazmInputPresenter::ShowDeviationsOf(double Upper, double Lower)
{
    ShowUpperDeviationInput(true, RazmInCaption("Верхний допуск"), Upper);
    ShowLowerDeviationInput(true, RazmInCaption("Нижний допуск"), Lower);
}

void TRazmInputPresenter::Open()
{
    TDraftState &s = DraftState();
    Tparraz &st = s.ParRazmer;
    FValue = RazmRecord(rrLine).max;
    // A new dimension starts without deviations; an edited one keeps those already loaded into the
    // style.
    if (!FEdit)
        st.vdop = st.ndop = st.vUdop = st.nUdop = 0;
    View.Star = st.zwezda < 0 ? QString() : QString::number(st.zwezda);
    View.Before = RazmRecord(rrText1).tt.txt;
    View.After = RazmRecord(rrText2).tt.txt;
    View.Under = FEdit ? RazmRecord(rrText3).tt.txt : QString();
    View.PolkaChecked = st.polka;
    View.AvtoChecked = !st.polka && !st.Handrn;
    auto releaseAll = [&](bool Diam, bool Rezba, bool Faska) {
        if (Diam) {
            // The chained assignment clears the style flag as well as the button, so a disabled
            // attribute cannot reach the text.
            View.DiamDown = View.DiamEnabled = st.diametr = false;
        }
        if (Rezba) {
            View.RezbaDown = View.RezbaEnabled = st.rezba = false;
        }
        if (Faska) {
            View.FaskaDown = View.FaskaEnabled = st.faska = false;
        }
    };
    const int kind = s.RazmKind;
    if (kind == 2) {
        // Angular deviations are edited in vUdop and nUdop; they start as copies of the shared
        // vdop and ndop.
        st.vUdop = st.vdop;
        st.nUdop = st.ndop;
        View.ValueVisible = View.QualityVisible = View.ChooseVisible = false;
        View.UpperVisible = View.LowerVisible = false;
        View.AngPrecisionVisible = true;
        View.LinPrecisionVisible = false;
        ShowAngleValueInput();
        View.AngleDeviationsVisible = true;
        View.AngleUpper = SplitAngleDMS(true, st.vUdop);
        View.AngleLower = SplitAngleDMS(true, st.nUdop);
        releaseAll(true, true, true);
        if (st.pozdop) {
            View.PozDown = true;
            SetPozDop(true);
        }
        View.Focus = TRazmInputView::fcDegrees;
        return;
    }
    if (kind != 1 && kind != 3 && kind != 4 && kind != 5)
        return;
    View.ValueVisible = true;
    View.Value = RoundHalfUp(FValue, st.toslraz);
    View.AngleVisible = View.AngPrecisionVisible = View.AngleDeviationsVisible = false;
    if (kind == 1) {
        View.AvtoEnabled = true;
        if (s.RazmSubKind <= 1)
            View.DiamEnabled = View.RezbaEnabled = View.FaskaEnabled = true;
        else
            releaseAll(true, true, true);
    }
    if (kind == 3 || kind == 4 || (kind == 5 && s.RazmSubKind == 1)) {
        View.AvtoChecked = false;
        View.AvtoEnabled = false;
    }
    // Radius and diameter dimensions keep the thread button; the diameter and chamfer buttons are
    // released and disabled.
    if (kind != 1)
        releaseAll(true, false, true);
    View.LinPrecisionVisible = true;
    ShowQualityInput(true, true, st.Kwalitet);
    ShowDeviationsOf(st.vdop, st.ndop);
    // Each of these setters clears the other two attributes in the style, so if several flags were
    // stored, the first one tested wins: diameter, thread, chamfer.
    if (st.diametr) {
        View.DiamDown = true;
        SetDiam(true);
    }
    if (st.rezba) {
        View.RezbaDown = true;
        SetRezba(true);
    }
    if (st.faska) {
        View.FaskaDown = true;
        SetFaska(true);
    }
    if (st.pozdop) {
        View.PozDown = true;
        SetPozDop(true);
    }
    View.ChooseVisible = View.ChooseVisible && View.QualityVisible;
    // Runs after the setters, because their flags decide whether the table fills the deviations.
    // It also takes the rounded value box into FValue.
    ApplyQualityInput();
    View.Focus = TRazmInputView::fcValue;
}

void TRazmInputPresenter::ApplyQualityInput()
{
    TDraftState &s = DraftState();
    Tparraz &st = s.ParRazmer;
    View.Quality = View.Quality.trimmed();
    FValue = View.Value;
    st.Kwalitet = View.Quality;
    // Here the deviations are typed by hand: there is no quality, or the upper box holds a pitch
    // or chamfer angle, or an earlier lookup left a message. Clearing that message lets the next
    // call try the table again.
    if (View.Quality.isEmpty() || st.rezba || st.faska || !s.RazmErrorText.isEmpty()) {
        View.Upper = st.vdop;
        View.Lower = st.ndop;
        View.DeviationsReadOnly = false;
        s.RazmErrorText.clear();
        return;
    }
    double up = 0, lo = 0;
    LookupTolerance(View.Quality, FValue, up, lo);
    st.vdop = View.Upper = up;
    st.ndop = View.Lower = lo;
    View.DeviationsReadOnly = true;
}

void TRazmInputPresenter::SetDiam(bool Down)
{
    Tparraz &st = RazmInStyle();
    View.DiamDown = Down;
    st.diametr = Down;
    if (!Down)
        return;
    st.faska = st.rezba = false;
    View.FaskaDown = View.RezbaDown = false;
    if (st.pozdop) {
        ShowQualityInput(false, false, {});
        ShowUpperDeviationInput(false, {}, 0);
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    // The lookup comes first so that vdop and ndop hold the table values when ShowDeviationsOf
    // reads them below.
    ApplyQualityInput();
    ShowQualityInput(true, true, View.Quality);
    ShowDeviationsOf(st.vdop, st.ndop);
}

void TRazmInputPresenter::SetRezba(bool Down)
{
    Tparraz &st = RazmInStyle();
    View.RezbaDown = Down;
    st.rezba = Down;
    if (Down) {
        st.diametr = st.faska = false;
        View.DiamDown = View.FaskaDown = false;
        ShowQualityInput(true, false, View.Quality);
        // The upper box now means the pitch. An edited dimension keeps its stored number; a new
        // one starts from 0, so a former deviation is not taken for a pitch.
        ShowUpperDeviationInput(true, RazmInCaption("Шаг резьбы"), FEdit ? st.vdop : 0);
        View.DeviationsReadOnly = false;
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    if (st.pozdop) {
        ShowQualityInput(false, false, {});
        ShowUpperDeviationInput(false, {}, 0);
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    ShowQualityInput(true, true, View.Quality);
    ShowDeviationsOf(st.vdop, st.ndop);
    ApplyQualityInput();
}

void TRazmInputPresenter::SetFaska(bool Down)
{
    Tparraz &st = RazmInStyle();
    View.FaskaDown = Down;
    st.faska = Down;
    if (Down) {
        st.diametr = st.rezba = st.pozdop = false;
        View.DiamDown = View.RezbaDown = View.PozDown = false;
        ShowQualityInput(false, false, {});
        ShowUpperDeviationInput(true, RazmInCaption("Угол фаски"), FEdit ? st.vdop : 45);
        View.DeviationsReadOnly = false;
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    ShowQualityInput(true, true, View.Quality);
    // Deviations restart at 0 because vdop held the chamfer angle; ApplyQualityInput may then fill
    // them from the table.
    ShowDeviationsOf(0, 0);
    ApplyQualityInput();
}

void TRazmInputPresenter::SetPozDop(bool Down)
{
    TDraftState &s = DraftState();
    Tparraz &st = s.ParRazmer;
    View.PozDown = Down;
    st.pozdop = Down;
    if (s.RazmKind == 2) {
        View.AngleDeviationsVisible = !Down;
        if (!Down) {
            View.AngleUpper = SplitAngleDMS(true, st.vUdop);
            View.AngleLower = SplitAngleDMS(true, st.nUdop);
        }
        return;
    }
    if (Down) {
        st.faska = false;
        View.FaskaDown = false;
        // A positional dimension shows no deviations, but a thread still needs its pitch, so the
        // upper box stays with its thread caption. The quality box is emptied.
        if (st.rezba) {
            ShowQualityInput(true, false, {});
            ShowUpperDeviationInput(true, RazmInCaption("Шаг резьбы"), 0);
        } else {
            ShowQualityInput(false, false, {});
            ShowUpperDeviationInput(false, {}, 0);
        }
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    if (st.rezba) {
        ShowQualityInput(true, false, {});
        ShowUpperDeviationInput(true, RazmInCaption("Шаг резьбы"), FEdit ? st.vdop : 0);
        ShowLowerDeviationInput(false, {}, 0);
        return;
    }
    ShowQualityInput(true, true, View.Quality);
    ShowDeviationsOf(st.vdop, st.ndop);
    ApplyQualityInput();
}

void TRazmInputPresenter::SetAvto(bool Checked)
{
    View.AvtoChecked = Checked;
    // Checking one placement mode unchecks the other, but unchecking does not switch the other on.
    // With both off, ApplyRazmInput sets Handrn.
    if (Checked)
        View.PolkaChecked = false;
}

void TRazmInputPresenter::SetPolka(bool Checked)
{
    View.PolkaChecked = Checked;
    if (Checked)
        View.AvtoChecked = false;
}

void TRazmInputPresenter::SetLinPrecision(int Index)
{
    RazmInStyle().toslraz = uint16_t(Index);
    // Rounds from FValue and not from the box, so going from 2 digits to 1 and back shows 12.34,
    // 12.3 and 12.34 again, provided ApplyQualityInput has not taken the box in between.
    View.Value = RoundHalfUp(FValue, Index);
}

void TRazmInputPresenter::SetAngPrecision(int Index)
{
    RazmInStyle().tosuraz = uint16_t(Index);
    // The boxes are split anew from FValue, so angle parts typed but not yet taken by Close are
    // replaced.
    ShowAngleValueInput();
}

void TRazmInputPresenter::LeaveUpper(double V)
{
    View.Upper = V;
    RazmInStyle().vdop = V;
}

void TRazmInputPresenter::LeaveLower(double V)
{
    View.Lower = V;
    RazmInStyle().ndop = V;
}

bool TRazmInputPresenter::LeaveStar(const QString &Text, QString &Error)
{
    Error.clear();
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        // -1 means no star, while 0 is a star without a number.
        RazmInStyle().zwezda = -1;
        View.Star.clear();
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 9) {
        // Anything but one digit (a lone minus, a negative number, 10 and
        // more) is refused alike.
        Error = TranslateText("Значение должено быть в интервале от 0 до 9");
        View.Star.clear();
        return false;
    }
    RazmInStyle().zwezda = int8_t(v);
    View.Star = QString::number(v);
    return true;
}

bool TRazmInputPresenter::ChooseQuality(const QString &ValueText, QString &SizeText, QString &Error)
{
    Error.clear();
    QString t = ValueText.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    // A decimal comma was turned into a point above, so both spellings parse; infinities and NaN
    // are refused. SizeText keeps the spelling of the user.
    if (!TryStrToFloat(t, v, InvariantFormatSettings()) || !std::isfinite(v)) {
        Error = TranslateText("Ошибка при вводе числа");
        return false;
    }
    View.Value = v;
    SizeText = ValueText.trimmed();
    return true;
}

void TRazmInputPresenter::QualityChosen(const QString &Field)
{
    View.Quality = Field;
    RazmInStyle().Kwalitet = Field.trimmed();
    ApplyQualityInput();
}

void TRazmInputPresenter::Close()
{
    TDraftState &s = DraftState();
    Tparraz &st = s.ParRazmer;
    // Linear kinds take quality and deviations from the boxes even if hidden, which is why the
    // setters keep hidden boxes filled. An angle is summed from its boxes and so has the precision
    // shown there.
    if (s.RazmKind != 2) {
        FValue = View.Value;
        st.Kwalitet = View.Quality;
        st.vdop = View.Upper;
        st.ndop = View.Lower;
        return;
    }
    FValue = RazmInAngleValue(View.Angle, false);
    st.vUdop = RazmInAngleValue(View.AngleUpper, true);
    st.nUdop = RazmInAngleValue(View.AngleLower, true);
}

void ApplyRazmInput(const TRazmInputPresenter &P, TRazmer &E)
{
    TDraftState &s = DraftState();
    Tparraz &st = s.ParRazmer;
    const int kind = s.RazmKind;
    double up, lo;
    uint8_t attr = 0;
    if (kind == 2) {
        up = st.vUdop;
        lo = st.nUdop;
    } else {
        up = st.vdop;
        lo = st.ndop;
        // The attribute number follows the order diameter, thread, chamfer; angular dimensions
        // keep 0.
        attr = st.diametr ? 1 : st.rezba ? 2 : st.faska ? 3 : 0;
    }
    st.polka = P.View.PolkaChecked;
    // A checked but disabled automatic box counts as off, so the text is then placed by hand.
    st.Handrn = !(P.View.AvtoChecked && P.View.AvtoEnabled);
    QString under = P.View.Under;
    if (kind == 1 && s.RazmSubKind == 3)
        under.clear();
    const QString quality = kind == 2 ? QString() : P.View.Quality;
    StrTxtNew &t1 = RazmRecord(rrText1).tt, &t2 = RazmRecord(rrText2).tt;
    t1.txt = FormatRazmText(kind, quality, attr, P.Value(), up, lo, st.zwezda, st.pozdop, P.View.Before,
                            P.View.After, under);
    t2.txt = under;
    // Lengths are measured after the texts are set, since the placement code centres and fits by
    // dlina.
    t1.dlina = MeasureRazmText(t1.txt);
    t2.dlina = MeasureRazmText(t2.txt);
    SetRazmerParams(E, uint8_t(kind), attr, st.pozdop, st.zwezda, s.ParRazmer80.KakKw, quality, P.Value(), up, lo,
                    P.View.Before, P.View.After, under);
}
