// The drawing generator's commands of the host's "Файл" menu: the drawing
// run on a model file ("Чертежи по модели...") and the delivery list of a
// project list ("Комплектовочная ведомость проекта..."). Each asks for its
// file and tells a file it can not read, named, in Russian.
#pragma once

class THost2D;

void AddDrawingRunActions(THost2D &Host);
