#include "SceneRegistry.h"

namespace hezhang::gallery {

void registerScreenScenes(SceneRegistry& registry) {
    (void)registry;
}

} // namespace hezhang::gallery
