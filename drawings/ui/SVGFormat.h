#pragma once

// The object model an SVG file is read into: groups, lines, arcs, circles,
// rectangles, polylines, polygons and paths, each with an identifier, a
// stroke colour and a transform, and the root with its scale; the writers
// that turn the model back into SVG elements. Only geometry is read: fill,
// stroke widths, styles, texts, images, ellipses, references, gradients and
// CSS are passed over.

#include "geometry/Geometry2D.h"
#include "platform/NativeXml.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TSVGCurveApproximation;

// What a read carries down the element tree.
struct TSVGReadContext
{
    // Quality (0..100) of the polylines that replace cubic segments.
    double Quality = 50;
    // Levels of nested groups above the element being read.
    int Depth = 0;
    // Reused by every path of the read; made on the first cubic.
    std::shared_ptr<TSVGCurveApproximation> Curve;
};

// Groups nested deeper than this fail the read (ERangeError), so that a
// hostile file cannot exhaust the stack.
inline constexpr int SVGMaxGroupDepth = 256;

// --- Texts of the format ------------------------------------------------------

// A number of an attribute: "." and "," both count as the decimal mark; an
// exponent is allowed, blanks around it too. EConvertError otherwise.
double SVGStrToFloat(const QString &Text);
// The same over UTF-8 bytes.
double SVGStrToFloat(const char *Begin, const char *End);
// A number as written into a file: the general form with 15 significant
// digits and always a point as the decimal mark.
QString SVGFloatToStr(double Value);
// A stroke colour: a colour keyword of SVG 1.1 (exact, lower case) or
// "#RRGGBB" gives red + green * 256 + blue * 65536; every other text is
// black (0). Invalid hexadecimal digits raise EConvertError.
uint32_t SVGStrToColor(const QString &Text);
// "#RRGGBB"; the system's "no colour" is written as black.
QString SVGColorToStr(uint32_t Color);
// The keyword table (147 names, both spellings of every grey).
int SVGColorKeywordCount();
// The length of a root attribute in millimetres: a suffix "em", "ex", "px",
// "pt", "pc", "cm", "mm" or "in" is taken off and the number multiplied by
// 10 for "cm", 25.4 for "in" and 1 for the others.
double SVGLengthToMM(const QString &Text);

// --- The objects -------------------------------------------------------------

class TSVGCustomObject
{
public:
    TSVGCustomObject() = default;
    virtual ~TSVGCustomObject();
    TSVGCustomObject(const TSVGCustomObject &) = delete;
    TSVGCustomObject &operator=(const TSVGCustomObject &) = delete;

    // The common attributes: "transform" (the matrix form only), "id" and
    // "stroke".
    virtual void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context);
    // Names Node and writes the object into it.
    virtual void SaveTo(TXmlNode Node) const;
    // Groups, paths, polylines, polygons and the root hold items.
    virtual bool IsContainer() const { return false; }

    T2DMatrix Transform = Identity2DMatrix;
    QString Name;
    uint32_t Color = 0;

protected:
    // "id" and "transform" as the common part of every writer.
    void SaveCommon(TXmlNode &Node) const;
};

class TSVGLine : public TSVGCustomObject
{
public:
    TSVGLine() = default;
    TSVGLine(double X1, double Y1, double X2, double Y2) : x1(X1), y1(Y1), x2(X2), y2(Y2) {}
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;
    // "M x1,y1" when WithMove, then "L x2,y2".
    QString PathStr(bool WithMove) const;

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class TSVGArc : public TSVGCustomObject
{
public:
    void SaveTo(TXmlNode Node) const override;
    // "M x,y" of the start when WithMove, then "A rx,ry rotation large,sweep
    // x,y".
    QString PathStr(bool WithMove) const;

    T2DPoint StartP{0, 0};
    double rx = 0, ry = 0, x_axis_rotation = 0, large_arc_flag = 0, sweep_flag = 0;
    T2DPoint EndP{0, 0};
};

class TSVGCircle : public TSVGCustomObject
{
public:
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;
    // The circle as two half arcs.
    QString PathStr() const;

    double x = 0, y = 0, r = 0;
};

class TSVGRect : public TSVGCustomObject
{
public:
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;

    double x = 0, y = 0, width = 0, height = 0;
};

class TSVGGroup : public TSVGCustomObject
{
public:
    TSVGGroup();
    ~TSVGGroup() override;
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;
    bool IsContainer() const override { return true; }

    int Count() const noexcept { return int(FItems.size()); }
    TSVGCustomObject *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TSVGCustomObject *Add(std::unique_ptr<TSVGCustomObject> Item);
    bool WriteSubItems() const noexcept { return FWriteSubItems; }

protected:
    // The common attributes and every child element in document order.
    void LoadContent(const TXmlNode &Node, TSVGReadContext &Context);
    // The items as child elements of Node.
    void SaveItems(TXmlNode &Node) const;

    std::vector<std::unique_ptr<TSVGCustomObject>> FItems;
    bool FWriteSubItems = true;
};

class TSVGPolyline : public TSVGGroup
{
public:
    TSVGPolyline();
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;
    bool ClosePath() const noexcept { return FClosePath; }

protected:
    bool FClosePath = false;
};

class TSVGPolygon : public TSVGPolyline
{
public:
    TSVGPolygon();
};

class TSVGPath : public TSVGGroup
{
public:
    TSVGPath();
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;
    // The items of path data (lines and arcs) added to this path. Malformed
    // data raises EConvertError; data that begins with a character that is
    // neither a command letter nor part of a number too.
    void ParsePathData(const char *Begin, const char *End, TSVGReadContext &Context);
    void ParsePathData(const QString &Data, TSVGReadContext &Context);
    // The "d" text of the items.
    QString PathData() const;

    bool WriteClose = false;
};

class TSVGRoot : public TSVGGroup
{
public:
    void LoadFrom(const TXmlNode &Node, TSVGReadContext &Context) override;
    void SaveTo(TXmlNode Node) const override;

    // User units per millimetre.
    double Scale = 1;
    // Lower and upper corner of the drawing, for the writer.
    T2DPoint G1{0, 0}, G2{0, 0};
};
