// The frames of the supports (legs) and of the saddles: how many fixing holes
// the fitting has decides which of its boxes show and which drawing.
#pragma once

#include "app/FrameFurnCustom.h"

class TFrmFurnSupport : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSupport(QWidget *parent = nullptr);

    // Boxes and drawing for the chosen count.
    void HolesCountChange();

protected:
    QString PictureName() const override;
    void LoadExtra() override;
    bool CheckExtra() override;
    void WriteExtra() override;

private:
    int FCount = 0;
};

class TFrmFurnSaddle : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSaddle(QWidget *parent = nullptr);

    void HolesCountChange();

protected:
    QString PictureName() const override;
    void LoadExtra() override;
    void WriteExtra() override;
};
