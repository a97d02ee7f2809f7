#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace hezhang::gallery {

class Board;

// A named picture of part of the interface. `build` makes a fresh board each time it is
// called; the board is rendered at each of `widths`.
struct Scene {
    QString name; // file-name stem, lower case with dashes
    QString title;
    QList<int> widths;
    std::function<Board*()> build;
};

class SceneRegistry {
public:
    void add(Scene scene);
    const QList<Scene>& scenes() const { return m_scenes; }

private:
    QList<Scene> m_scenes;
};

// Each area of the interface registers its scenes here.
void registerDesignScenes(SceneRegistry& registry);
void registerScreenScenes(SceneRegistry& registry);
void registerDialogScenes(SceneRegistry& registry);

} // namespace hezhang::gallery
