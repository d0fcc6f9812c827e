// Title blocks: the framed table in a drawing sheet's corner as a list of
// rectangular cells on a millimetre grid, with the four built-in templates of
// the engineering standard forms (drawings and text documents, first and
// later sheets). Fixed cells print their label; value cells carry the title
// under which the user's text is asked for and the text itself.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TVtStreamWrapper;

// One cell. Edges in mm from the block's left and lower edge; GTop is the
// lower edge, GBottom the upper.
// The characters a title-block cell line keeps in a file (a 40-character
// field): what the editor lets the user type.
inline constexpr int StampLineLen = 40;

struct TMasStamp
{
    int16_t GLeft = 0;
    int16_t GRight = 0;
    int16_t GTop = 0;
    int16_t GBottom = 0;
    bool fics = false;    // a fixed cell printing fics_txt
    bool centr = false;   // centred, else left-aligned
    bool lin = false;     // the ruled three-line layout
    uint16_t kol_str = 1; // text lines the cell holds, 1..3
    double h1 = 0;        // text height with one, two, three lines
    double h2 = 0;
    double h3 = 0;
    QString fics_txt;     // label of a fixed cell, title of a value cell
    std::array<QString, 3> s;   // the lines entered for a value cell

    void Assign(const TMasStamp &Src) { *this = Src; }
    // 181 bytes: Int16 GLeft, GTop, GRight, GBottom; fics, centr, lin one
    // byte each; UInt16 kol_str; Double h1, h2, h3; fics_txt as a
    // 20-character field; the three lines as 40-character fields (longer
    // texts are cut).
    void SaveTo(TVtStreamWrapper &Stream) const;
    void LoadFrom(TVtStreamWrapper &Stream);

    friend bool operator==(const TMasStamp &, const TMasStamp &) = default;
};

// A title block.
class TListStamp
{
public:
    // An empty block (landscape or portrait after the drafting state's
    // StampOrientation), then InitSt(N).
    explicit TListStamp(int32_t N);
    ~TListStamp();
    TListStamp(const TListStamp &) = delete;
    TListStamp &operator=(const TListStamp &) = delete;

    int Count() const { return int(FItems.size()); }
    // EListError when I is out of range.
    TMasStamp &Items(int I) const;
    // Appends a copy of Cell.
    void Add(const TMasStamp &Cell);
    void Clear();

    // Removes every cell and takes NomerStamp = N; templates 1..4 also give
    // the block their name and cells. Another N leaves it empty, its name kept.
    void InitSt(int32_t N);
    // The name; NomerStamp the template whose translated name it equals
    // exactly, else 0.
    void SetNom(const QString &Name);
    // A copy of Source but its TopStamp; Source's NomerStamp is kept even
    // where its name designates no template.
    void AssignFrom(const TListStamp &Source);

    // The translated name of template N (1..4), empty for any other N.
    static QString TemplateName(int32_t N);

    bool es_stamp1 = false;
    uint8_t Nomf = 1;     // sheet format: index into А0..А4
    uint8_t Kratf = 1;    // format multiplicity, 1..9
    uint8_t Orienf = 0;   // 0 landscape, 1 portrait
    int32_t NomerStamp = 0;   // 1..4 the built-in templates, else 0
    bool wsp_graf = false;    // auxiliary columns beside a first-sheet block
    bool es_zona = false;
    double TopStamp = 0;
    QString ims;          // name

private:
    std::vector<std::unique_ptr<TMasStamp>> FItems;
};
