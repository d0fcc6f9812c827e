// The frames of locks and of their striking planks: besides their
// dimensions, the fixing holes typed into a grid (place, diameter, depth).
#pragma once

#include "app/FrameFurnCustom.h"

#include <vector>

class QComboBox;
class QTableWidget;
class TParamFurnHole;

class TFrmFurnHoleGrid : public TFrmFurnCustom
{
    Q_OBJECT
public:
    TFrmFurnHoleGrid(const TFurnFrameSpec &Spec, int MaxHoles, QWidget *parent);

    // Grid rows for the count in the combo: one per hole (at least one, empty
    // and disabled without holes), numbered, empty cells "0".
    void HoleCountChange();

    QComboBox *ComboBoxHoleCount = nullptr;
    QTableWidget *StringGridHoles = nullptr;

protected:
    void LoadExtra() override;
    bool CheckExtra() override;
    void WriteExtra() override;

private:
    // The fitting's stored count and its holes.
    virtual int &HoleCount() const = 0;
    virtual TParamFurnHole *Hole(int Index) const = 0;

    // Cell values read by CheckExtra (X, Y, D, H per hole), and the texts and
    // values loaded, kept exact while a cell is left as shown.
    std::vector<double> FRead;
    std::vector<std::pair<QString, double>> FLoaded;
};

class TFrmFurnCastle : public TFrmFurnHoleGrid
{
    Q_OBJECT
public:
    explicit TFrmFurnCastle(QWidget *parent = nullptr);

protected:
    QString PictureName() const override;

private:
    int &HoleCount() const override;
    TParamFurnHole *Hole(int Index) const override;
};

class TFrmFurnPlank : public TFrmFurnHoleGrid
{
    Q_OBJECT
public:
    explicit TFrmFurnPlank(QWidget *parent = nullptr);

private:
    int &HoleCount() const override;
    TParamFurnHole *Hole(int Index) const override;
};
