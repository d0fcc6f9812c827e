// The notification window as an action sees it, recording what it is told:
// it owns the entries and buttons it is given, and counts how often it was
// opened with a caption.
#pragma once

#include "editing/ActionNotify.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRecordingNotifyWindow : public TObject, public IActionNotificationWindow
{
public:
    TObject *GetObject() override { return this; }
    void SetCaption(const QString &Value) override { Caption = Value; }
    bool Visible() override { return Shown; }
    void SetVisible(bool Value) override
    {
        if (Value)
            Clear();
        Shown = Value;
    }
    TNotifyEvent OnUpdate() override { return Update; }
    void SetOnUpdate(const TNotifyEvent &Value) override { Update = Value; }
    TActionNotify *Add(std::unique_ptr<TActionNotify> Notice) override
    {
        Entries.push_back(std::move(Notice));
        Shown = true;
        return Entries.back().get();
    }
    void AddButton(std::unique_ptr<TNotifyWindowButton> Button) override { Buttons.push_back(std::move(Button)); }
    void Clear() override
    {
        Entries.clear();
        Buttons.clear();
    }
    void Open(const QString &ACaption) override
    {
        ++Opened;
        Clear();
        Shown = true;
        Caption = ACaption;
    }
    void Close() override { Shown = false; }

    // The entries' texts, in order.
    QStringList Texts() const
    {
        QStringList t;
        for (const auto &e : Entries)
            t << e->Description();
        return t;
    }

    QString Caption;
    int Opened = 0;
    bool Shown = false;
    TNotifyEvent Update;
    std::vector<std::unique_ptr<TActionNotify>> Entries;
    std::vector<std::unique_ptr<TNotifyWindowButton>> Buttons;
};
