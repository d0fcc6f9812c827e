// Special signs: the table of sign numbers and the builders and read-backs of
// every sign family (leaders with shelves, text-list leaders, framed texts
// and note frames, callouts, marked leaders, view arrows, section lines,
// roughness signs and the small marks).
//
// A builder appends the lines, circles, arcs and texts of one sign to the
// calling thread's result buffer (DraftState().OutBufer: the nested buffer of
// the sign made by AddSpecznak, or the buffer the caller sets) when its draw
// flag is set; without it the same geometry is drawn as rubber lines (not
// xor: drawn twice, gone) and no text is added. Builders that take a target
// buffer add the sign there themselves and put the result buffer back.
//
// Every size is paper millimetres divided by the sheet scale DraftState().mstb;
// texts are measured and made in the current text style: the dimension text
// style DraftState().ParRazmer80 (htxtrn, FontName, Italic) and the width
// factor of the application's text settings where a family asks for it
// (SignSuzhenie). Lines take the colours DraftState().LineTypeColors. All of
// it is the calling thread's, so the builders run on any thread; they keep no
// state of their own and read no editor state: the grips, texts and points
// come in as arguments. Angles are radians unless a name says degrees.
//
// A read-back uses only the nested elements that are there: a sign with too
// few elements or elements of other kinds reads what it finds.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TOblBufer;
class TSpecznak;

// ---------------------------------------------------------------------------
// The sign number table

enum class TSignFamily : uint8_t {
    None,            // no sign has the number
    LeaderShelf,     // 1..18
    TextList,        // 19
    FramedText,      // 20..22
    NoteFrame,       // 23..30
    CircleCallout,   // 31
    OutlineCallout,  // 32, 33
    ViewLabel,       // 34
    MarkedLeader,    // 35..38
    ViewArrow,       // 39
    SectionLine,     // 40
    Roughness,       // 41..46
    MultiLeader,     // 47
    PointMark,       // 48, 49
    TriangleLine,    // 50, 51
    CircledText      // 52
};

TSignFamily SignFamily(int Number);
// The family has an edit procedure (all but 34, 48, 49 and unknown numbers).
bool SignEditable(int Number);
// The number of text fields the sign's parameters dialog shows; Zone: the
// leader lies in the forbidden zone.
int SignTextFieldCount(int Number, bool Zone);

// The messages of the sign edits.
inline constexpr const char *SignMsgForbiddenZone = "Надпись в запретной зоне";
// Its first letter is the Latin T.
inline constexpr const char *SignMsgImpossible = "Tребуемое построение выполнить невозможно";
inline constexpr const char *SignMsgSamePoint = "Конец отрезка совпадает с началом";
inline constexpr const char *SignMsgBadParameter = "Некорректное задание параметра.";

// A direction strictly between 90 and 120 or 270 and 300 degrees (the angle
// taken into [0, 360)): texts along such a leader are dropped.
bool InForbiddenZone(double Angle);
// The same in whole degrees, as the marked leader measures.
bool InForbiddenZoneDeg(int Degrees);

// n paper millimetres in drawing units at the current sheet scale.
double SignMm(double PaperMm);
// The width of Text in drawing units in the current text style (font,
// italic, width factor 1, height htxtrn); 0 for an empty text.
void SignTextWidth(const QString &Text, double &Width);
double SignTextWidth(const QString &Text);
// The width factor of the application's text settings (the main thread's;
// 1.0 elsewhere unless the settings say otherwise).
double SignSuzhenie();

// ---------------------------------------------------------------------------
// Leader and shelf signs (1..19, 47)

struct TShelfTexts
{
    Pnt T1, T2;         // start points of Text 1 and Text 2
    double Slope = 0;   // 0 or pi/2
    bool Placed = false;   // False: both widths were 0 (only the preview was drawn)
};

// Makes the shelf P2-P3 horizontal or upright (P3 moves) and, with Preview,
// draws the rubber lines P1-P2 and P2-P3.
void AlignShelfEnd(const Pnt &P1, const Pnt &P2, Pnt &P3, bool Preview = true);
// Places the two shelf texts of widths W1 and W2 on the shelf P2-P3 and
// lengthens the shelf (P3 moves).
TShelfTexts PlaceShelfTexts(const Pnt &P1, const Pnt &P2, Pnt &P3, double W1, double W2);
// Signs 1..18 and 47 into the result buffer.
void BuildLeaderShelfSign(int Number, const Pnt &P1, const Pnt &P2, const Pnt &P3, const QString &Text1,
                          const QString &Text2, const QString &Text3, const QString &Text4, uint16_t EndP1,
                          uint16_t EndP2);
// The texts of a sign 1..18 or 47 by their places; True when one was found.
bool ReadBackShelfTexts(const TSpecznak &Sign, QString &Text1, QString &Text2, QString &Text3, QString &Text4);
bool ReadBackShelfTexts(const TSpecznak &Sign, std::array<QString, 4> &Texts);
// Sign 19: the leader P1-P2 and one shelf per line (an empty line a blank).
void BuildLeaderTextList(bool Draw, const Pnt &P1, const Pnt &P2, const QStringList &Lines);
// The text lines of a sign 19 (its texts at nested places 1, 3, 5, ...).
QStringList ReadBackTextList(const TSpecznak &Sign);
// Adds a sign Number at A to Target and builds a leader A-B with a shelf from
// B (Dir +1 right or up, -1 left or down; ShelfSlope 0 flat, else upright),
// the upper and lower texts at HeightFactor times the text height. ShelfEnd:
// in, the shelf end coordinate when there is no text; out, where it ends.
void BuildLeaderTwoTexts(TOblBufer &Target, int Number, int Dir, double ShelfSlope, const QString &Upper,
                         const QString &Lower, uint16_t EndA, uint16_t EndB, double &ShelfEnd, const Pnt &B,
                         const Pnt &A, double HeightFactor);

// ---------------------------------------------------------------------------
// Framed signs (20..30)

// The box of a framed text at Anchor directed by (DX, DY), always added.
void BuildFramedText(const Pnt &Anchor, const QString &Text, double DY, double DX);
// The same box directed by the last leader segment (none: (1, 1)); without
// Draw the box drawn as rubber lines.
void BuildFramedTextAtLeaderEnd(bool Draw, const Pnt &Anchor, const LIN *LastSegment, const QString &Text);
// Signs 20..22: the leader through Points (grip 1 .. the anchor; sign 22:
// the anchor alone) and the box with Text1 at its end. EndStart: the end
// type at grip 1, -1 for the sign number's (13 for 20, else 1).
void BuildFramedLeader(bool Draw, int Number, std::span<const Pnt> Points, const QString &Text1,
                       int EndStart = -1);
// A note frame of up to four cells at Anchor directed by (DX, DY); a negative
// Number previews (rubber lines, no texts).
void BuildNoteSign(int Number, const Pnt &Anchor, const QString &Text1, const QString &Text2, const QString &Text3,
                   const QString &Text4, double DY, double DX);
// Signs 23..30: the leader through Points (grip 1 .. the anchor) and the
// frame at its end directed by Direction (direction grip minus anchor).
// EndStart: the end type at grip 1, -1 for the sign number's.
void BuildNoteLeader(bool Draw, int Number, std::span<const Pnt> Points, const Pnt &Direction,
                     const std::array<QString, 4> &Texts, int EndStart = -1);
// The end type a leader of sign Number starts with when edited.
uint16_t SignLeaderEndType(int Number);
// The text height of a note frame: its fourth text's, else third's, else
// second's; 0 when it has none of them.
double NoteSignTextHeight(const TSpecznak &Sign);

// ---------------------------------------------------------------------------
// Marker, arrow and callout signs (31..39, 48..52)

// Sign 31: circle about P1 through P2, leader to P3, shelf to P4.x.
void BuildCircleCallout(bool Draw, const Pnt &P1, const Pnt &P2, const QString &Text1, const Pnt &P4, const Pnt &P3);
// Signs 32 and 33 (P1, P2 the outline's corners); False when the aiming
// line misses the outline (SignMsgImpossible; the rubber line M-P3 drawn).
bool BuildOutlineSign(bool Draw, int Number, const Pnt &P1, const Pnt &P2, const QString &Text1, const Pnt &P4,
                      const Pnt &P3);
void BuildMarkOutline(bool Draw, int Number, const Pnt &P1, const Pnt &P2);
// Where the leader from the outline's centre to P3 leaves the outline.
bool OutlineLeaderStart(int Number, const Pnt &P1, const Pnt &P2, const Pnt &P3, Pnt &Start);
// The shelf with Text1 at the end P3 of a callout leader from LeaderStart.
void BuildShelfCallout(bool Draw, const Pnt &LeaderStart, const Pnt &P3, const QString &Text1, const Pnt &P4,
                       double ScaleX = 1.0);
// Signs 35..38 by code "#", "$", "%", "&" (the number as a character).
void BuildMarkedLeader(QChar Code, bool Draw, const Pnt &P1, const QString &Text3, const QString &Text2,
                       const QString &Text1, const Pnt &MarkerCentre);
QChar SignCode(int Number);
// The marker centre of an edit: P2 moved away from P1 by 5 mm.
Pnt MarkedLeaderCentre(const Pnt &P1, const Pnt &P2);
// Sign 39: the arrow from P1 along Angle and its letter.
void BuildViewArrow(bool Draw, const Pnt &P1, const QString &Letter, double Angle);
// Sign 52: the circle of radius h about Centre with Text centred.
void BuildCircledText(bool Draw, const Pnt &Centre, const QString &Text);
// Signs 50 and 51 from P1 along Angle.
void BuildTriangleLine(int Number, const Pnt &P1, double Angle, bool Draw = true);
// Signs 48 and 49 about Point.
void BuildPointMark(int Number, const Pnt &Point);
// Adds a sign 34 at Point to Target and builds the label of a cut view.
void BuildViewLabel(TOblBufer &Target, const Pnt &Point, const QString &Bracket, bool Rotated, const QString &Label,
                    double Number);

// ---------------------------------------------------------------------------
// Section lines (40) and roughness signs (41..46)

// Sign 40 along Path (V1..Vm) with the arrows on the side of Side; an empty
// letter gives neither arrows nor letters.
void BuildSectionLine(bool Draw, std::span<const Pnt> Path, const Pnt &Side, const QString &Letter);
// The same from a grip list whose last point is the side point.
void BuildSectionLineFromGrips(bool Draw, std::span<const Pnt> Grips, const QString &Letter);
void BuildSectionArrows(bool Draw, const LIN &LastStroke, const LIN &FirstStroke, const QString &Letter,
                        double FirstAngle, double LastAngle, const Pnt &V1, const Pnt &Vm, const Pnt &S);
// One letter beside the arrow Start-End; Outer: the outer end of the stroke.
void PlaceSectionLetter(const Pnt &Start, const Pnt &End, const Pnt &Outer, const QString &Letter,
                        double StrokeAngle);
// The straight cut of the drawing generator: adds a sign 40 to Target.
void BuildSectionMarks(TOblBufer &Target, const Pnt &Centre, const QString &Letter, double Angle,
                       double HalfLength);
// Signs 41..46 by code ")" .. "." (the number as a character).
void BuildRoughnessSign(QChar Code, bool Draw, const Pnt &P1, const QString &Text3, const QString &Text2,
                        const QString &Text1, const Pnt &P2, double SurfaceAngle);
void PlaceRoughnessText(bool Draw, const QString &Text, const Pnt &At, double Slope);
// The texts of a roughness sign by their distance from its reference lines.
void ReadBackRoughnessTexts(const TSpecznak &Sign, const Pnt &P2, QString &Text1, QString &Text2, QString &Text3);
// Point turned about Centre by Angle.
void RotateAbout(Pnt &Point, const Pnt &Centre, double Angle);

// ---------------------------------------------------------------------------
// A whole sign read back and built again

// What a sign's builder takes, read back from its nested elements.
struct TSignParts
{
    int Number = 0;
    std::vector<Pnt> Points;            // the family's points in the builder's order
    std::array<QString, 4> Texts;
    QStringList Lines;                  // sign 19
    uint16_t EndStart = 0, EndEnd = 0;  // the leader's end types
    double Angle = 0;                   // direction or surface angle
    double Height = 0;                  // the texts' height (0: none read)
    QString FontName;
    bool Italic = false;
    TPColor Color;                      // of the first nested element
};

// Reads Sign back; False when nothing of the family's layout was found.
bool ReadBackSign(const TSpecznak &Sign, TSignParts &Parts);
// Builds the parts into the result buffer (draw mode); False when the
// family has no builder for them.
bool BuildSign(const TSignParts &Parts);
