// The save of a library model (a block or a fragment) rewrites the model's
// "Elastic" section through the elastic-block data of the model tools, which
// lie above this window: the tools hand over the rewrite at start-up. Without
// one the section is written as it stands.
#pragma once

class T3DObjectList;

// Loads the model's elastic data and, when that succeeds, saves it back.
using TLibraryElasticRewrite = void (*)(T3DObjectList *Model);

// Called at start-up only (null: none).
void SetLibraryElasticRewrite(TLibraryElasticRewrite Rewrite);
// The rewrite handed over, or null.
TLibraryElasticRewrite LibraryElasticRewrite();
