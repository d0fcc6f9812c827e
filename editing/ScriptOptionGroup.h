// The presentational options of a parameter tree: a titled group that may
// show a picture, a label and a separator. They hold no value and add no
// stored keys.
#pragma once

#include "editing/ScriptOptions.h"

#include <QImage>

class QPainter;
class QRect;

// A line of text, given by its name.
class TScriptLabelOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    // The layout's; reading makes the layout.
    bool WordWrap() { return Layout()->WordWrap(); }
    void SetWordWrap(bool AValue) { Layout()->SetWordWrap(AValue); }
};

// Read-only and disabled from creation, without a name.
class TScriptSeparatorOption : public TScriptOption
{
public:
    explicit TScriptSeparatorOption(TScriptOption *AOwner = nullptr);
};

// A container of options; read-only from creation. Its picture is a file
// relative to the root's CurrentPath unless rooted, loaded on first need.
class TScriptOptionGroup : public TScriptOption
{
public:
    explicit TScriptOptionGroup(TScriptOption *AOwner = nullptr);
    ~TScriptOptionGroup() override;

    const QString &Image() const noexcept { return FImage; }
    // Another name drops the picture (a new load will be tried), then the
    // structure notification.
    void SetImage(const QString &AValue);
    // The picture's size in pixels; 0 without a picture or when the file
    // cannot be read.
    int32_t Width();
    int32_t Height();
    int32_t MaxHeight() const noexcept { return FMaxHeight; }
    // Stored, then the structure notification when it changed.
    void SetMaxHeight(int32_t AValue);
    bool Scrollable() const noexcept { return FScrollable; }
    void SetScrollable(bool AValue) noexcept { FScrollable = AValue; }
    // The picture scaled into Rect; nothing without one.
    void Draw(QPainter &Canvas, const QRect &Rect);

    // The picture's file name.
    QString ValueToString() const override { return FImage; }

private:
    // Tries once per name. ".wmf" and ".emf" (any case) are metafiles, read
    // only when an installed image reader knows their format; anything else
    // is a raster picture.
    void LoadImage();
    void FreeImage();

    QString FImage;
    bool FImageLoaded = false;
    QImage FPicture;
    int32_t FMaxHeight = 0;
    bool FScrollable = false;
};
