// Where a host panel places an option: position and size, docking in the
// parent, margins, content alignment and word wrapping. The codes of Align
// and Alignment and the units of positions are the host panel's; the layout
// only stores them and tells its option when something changed.
#pragma once

#include "platform/Events.h"

#include <QString>

#include <cstdint>

struct TScriptMargins
{
    int32_t Left = 3;
    int32_t Right = 3;
    int32_t Top = 3;
    int32_t Bottom = 3;

    friend bool operator==(const TScriptMargins &, const TScriptMargins &) = default;
};

class TScriptOptionLayout : public TObject
{
public:
    // Name and FullName are stored without notification.
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    const QString &FullName() const noexcept { return FFullName; }
    void SetFullName(const QString &AValue) { FFullName = AValue; }

    // Every setter below stores and then calls OnLayoutChanged, also when the
    // value did not change.
    int32_t Left() const noexcept { return FLeft; }
    void SetLeft(int32_t AValue) { Store(FLeft, AValue); }
    int32_t Top() const noexcept { return FTop; }
    void SetTop(int32_t AValue) { Store(FTop, AValue); }
    int32_t Width() const noexcept { return FWidth; }
    void SetWidth(int32_t AValue) { Store(FWidth, AValue); }
    int32_t Height() const noexcept { return FHeight; }
    void SetHeight(int32_t AValue) { Store(FHeight, AValue); }
    int32_t Align() const noexcept { return FAlign; }
    void SetAlign(int32_t AValue) { Store(FAlign, AValue); }
    const TScriptMargins &Margins() const noexcept { return FMargins; }
    void SetMargins(const TScriptMargins &AValue) { Store(FMargins, AValue); }
    // The four at once, one notification.
    void SetMargins(int32_t ALeft, int32_t ARight, int32_t ATop, int32_t ABottom)
    {
        SetMargins(TScriptMargins{ALeft, ARight, ATop, ABottom});
    }
    bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
    void SetAlignWithMargins(bool AValue) { Store(FAlignWithMargins, AValue); }
    int32_t Alignment() const noexcept { return FAlignment; }
    void SetAlignment(int32_t AValue) { Store(FAlignment, AValue); }
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool AValue) { Store(FWordWrap, AValue); }

    // -1 when Left (Top) is negative, i.e. the host places the option itself.
    int32_t Right() const noexcept { return FLeft < 0 ? -1 : FLeft + FWidth; }
    int32_t Bottom() const noexcept { return FTop < 0 ? -1 : FTop + FHeight; }

    const TNotifyEvent &OnLayoutChanged() const noexcept { return FOnLayoutChanged; }
    void SetOnLayoutChanged(const TNotifyEvent &AValue) noexcept { FOnLayoutChanged = AValue; }

    // Name, FullName, Left, Top, Width and Height of Src; nothing else, and
    // no notification.
    void Assign(const TScriptOptionLayout &Src)
    {
        FName = Src.FName;
        FFullName = Src.FFullName;
        FLeft = Src.FLeft;
        FTop = Src.FTop;
        FWidth = Src.FWidth;
        FHeight = Src.FHeight;
    }

private:
    template <class T>
    void Store(T &AField, const T &AValue)
    {
        AField = AValue;
        if (FOnLayoutChanged) {
            const TNotifyEvent event = FOnLayoutChanged;
            event(this);
        }
    }

    int32_t FWidth = 0;
    int32_t FTop = 0;
    int32_t FHeight = 0;
    int32_t FLeft = 0;
    QString FName;
    int32_t FAlign = 0;
    TScriptMargins FMargins;
    bool FAlignWithMargins = false;
    int32_t FAlignment = 0;
    bool FWordWrap = false;
    TNotifyEvent FOnLayoutChanged;
    QString FFullName;
};
