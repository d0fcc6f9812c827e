// The pictures of the main window's actions, drawn by the program itself at
// the toolbar's size (20 x 20, and twice that for dense screens).
#pragma once

#include <QIcon>

enum class TAppIcon { New, Open, Save, Add, Copy, Edit, Delete, Preview, Apply, Cancel };

QIcon AppIcon(TAppIcon Kind);
