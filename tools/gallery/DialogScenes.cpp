#include "SceneRegistry.h"

namespace hezhang::gallery {

void registerDialogScenes(SceneRegistry& registry) {
    (void)registry;
}

} // namespace hezhang::gallery
