#include "furniture/FurnPanel.h"

TV_3D_CLASS_IMPL(TFurnPanel, TSolidBuilder);
TV_3D_CLASS_IMPL(TFurnPanelCrop, TFurnPanel);
TV_3D_CLASS_IMPL(TObsoleteBentPanel, TExtrusionBody);
