// A contour tool that may run below another tool of the editor: the editor
// starts it inside the running tool instead of finishing that one (the
// panel editor's band tools run so over its own tools).
#pragma once

#include "editing/ContourSubAction.h"

class TContourNestedAction : public TContourSubAction
{
public:
    static constexpr uint32_t ClassFlags = ContourToolClass | NestedContourToolClass;

    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TContourNestedAction"); }
    // The nearest contour editor up the owner chain; nil when there is none.
    TContourEditorAction *GetEditor() const override;
};
