// The editor frames of the fitting kinds whose frame is the common one with
// its table: each class differs from it only as it says.
#pragma once

#include "app/FrameFurnCustom.h"

// Declares one editor frame class for each fitting kind, all built on TFrmFurnCustom, which does
// the common work. Most classes add only a constructor, so whatever sets such a kind apart has to
// be settled there. Three go further: the roller block overrides the picture name, the handle
// bracket overrides the image update and has a label of its own, and the clip has a label of its
// own. A frame for another kind follows the same pattern, and overrides a virtual only when its
// constructor cannot express the difference.
class QLabel;

// Q_OBJECT gives each class its own meta-object, which qobject_cast and findChild need to tell one
// kind of frame from another. A class added without it would report its base class's name at run
// time.
class TFrmFurnRollerBlock : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRollerBlock(QWidget *parent = nullptr);
protected:
    // Being const, the override may choose a name from the state of the frame but cannot change
    // the frame while doing so.
    QString PictureName() const override;
};

class TFrmFurnPozitioner : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnPozitioner(QWidget *parent = nullptr);
};

class TFrmFurnStop : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnStop(QWidget *parent = nullptr);
};

class TFrmFurnRodHolder : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRodHolder(QWidget *parent = nullptr);
};

class TFrmFurnHandleBracket : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnHandleBracket(QWidget *parent = nullptr);
    // As a virtual override this also runs when the update is asked for through a TFrmFurnCustom
    // pointer, so ImageType can be refreshed together with the common picture.
    void UpdateImage() override;

    // The two shapes beside the radio buttons that choose them.
    QLabel *ImageType = nullptr;
};

class TFrmFurnHandleButton : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnHandleButton(QWidget *parent = nullptr);
};

class TFrmFurnHandleSinkRound : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnHandleSinkRound(QWidget *parent = nullptr);
};

class TFrmFurnHandleSinkRectangular : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnHandleSinkRectangular(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionFrontWall : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionFrontWall(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionRearWall : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionRearWall(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionCutOnRear : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionCutOnRear(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionPlankOnSide : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionPlankOnSide(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionCornetOnCover : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionCornetOnCover(QWidget *parent = nullptr);
};

class TFrmFurnSuspensionHingeOnSide : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnSuspensionHingeOnSide(QWidget *parent = nullptr);
};

class TFrmFurnRodTubeCircle : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRodTubeCircle(QWidget *parent = nullptr);
};

class TFrmFurnRodTubeEllipseSide : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRodTubeEllipseSide(QWidget *parent = nullptr);
};

class TFrmFurnRodTubeEllipseTop : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRodTubeEllipseTop(QWidget *parent = nullptr);
};

class TFrmFurnRodTelescopic : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnRodTelescopic(QWidget *parent = nullptr);
};

class TFrmFurnLight : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnLight(QWidget *parent = nullptr);
};

class TFrmFurnProfileSeparator : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileSeparator(QWidget *parent = nullptr);
};

class TFrmFurnProfileConnector : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileConnector(QWidget *parent = nullptr);
};

class TFrmFurnProfileAmortized : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileAmortized(QWidget *parent = nullptr);
};

class TFrmFurnProfileDust : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileDust(QWidget *parent = nullptr);
};

class TFrmFurnClip : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnClip(QWidget *parent = nullptr);

    // The null initialiser takes effect only after the TFrmFurnCustom constructor has returned, so
    // code running inside that constructor cannot rely on this pointer.
    QLabel *ImageClip = nullptr;
};

class TFrmFurnProfileMask : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnProfileMask(QWidget *parent = nullptr);
};
