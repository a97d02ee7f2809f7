/*
 * Keeps the scenes in the order they are added; a repeated name throws before the list changes.
 */
#include "SceneRegistry.h"

#include <stdexcept>

namespace hezhang::gallery {

void SceneRegistry::add(Scene scene) {
    for (const Scene& existing : m_scenes) {
        if (existing.name == scene.name) {
            throw std::logic_error("scene registered twice: " + scene.name.toStdString());
        }
    }
    m_scenes.append(std::move(scene));
}

} // namespace hezhang::gallery
