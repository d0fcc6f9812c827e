#pragma once

// Puts the object view drawer, its position leaders and the dialog
// "Параметры вставки" behind the drafting editor's paste of 3D objects.
void RegisterObjViewModule();
