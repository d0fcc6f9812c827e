// The editor frames of fittings whose section is drawn from numbers or taken
// from a fragment file: rails (with how they are mounted and the groove they
// sit in) and the end profiles of frame doors.
#pragma once

#include "app/FrameFurnCustom.h"
#include "app/FurnSectionPreview.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

class TFrmFurnRails : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRails(QWidget *parent);
    ~TFrmFurnRails() override;

    void EnableControls(bool Enable) override;
    void UpdateImage() override;

    // "Открыть фрагмент", the save button and "Выбор" of the groove.
    void BtnSelectClick();
    void SpeedButtonSaveClick();
    void ButtonBoxCutChooseClick();

    QButtonGroup *RadioGroupType = nullptr;   // 0 "Сверху", 1 "Снизу"
    QCheckBox *CheckBoxCut = nullptr;
    QGroupBox *GroupBoxCut = nullptr;
    QLabel *LabelCutName = nullptr;
    QLineEdit *EditCutG = nullptr;
    QLineEdit *EditCutH = nullptr;
    QPushButton *ButtonBoxCutChoose = nullptr;
    TFurnSectionControls &Section() const { return *FSection; }

protected:
    QString PictureName() const override;
    void LoadExtra() override;
    void WriteExtra() override;

private:
    void ApplyCutRule();
    void ApplySectionRule();
    void ShowCut();

    std::unique_ptr<TFurnSectionControls> FSection;
};

class TFrmFurnProfileEnd : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileEnd(QWidget *parent);
    ~TFrmFurnProfileEnd() override;

    // The section's numbers follow the section's source here too.
    void EnableControls(bool Enable) override;
    void UpdateImage() override;

    void BtnSelectClick();
    void SpeedButtonSaveClick();

    QCheckBox *CheckBoxCompactor = nullptr;
    QCheckBox *CheckBoxVertical = nullptr;
    QCheckBox *CheckBoxTop = nullptr;
    QCheckBox *CheckBoxBottom = nullptr;
    QGroupBox *GroupBoxOffset = nullptr;
    TFurnSectionControls &Section() const { return *FSection; }

protected:
    QString PictureName() const override;
    void LoadExtra() override;
    // The panel's slot lies within the section.
    bool CheckExtra() override;
    void WriteExtra() override;

private:
    // Enabling and showing by the boxes and radios, then the drawings.
    void Refresh();

    std::unique_ptr<TFurnSectionControls> FSection;
};
