// The group editors of the fastener kinds: each declares its columns (the
// kind's dimensions), its picture and its options.
#pragma once

#include "tools/FormParamFastEditor.h"

#define TV_PARAM_FAST_EDITOR(Name)                                                                                     \
    class Name : public TFormParamFastEditor                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        Name();                                                                                                        \
                                                                                                                       \
    protected:                                                                                                         \
        TParamFastType PictureType() const override;                                                                   \
        void AddColumns() override;                                                                                    \
    };

TV_PARAM_FAST_EDITOR(TScrewParamEditor)
TV_PARAM_FAST_EDITOR(TMiniFixParamEditor)
TV_PARAM_FAST_EDITOR(TPinParamEditor)
TV_PARAM_FAST_EDITOR(THingeParamEditor)
TV_PARAM_FAST_EDITOR(THinge180ParamEditor)
TV_PARAM_FAST_EDITOR(TShelfPinParamEditor)
TV_PARAM_FAST_EDITOR(THoleEditor)
TV_PARAM_FAST_EDITOR(TBlindHoleEditor)
TV_PARAM_FAST_EDITOR(TDblMiniFixParamEditor)
TV_PARAM_FAST_EDITOR(TKnobHandleEditor)
TV_PARAM_FAST_EDITOR(TCabinetHandleEditor)
// The holes of one face of a corner bracket (a group of through holes).
TV_PARAM_FAST_EDITOR(TLCornerHolesEditor)

#undef TV_PARAM_FAST_EDITOR

// The corner bracket: two columns of its own, the hole groups of its faces.
class TLCornerParamEditor : public TFormParamFastEditor
{
public:
    TLCornerParamEditor();

protected:
    TParamFastType PictureType() const override { return pftLCorner; }
    void AddColumns() override;
    void GetCustomCell(const TParamFastener *Fastener, int Index, QVariant &Obj, QString &Text) override;
    bool EditCustomCell(int Index, QVariant &Obj) override;
    void SetCustomCell(int Index, const QVariant &Obj, TParamFastener *Fastener) override;
};

// The editor of Type's kind; null for a kind without one (schemes, none).
std::unique_ptr<TFormParamFastEditor> CreateParamFastEditor(TParamFastType Type);
// Edits Group with its kind's editor; false on Cancel or for a kind without one.
bool EditParamFastGroup(TParamFastGroup &Group);
