// The drafting values that the settings file holds: the layer colour, the
// colour of each line type, the current colour, the dimension options, the
// current hatch, the sheet scale and the editor's drawing options. The
// drafting model (draft2d/model/gprdat.h) builds its shared state on this
// block and installs its own as the program's one at start-up, so that the
// settings, which live below the drafting model, fill the values the drafting
// code reads.
//
// The program's values are DraftModuleState(), changed only on the main
// thread (the settings at start-up and in the settings window); a settings
// object may be given a block of its own (tests, tools).
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class TVtStreamWrapper;

// The colour of a drafting element.
struct TPColor
{
    uint32_t Color = 0;    // 0x00BBGGRR
    bool PoSloy = false;   // the element takes the colour of its layer

    // Color as Int32, then PoSloy as one byte.
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const TPColor &, const TPColor &) = default;
};

// The per-dimension options of the current dimension style (the dimension
// input dialog fills them for the dimension in hand) and its precisions.
struct Tparraz
{
    bool pozdop = false;
    bool rezba = false;     // thread
    bool polka = false;     // shelf
    bool faska = false;     // chamfer
    bool diametr = false;   // diameter sign
    int8_t zwezda = -1;
    QString Kwalitet;       // tolerance class
    double vdop = 0;        // upper deviation
    double ndop = 0;        // lower deviation
    double vUdop = 0;
    double nUdop = 0;
    bool Handrn = false;    // value typed by hand
    uint16_t tosuraz = 1;   // precision of angular values: 0 whole degrees, 1 minutes, 2 seconds
    uint16_t toslraz = 1;   // decimals of linear values, 0..3
    bool izlom = false;     // break

    friend bool operator==(const Tparraz &, const Tparraz &) = default;
};

// The text and arrow style of dimensions.
struct Tparraz80
{
    uint8_t KakKw = 0;        // 0 quality and deviations, 1 quality, 2 deviations, 3 nothing
    uint8_t strraz = 1;       // arrow kind 1..4 (line-end types)
    double strrazmm = 5.0;    // arrow size, paper mm
    double htxtrn = 5.0;      // text height, paper mm
    QString FontName;         // empty: the drafting font
    bool Italic = true;

    friend bool operator==(const Tparraz80 &, const Tparraz80 &) = default;
};

// The current hatch. Values outside their range take the hatch's defaults.
class TParStrih
{
public:
    // 1..9, else 1.
    void SetTypStrih(int32_t Value) { TypStrihV = Value >= 1 && Value <= 9 ? uint16_t(Value) : uint16_t(1); }
    // 0.01..10000, else 3.
    void SetStepStrih(double Value) { StepStrihV = Value >= 0.01 && Value <= 10000 ? Value : 3.0; }
    // -360..360 degrees, else 45.
    void SetNaklStrih(int32_t Value) { NaklStrihV = Value >= -360 && Value <= 360 ? int16_t(Value) : int16_t(45); }

    uint16_t TypStrihV = 1;
    double StepStrihV = 3.0;
    int16_t NaklStrihV = 45;
};

inline constexpr int LineTypeCount = 10;

struct TDraftModuleState
{
    // The colour each new drafting layer takes.
    uint32_t DefaultLayerColor = 0;
    // The colour of each line type 0..10 (0 green, the rest cleared); entry 0
    // also colours layer 0 of every sheet read from a file.
    std::array<TPColor, 11> LineTypeColors{{{0x00FF00, false}}};
    // The colour new drafting elements take.
    TPColor CurrentColor;
    Tparraz ParRazmer;
    Tparraz80 ParRazmer80;
    TParStrih ParStrih;
    // The line types that make contours (128 bits, type k at bit k % 8 of
    // byte k / 8): thick, wavy, own-width and broken lines, {1, 6, 8, 9}.
    std::array<uint8_t, 16> HatchLinePattern{0x42, 0x03};
    // Scale of the current view.
    double mstb = 1;
    // The editor's options.
    double ZoomFactor = 2.0;   // zoom step
    bool RecordWmf = true;     // metafile recording
    bool Ortho = true;
    double OrthoZone = 0;      // degrees either side of the axes
    bool LayerAvailable = true;
};

// The program's drafting values: the one installed at start-up, else core's own.
TDraftModuleState &DraftModuleState();
// Makes State the program's drafting values (null: core's own again). Called
// while the program starts, before any settings object exists; the caller
// keeps ownership.
void InstallDraftModuleState(TDraftModuleState *State) noexcept;

// FileName with characters below 32 and the nine characters no file name may
// hold (\ / : * ? " < > |) replaced by "_". With OnlyName the folder part is
// kept and only the name is cleaned; without it the whole text is taken as a
// name, separators included.
QString MakeValidFileName(const QString &FileName, bool OnlyName);
