// The kinds of options of a parameter tree: text, flag, colour, number, list,
// selector, button, sheet material, edge band and fitting. Each adds a value
// with its own setter, the text a panel prints for it and its own keys after
// the common ones in the option file and the structured binary form.
//
// Setters end with the value-change sequence of the tree unless they say
// otherwise. Loading sets the fields directly and notifies nobody; the root
// raises one change notification after loading the whole tree.
#pragma once

#include "editing/ScriptOptions.h"

#include <QStringList>

class TFurnitureInfo;

// A kind with a button: the host panel calls Click when the user presses it,
// and offers to clear the value when CanClearValue says so.
class TCustomScriptButtonOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    virtual bool CanClearValue() const;
    virtual void ClearValue();
    virtual void Click() = 0;
};

// The value of a fitting option: the fitting a user chose, stored by the
// value itself under the option's "Value" key. The window that hosts the tree
// gives the implementation (through its root's NewFurnitureValue).
class TScriptFurnitureValue : public TObject
{
public:
    virtual QString GetName() const = 0;
    virtual void SetName(const QString &AValue) = 0;
    QString Name() const { return GetName(); }
    virtual QString GetFileName() const = 0;
    virtual void SetFileName(const QString &AValue) = 0;
    QString FileName() const { return GetFileName(); }
    // Lets the user pick a fitting; true when one was picked.
    virtual bool Choose() = 0;
    virtual void SaveTo(const TXmlNode &Node) const = 0;
    // Node may be absent (the key was missing).
    virtual void LoadFrom(const TXmlNode &Node) = 0;
    virtual void SaveToXBS(TXBSNode *Node) const = 0;
    // Node may be null (the key was missing).
    virtual void LoadFromXBS(const TXBSNode *Node) = 0;
    // No fitting: the name is empty.
    virtual bool Empty() const;
    virtual void Clear() = 0;
    // The object behind the value (not owned).
    virtual TObject *Impl() = 0;
    // The fitting's description (not owned), null without one.
    virtual const TFurnitureInfo *GetInfo() = 0;
    virtual void LoadFromFurnInfo(const TFurnitureInfo *Value) = 0;
    virtual void SaveToCopy(TScriptFurnitureValue &CopyFurn) const = 0;
};

class TScriptStrOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    const QString &Value() const noexcept { return FValue; }
    // Ignored when equal.
    void SetValue(const QString &AValue);
    // A button beside the text; kept for the host panel.
    const TOptionCallback &OnMoreButtonClick() const noexcept { return FOnMoreButtonClick; }
    void SetOnMoreButtonClick(const TOptionCallback &AValue) { FOnMoreButtonClick = AValue; }

    QString ValueToString() const override { return FValue; }
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    QString FValue;
    TOptionCallback FOnMoreButtonClick;
};

class TScriptBoolOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    bool Value() const noexcept { return FValue; }
    // Ignored when equal.
    void SetValue(bool AValue);

    // The root's FormatVariant of the flag.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    bool FValue = false;
};

class TScriptColorOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    int32_t Value() const noexcept { return FValue; }
    // Ignored when equal.
    void SetValue(int32_t AValue);

    // Upper-case hexadecimal, at least 6 digits ("0000FF", "1FFFFFFF").
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    int32_t FValue = 0;
};

class TScriptNumberOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    double Value() const noexcept { return FValue; }
    // Ignored when equal to the stored value; truncated toward zero when
    // WholeNumber is set (compared before truncation, so 2.7 over a stored 2
    // still notifies).
    void SetValue(double AValue);
    // Stored for the host panel; the option enforces no range.
    int32_t MaxValue() const noexcept { return FMax; }
    void SetMaxValue(int32_t AValue) noexcept { FMax = AValue; }
    int32_t MinValue() const noexcept { return FMin; }
    void SetMinValue(int32_t AValue) noexcept { FMin = AValue; }
    int32_t ValueStep() const noexcept { return FFrequency; }
    void SetValueStep(int32_t AValue) noexcept { FFrequency = AValue; }
    bool WholeNumber() const noexcept { return FWholeNumber; }
    void SetWholeNumber(bool AValue) noexcept { FWholeNumber = AValue; }

    // The root's FloatToStr of the value.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    // "Value" always, also 0.
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    double FValue = 0;
    int32_t FMax = 0;
    int32_t FMin = 0;
    int32_t FFrequency = 1;
    bool FWholeNumber = false;
};

class TScriptComboOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    const QStringList &ComboItems() const noexcept { return FComboItems; }
    // Copies the list; no notification.
    void SetComboItems(const QStringList &AValue) { FComboItems = AValue; }
    // Appends, then the change notification.
    void AddItem(const QString &AItem);
    int32_t ItemIndex() const noexcept { return FItemIndex; }
    // Both notify also when equal.
    void SetItemIndex(int32_t AValue);
    const QString &Value() const noexcept { return FValue; }
    void SetValue(const QString &AValue);
    // Both values, one value-change sequence.
    void ApplyState(const QString &AValue, int32_t AItemIndex);

    QString ValueToString() const override { return FValue; }
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    QStringList FComboItems;
    int32_t FItemIndex = 0;
    QString FValue;
};

// A push button; read-only from creation.
class TScriptButtonOption : public TCustomScriptButtonOption
{
public:
    explicit TScriptButtonOption(TScriptOption *AOwner = nullptr);

    const QString &Caption() const noexcept { return FCaption; }
    // Stores, then the change notification.
    void SetCaption(const QString &AValue);
    const TOptionCallback &OnClick() const noexcept { return FOnClick; }
    void SetOnClick(const TOptionCallback &AValue) { FOnClick = AValue; }

    void Click() override;
    QString ValueToString() const override { return FCaption; }

private:
    TOptionCallback FOnClick;
    QString FCaption;
};

// A text chosen through the option's button (OnClick does the choosing).
class TScriptSelectorOption : public TCustomScriptButtonOption
{
public:
    using TCustomScriptButtonOption::TCustomScriptButtonOption;

    const QString &Value() const noexcept { return FValue; }
    // Notifies also when equal.
    void SetValue(const QString &AValue);
    // These only store.
    const QString &Caption() const noexcept { return FCaption; }
    void SetCaption(const QString &AValue) { FCaption = AValue; }
    bool CanClear() const noexcept { return FCanClear; }
    void SetCanClear(bool AValue) noexcept { FCanClear = AValue; }
    const TOptionCallback &OnClick() const noexcept { return FOnClick; }
    void SetOnClick(const TOptionCallback &AValue) { FOnClick = AValue; }
    const TOptionCallback &OnClearValue() const noexcept { return FOnClearValue; }
    void SetOnClearValue(const TOptionCallback &AValue) { FOnClearValue = AValue; }

    // CanClear and a value.
    bool CanClearValue() const override;
    // The empty value (notified), then OnClearValue.
    void ClearValue() override;
    void Click() override;
    // The root's FormatVariant of the text.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    QString FValue;
    TOptionCallback FOnClick;
    QString FCaption;
    bool FCanClear = true;
    TOptionCallback FOnClearValue;
};

// A sheet material; "Value" holds "Name", "Thickness" and "Width".
class TScriptMaterialOption : public TCustomScriptButtonOption
{
public:
    using TCustomScriptButtonOption::TCustomScriptButtonOption;

    const std::shared_ptr<IFurnMaterial> &Material() const noexcept { return FMt; }
    // Notifies also when equal.
    void SetMaterial(std::shared_ptr<IFurnMaterial> AValue);
    // Empty without a material.
    QString MaterialName() const;
    // A new temporary material of that name, 16 thick and 0 wide; no
    // notification.
    void SetMaterialName(const QString &AValue);
    // The material's (0 without one); the setters change the material in
    // place, without notification.
    double Thickness() const;
    void SetThickness(double AValue);
    double Width() const;
    void SetWidth(double AValue);
    // Makes the material the root's active one.
    void SetActive();

    // Asks the root for a material; one answered becomes the value.
    void Click() override;
    // The display name, empty without a material.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    // A missing "Value" keeps the material.
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    std::shared_ptr<IFurnMaterial> FMt;
};

// An edge band; "Value" holds the band's nine keys. Edging and CutName are
// not stored.
class TScriptButtMaterialOption : public TCustomScriptButtonOption
{
public:
    using TCustomScriptButtonOption::TCustomScriptButtonOption;

    const std::shared_ptr<IButtMaterial> &Material() const noexcept { return FMt; }
    // Notifies also when equal.
    void SetMaterial(std::shared_ptr<IButtMaterial> AValue);
    // The band's (0 without one).
    double Thickness() const;
    double Width() const;
    // A band does not become the root's active one.
    void SetActive() {}

    // A band is held.
    bool CanClearValue() const override;
    // Drops the band (notified).
    void ClearValue() override;
    // Asks the root for a band; one answered becomes the value.
    void Click() override;
    // The display name, empty without a band.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    // A missing "Value" drops the band.
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    std::shared_ptr<IButtMaterial> FMt;
};

// A fitting, held in a value object from the root (none under a root that
// makes none: the option then does nothing).
class TScriptFurnitureOption : public TCustomScriptButtonOption
{
public:
    using TCustomScriptButtonOption::TCustomScriptButtonOption;
    ~TScriptFurnitureOption() override;

    TScriptFurnitureValue *Value() const noexcept { return FValue.get(); }
    // Copies AValue into the own value object through a structured binary
    // document (null clears it), then notifies. Ignored when AValue is the
    // own object or there is no own object.
    void SetValue(const TScriptFurnitureValue *AValue);
    // Takes a value object over (the factory's initial value); no
    // notification.
    void SetValueObject(std::unique_ptr<TScriptFurnitureValue> AValue);

    // A value that is not empty.
    bool CanClearValue() const override;
    // The value's Clear (notified).
    void ClearValue() override;
    // The value's Choose; a choice notifies.
    void Click() override;
    // The value's name, empty without a value object.
    QString ValueToString() const override;
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    std::unique_ptr<TScriptFurnitureValue> FValue;
};
