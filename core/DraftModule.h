// The values of the drafting module that the settings read into and write
// from: the default layer colour, the colours of the line types, the current
// colour, the default dimension style, the current hatch and the editor's
// drawing state. They belong to the drafting document, which takes this
// header over when it comes; until then this is their one home.
//
// The program's values are DraftModuleState(), changed only on the main
// thread (the settings at start-up and in the settings window); a settings
// object may be given a state of its own (tests, tools).
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// A colour with the flag "take the colour of the layer".
struct TPColor
{
    uint32_t Color = 0;   // 0x00BBGGRR
    bool FromLayer = false;
};

// Accuracy fields of the dimension style that the settings touch.
struct Tparraz
{
    uint16_t toslraz = 1;   // linear accuracy
    uint16_t tosuraz = 1;   // angular accuracy
};

struct TDimensionStyle
{
    double TextHeight = 5.0;
    QString FontName;
    bool Italic = true;
    uint8_t ArrowType = 1;
    double ArrowSize = 5.0;
    uint8_t AdditionalTextMethod = 0;   // way of writing additional text
    Tparraz Accuracy;
};

// The current hatch. Values outside their range take the hatch's defaults.
class TParStrih
{
public:
    // 1..9, else 1.
    void SetTypStrih(int32_t Value) { TypStrihV = Value >= 1 && Value <= 9 ? int16_t(Value) : int16_t(1); }
    // 0.01..10000, else 3.
    void SetStepStrih(double Value) { StepStrihV = Value >= 0.01 && Value <= 10000 ? Value : 3.0; }
    // -360..360 degrees, else 45.
    void SetNaklStrih(int32_t Value) { NaklStrihV = Value >= -360 && Value <= 360 ? int16_t(Value) : int16_t(45); }

    int16_t TypStrihV = 1;
    double StepStrihV = 3.0;
    int16_t NaklStrihV = 45;
};

struct TEditorDrawingState
{
    double Scope = 1.0;        // drawing scale
    double ZoomFactor = 1.4;
    bool RecordWmf = false;    // metafile recording
    bool Ortho = true;
    double OrthoZone = 7.0;    // degrees
    bool LayerAvailable = true;
};

inline constexpr int LineTypeCount = 10;

struct TDraftModuleState
{
    // The colour each new drafting layer takes.
    uint32_t DefaultLayerColor = 0;
    // The colour of each line type, indexes 0..10 (0 green, the rest cleared).
    std::array<TPColor, 11> LineColorTable{{{0x00FF00, false}}};
    // The colour new drafting elements take.
    TPColor CurrentColor;
    TDimensionStyle DimensionStyle;
    TParStrih Hatch;
    std::array<uint8_t, 16> HatchLinePattern{};
    TEditorDrawingState EditorDrawingState;
};

// The program's drafting values.
TDraftModuleState &DraftModuleState();

// FileName with control characters and characters not allowed in file names
// replaced by "_"; with NameOnly only the name part is changed.
QString MakeValidFileName(const QString &FileName, bool NameOnly);
